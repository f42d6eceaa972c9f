import { beforeEach, describe, expect, it } from "vitest";
import { installFakeShell } from "@/test/fakeShell";
import { callBackend } from "./callBackend";
import { CommandNames } from "./commandNames";

beforeEach(() => {
  delete window.webkit;
});

describe("callBackend", () => {
  it.each([
    ["status 200 with data and msg", "get_game_list", '{"status":200,"data":{"list":[1]},"msg":"ok"}', { code: 0, data: { list: [1] }, msg: "ok" }],
    ['status text "200" without data', "get_box_config", '{"status":"200"}', { code: 0, data: undefined, msg: "" }],
    ["status 400 with null data", "ex_sign", '{"status":400,"data":null,"msg":"已签到"}', { code: -1, data: null, msg: "已签到" }],
    ["a refusal keeps its data", "ex_sign", '{"status":411,"data":{"n":1},"msg":"no"}', { code: -1, data: { n: 1 }, msg: "no" }],
    ["a list as data", "get_sign_info", '{"status":200,"data":[{"a":1}],"msg":""}', { code: 0, data: [{ a: 1 }], msg: "" }],
    ["a number as msg", "get_user_info", '{"status":200,"data":{},"msg":5}', { code: 0, data: {}, msg: "5" }],
    [
      "get_login_status lifted, msg left empty",
      "get_login_status",
      '{"status":200,"token":"tk","auth":1,"msg":"授权成功"}',
      { code: 0, data: { token: "tk", auth: 1, msg: "授权成功" }, msg: "" },
    ],
    [
      "get_verify_code lifts only key",
      "get_verify_code",
      '{"status":200,"key":"k1","msg":"已发送","data":{"x":1}}',
      { code: 0, data: { key: "k1" }, msg: "已发送" },
    ],
    [
      "get_recharge_list lifts vips and czzs",
      "get_recharge_list",
      '{"status":200,"vips":[1],"czzs":[2],"msg":"m","other":3}',
      { code: 0, data: { vips: [1], czzs: [2] }, msg: "m" },
    ],
  ])("%s", async (_name, command, answer, expected) => {
    installFakeShell({ [command]: answer });
    const result = await callBackend(command as never, { token: "t" });
    expect(result).toStrictEqual(expected);
  });

  it.each([
    ["the bridge's rejection text", { reject: "command get_user_info missing required key token" }, "command get_user_info missing required key token"],
    ["a failure text of the service exchange", "error sending request for url (http://127.0.0.1:8787/x)", /JSON/],
    ["an answer that is not JSON", "<html>", /JSON/],
    ["a JSON null", "null", /null/],
    ["no answer text at all", null, /null/],
  ])("never rejects: %s gives code -1, an empty object and the text", async (_name, reply, msg) => {
    installFakeShell({ get_user_info: reply });
    const result = await callBackend(CommandNames.user.getUserInfo, {});
    expect(result.code).toBe(-1);
    expect(result.data).toStrictEqual({});
    if (typeof msg === "string") expect(result.msg).toBe(msg);
    else expect(result.msg).toMatch(msg);
  });

  it("gives every call a data object of its own, also after lifting commands", async () => {
    const shell = installFakeShell({
      get_verify_code: '{"status":200,"key":"k","msg":""}',
      get_recharge_list: '{"status":200,"vips":[],"czzs":[],"msg":""}',
      get_user_info: "not json",
    });
    const verify = await callBackend(CommandNames.user.getVerifyCode, { token: "t", mobile: "1" });
    const recharge = await callBackend(CommandNames.user.getRechargeList, { token: "t" });
    const first = await callBackend(CommandNames.user.getUserInfo, {});
    const second = await callBackend(CommandNames.user.getUserInfo, {});
    expect(first.data).toStrictEqual({});
    expect(first.data).not.toBe(second.data);
    expect(first.data).not.toBe(verify.data);
    expect(first.data).not.toBe(recharge.data);
    expect(shell.argsOf("get_verify_code")).toEqual([{ token: "t", mobile: "1" }]);
  });

  it("sends an empty argument object by default and runs calls independently", async () => {
    let release!: (text: string) => void;
    const shell = installFakeShell({
      get_carousel_list: () => new Promise((resolve) => (release = resolve)),
      get_game_list: '{"status":200,"data":[]}',
    });
    const slow = callBackend(CommandNames.app.getCarouselList);
    const fast = await callBackend(CommandNames.app.getGameList);
    expect(fast.code).toBe(0);
    release('{"status":200,"data":[1]}');
    expect((await slow).data).toEqual([1]);
    expect(shell.argsOf("get_carousel_list")).toEqual([{}]);
  });
});

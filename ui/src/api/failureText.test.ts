import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "@/test/fakeShell";
import { callBackend } from "./callBackend";
import { exceptionText, failureSentences, failureText, nativeFailureText } from "./failureText";

const envelope = (status: number, msg: string) => JSON.stringify({ status, data: null, msg });
let warned: string[] = [];

beforeEach(() => {
  warned = [];
  vi.spyOn(console, "warn").mockImplementation((text: string) => void warned.push(text));
});
afterEach(() => vi.restoreAllMocks());

describe("failureText", () => {
  it.each([
    ["a refusal of the service, in its words", "get_user_info", envelope(401, "登录状态已失效,请重新登录"), "登录状态已失效,请重新登录", undefined],
    ["the service's words with Latin in them", "ex_game_recharge", envelope(400, "VIP等级不足"), "VIP等级不足", undefined],
    ["a refusal that says nothing", "ex_sign", envelope(500, ""), failureSentences.unsaid, undefined],
    [
      "a text that is no JSON (the service unreachable)",
      "get_game_list",
      "error sending request for url (http://127.0.0.1:8787/api)",
      failureSentences.network,
      "JSON",
    ],
    ["the JSON null", "get_game_list", "null", failureSentences.network, "null"],
    ["the bridge's refusal", "get_sign_info", { reject: "missing argument: token" }, failureSentences.bridge, "missing argument: token"],
    [
      "the desktop's file handler refusing a start",
      "start_procedure",
      envelope(411, "启动失败,错误信息: No application is registered as handling this file"),
      "启动失败,错误信息: " + failureSentences.fileHandler,
      "No application is registered",
    ],
    ["a start that failed in Chinese", "start_procedure", envelope(411, "启动失败,错误信息: 文件不存在"), "启动失败,错误信息: 文件不存在", undefined],
  ])("%s", async (_, command, reply, shown, logged) => {
    installFakeShell({ [command]: reply });
    const result = await callBackend(command as never);
    expect(result.code).toBe(-1);
    expect(failureText(result)).toBe(shown);
    if (logged) expect(warned.join("\n")).toContain(logged);
    else expect(warned).toEqual([]);
  });

  it("leaves the record as the command client makes it", async () => {
    installFakeShell({ get_game_list: "not json" });
    const result = await callBackend("get_game_list");
    expect(Object.keys(result)).toEqual(["code", "data", "msg"]);
    expect(result).toEqual({ code: -1, data: {}, msg: expect.stringMatching(/JSON|Unexpected/) });
  });
});

describe("nativeFailureText", () => {
  it.each([
    ["transfer closed with 1163264 bytes remaining to read", failureSentences.network],
    ["写入文件失败: Operation not supported", "写入文件失败: " + failureSentences.disk],
    ["创建文件失败: Permission denied (os error 13)", "创建文件失败: " + failureSentences.disk],
    ["创建下载目录失败: Read-only file system", "创建下载目录失败: " + failureSentences.disk],
    ["数据存储目录不存在.", "数据存储目录不存在."],
  ])("%s", (text, shown) => {
    expect(nativeFailureText(text)).toBe(shown);
    expect(warned.length > 0).toBe(shown !== text);
  });

  it("an exception of the settings store or the opener names them and logs its text", () => {
    expect(exceptionText(new Error("Operation not supported"))).toBe(failureSentences.settings);
    expect(exceptionText("No application is registered as handling this file", "linkHandler")).toBe(failureSentences.linkHandler);
    expect(warned).toHaveLength(2);
    expect(warned[1]).toContain("No application is registered");
  });
});

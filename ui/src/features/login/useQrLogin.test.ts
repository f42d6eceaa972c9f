import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, storePlugin } from "@/test/fakeShell";
import { defaultUserData, setUser, useUserStore } from "@/state/member";
import { qrFailedText, useQrLogin } from "./useQrLogin";

const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }));
vi.mock("@/lib/toast", () => ({ toast: toasts }));
vi.mock("@/state/pushChannel", () => ({ emit: vi.fn() }));

const member = { ...defaultUserData, memberlist_id: 10086, username: "yunxiao88" };
const qrAnswer = (ticket: string) => JSON.stringify({ status: 200, data: { url: `http://svc/qr-${ticket}.svg`, token: ticket }, msg: "" });
const status = (auth: unknown, token = "member-token") => JSON.stringify({ status: 200, token, auth, msg: "" });
const waiting = JSON.stringify({ status: 400, token: "", auth: 0, msg: "等待扫码确认" });

/** A reply that stays open until the test settles it, so answers can be slow and overlap. */
function deferredReplies() {
  const pending: { ticket: string; answer: (text: string) => void }[] = [];
  const reply = ({ token }: Record<string, any>) => new Promise((answer) => pending.push({ ticket: token, answer }));
  return { pending, reply };
}

async function setup(replies: Record<string, unknown>, { open = true } = {}) {
  const entries: Record<string, unknown> = {};
  const shell = installFakeShell({
    ...storePlugin(entries),
    get_user_info: JSON.stringify({ status: 200, data: member, msg: "" }),
    ...replies,
  });
  const onOpenChange = vi.fn();
  const hook = renderHook(({ isOpen }) => useQrLogin(isOpen, onOpenChange), { initialProps: { isOpen: open } });
  // The QR answer arrives at once, so the test's clock starts with polling running.
  await tick(0);
  return { shell, entries, onOpenChange, hook };
}

const tick = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

beforeEach(() => {
  vi.useFakeTimers();
  toasts.success.mockClear();
  toasts.error.mockClear();
  setUser(defaultUserData);
});

afterEach(() => {
  vi.useRealTimers();
  delete window.webkit;
});

describe("QR login polling", () => {
  it("loads one QR code when opened and polls its ticket every 1,500 ms", async () => {
    const { shell, hook } = await setup({ get_login_qrcode: qrAnswer("t1"), get_login_status: waiting });
    expect(shell.argsOf("get_login_qrcode")).toHaveLength(1);
    expect(hook.result.current.qrUrl).toBe("http://svc/qr-t1.svg");
    expect(hook.result.current.loading).toBe(false);
    await tick(1499);
    expect(shell.argsOf("get_login_status")).toHaveLength(0);
    await tick(1);
    expect(shell.argsOf("get_login_status")).toEqual([{ token: "t1" }]);
    await tick(3000);
    expect(shell.argsOf("get_login_status")).toHaveLength(3);
    // Not confirmed yet: nothing shown, polling goes on.
    expect(toasts.error).not.toHaveBeenCalled();
  });

  it("does not wait for earlier answers and handles them in the order they arrive", async () => {
    const slow = deferredReplies();
    const { shell, hook, onOpenChange } = await setup({ get_login_qrcode: qrAnswer("t1"), get_login_status: slow.reply });
    await tick(4500);
    expect(shell.argsOf("get_login_status")).toHaveLength(3);
    // The last request answers first with a disabled account, then the first with the member.
    slow.pending[2].answer(status(0));
    await tick(0);
    expect(toasts.error).toHaveBeenCalledTimes(1);
    slow.pending[0].answer(status(1));
    await tick(1);
    expect(toasts.success).toHaveBeenCalledWith("登录成功,欢迎回来yunxiao88", 3000);
    expect(onOpenChange).toHaveBeenCalledWith(false);
    // The answer still under way after the login cannot log in a second time.
    slow.pending[1].answer(status(1));
    await tick(3000);
    expect(toasts.success).toHaveBeenCalledTimes(1);
    expect(shell.argsOf("get_user_info")).toHaveLength(1);
    expect(hook.result.current.qrUrl).toBe("");
  });

  it.each([
    ["auth 0", 0],
    ['auth as the text "1"', "1"],
    ["auth missing", undefined],
  ])("repeats the disabled-account toast every 1,500 ms for %s and stays open", async (_name, auth) => {
    const { shell, onOpenChange } = await setup({ get_login_qrcode: qrAnswer("t1"), get_login_status: status(auth) });
    await tick(4500);
    expect(toasts.error.mock.calls).toEqual([
      ["登录失败,当前账号已被禁用.", 3000],
      ["登录失败,当前账号已被禁用.", 3000],
      ["登录失败,当前账号已被禁用.", 3000],
    ]);
    expect(shell.argsOf("get_user_info")).toHaveLength(0);
    expect(onOpenChange).not.toHaveBeenCalled();
  });

  it("logs in with the member token, stores it protected, greets the member and closes 1 ms later", async () => {
    const { shell, entries, onOpenChange } = await setup({ get_login_qrcode: qrAnswer("t1"), get_login_status: status(1, "member-token") });
    await tick(1500);
    expect(shell.argsOf("get_user_info")).toEqual([{ token: "member-token" }]);
    expect(useUserStore.getState().userData.memberlist_id).toBe(10086);
    expect(entries.user).toEqual({ token: btoa("sealed:member-token") });
    expect(toasts.success).toHaveBeenCalledWith("登录成功,欢迎回来yunxiao88", 3000);
    expect(onOpenChange).not.toHaveBeenCalled();
    await tick(1);
    expect(onOpenChange).toHaveBeenCalledWith(false);
    await tick(6000);
    expect(shell.argsOf("get_login_status")).toHaveLength(1);
  });

  it("shows the failure when the token cannot be stored, stops polling and stays open", async () => {
    const { shell, onOpenChange } = await setup({
      get_login_qrcode: qrAnswer("t1"),
      get_login_status: status(1),
      "plugin:protect|protect": { reject: "store is gone" },
    });
    await tick(1500);
    expect(toasts.error).toHaveBeenCalledWith("登录错误,错误信息:设置文件读写失败,请检查磁盘空间和权限", 3000);
    expect(toasts.success).not.toHaveBeenCalled();
    await tick(6000);
    expect(shell.argsOf("get_login_status")).toHaveLength(1);
    expect(onOpenChange).not.toHaveBeenCalled();
  });

  it.each([
    ["unreadable", "not json", "网络连接失败,请检查网络后重试"],
    ["refused", JSON.stringify({ status: 500, data: null, msg: "服务繁忙" }), "服务繁忙"],
  ])("an %s QR code ends the spinner in the refresh state with its reason, and nothing is polled", async (_, answer, reason) => {
    const { shell, hook } = await setup({ get_login_qrcode: answer, get_login_status: status(1) });
    expect(hook.result.current.loading).toBe(false);
    expect(hook.result.current.failure).toBe(reason);
    await tick(6000);
    expect(shell.argsOf("get_login_status")).toHaveLength(0);
    expect(toasts.error).not.toHaveBeenCalled();
    act(() => hook.result.current.refresh());
    expect([hook.result.current.loading, hook.result.current.failure]).toEqual([true, ""]);
  });

  it("a QR code that does not come ends the spinner after its limit; a late one still shows", async () => {
    let answer: (text: string) => void = () => {};
    const { hook } = await setup({ get_login_qrcode: () => new Promise((resolve) => (answer = resolve)), get_login_status: waiting });
    await tick(9_999);
    expect(hook.result.current.loading).toBe(true);
    await tick(1);
    expect([hook.result.current.loading, hook.result.current.failure]).toEqual([false, "二维码加载超时,请点击刷新二维码"]);
    answer(qrAnswer("late"));
    await tick(0);
    expect([hook.result.current.qrUrl, hook.result.current.failure]).toEqual(["http://svc/qr-late.svg", ""]);
  });

  it("shows the service's word on a ticket not confirmed yet, an expired one among them", async () => {
    const expired = JSON.stringify({ status: 404, token: "", auth: 0, msg: "二维码已失效,请刷新二维码" });
    const answers = [waiting, expired, "not json"];
    const { hook } = await setup({ get_login_qrcode: qrAnswer("t1"), get_login_status: () => answers.shift() });
    expect(hook.result.current.notice).toBe("");
    await tick(1500);
    expect(hook.result.current.notice).toBe("等待扫码确认");
    await tick(1500);
    expect(hook.result.current.notice).toBe("二维码已失效,请刷新二维码");
    // No answer of the service says nothing new.
    await tick(1500);
    expect(hook.result.current.notice).toBe("二维码已失效,请刷新二维码");
  });
});

// A ticket nested this deep once took the web process down on its way to the bridge.
const deepTicket = '{"t":'.repeat(30000) + '"t"' + "}".repeat(30000);

describe("QR login with a ticket of the wrong type", () => {
  it.each([
    ["an object", { id: "t1" }],
    ["a list", ["t1"]],
    ["a number", 12345],
    ["null", null],
    ["a deeply nested object", deepTicket],
  ])("%s: the load counts as failed and shows the refresh state, nothing is polled, and a refresh with a text ticket polls it", async (_name, token) => {
    let qrCalls = 0;
    const ticketText = token === deepTicket ? deepTicket : JSON.stringify(token);
    const hostile = `{"status":200,"data":{"url":"http://svc/qr-bad.svg","token":${ticketText}},"msg":""}`;
    const { shell, hook } = await setup({
      get_login_qrcode: () => (++qrCalls === 1 ? hostile : qrAnswer("t2")),
      get_login_status: waiting,
    });
    await tick(4500);
    expect([hook.result.current.loading, hook.result.current.failure]).toEqual([false, qrFailedText]);
    expect(shell.argsOf("get_login_status")).toHaveLength(0);
    act(() => hook.result.current.refresh());
    await tick(0);
    expect([hook.result.current.loading, hook.result.current.failure]).toEqual([false, ""]);
    await tick(1500);
    expect(shell.argsOf("get_login_status")).toEqual([{ token: "t2" }]);
  });

  it.each([
    ["an object", { value: "member-token" }],
    ["a number", 42],
    ["null", null],
  ])("an authorised answer whose member token is %s logs nobody in and polling goes on", async (_name, token) => {
    const authorised = JSON.stringify({ status: 200, token, auth: 1, msg: "" });
    const { shell, onOpenChange } = await setup({ get_login_qrcode: qrAnswer("t1"), get_login_status: authorised });
    await tick(4500);
    expect(shell.argsOf("get_login_status")).toHaveLength(3);
    expect(shell.argsOf("get_user_info")).toHaveLength(0);
    expect(useUserStore.getState().userData).toBe(defaultUserData);
    expect(onOpenChange).not.toHaveBeenCalled();
  });
});

describe("QR login refresh and close", () => {
  it("polls the old ticket until the new code has arrived, then the new one", async () => {
    let qrCalls = 0;
    let answerSecond: (text: string) => void = () => {};
    const { shell, hook } = await setup({
      get_login_qrcode: () => (++qrCalls === 1 ? qrAnswer("old") : new Promise((answer) => (answerSecond = answer))),
      get_login_status: waiting,
    });
    await tick(1500);
    act(() => hook.result.current.refresh());
    expect(hook.result.current.loading).toBe(true);
    await tick(1500);
    answerSecond(qrAnswer("new"));
    await tick(0);
    expect(hook.result.current.qrUrl).toBe("http://svc/qr-new.svg");
    await tick(1500);
    expect(shell.argsOf("get_login_status")).toEqual([{ token: "old" }, { token: "old" }, { token: "new" }]);
  });

  it("stops polling on close, empties the picture, and loads a new code when opened again", async () => {
    const slow = deferredReplies();
    const { shell, hook, onOpenChange } = await setup({
      get_login_qrcode: (() => {
        let n = 0;
        return () => qrAnswer("t" + ++n);
      })(),
      get_login_status: slow.reply,
    });
    await tick(1500);
    act(() => hook.result.current.close());
    expect(onOpenChange).toHaveBeenCalledWith(false);
    hook.rerender({ isOpen: false });
    expect(hook.result.current.qrUrl).toBe("");
    expect(hook.result.current.loading).toBe(false);
    // An answer under way at the close is not acted on.
    slow.pending[0].answer(status(0));
    await tick(6000);
    expect(shell.argsOf("get_login_status")).toHaveLength(1);
    expect(toasts.error).not.toHaveBeenCalled();

    hook.rerender({ isOpen: true });
    await tick(0);
    await tick(1500);
    expect(shell.argsOf("get_login_qrcode")).toHaveLength(2);
    expect(shell.argsOf("get_login_status").at(-1)).toEqual({ token: "t2" });
  });
});

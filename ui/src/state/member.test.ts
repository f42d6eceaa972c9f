import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, storePlugin } from "@/test/fakeShell";

// The push channel has tests of its own; here only what the member store hands it matters.
const emit = vi.hoisted(() => vi.fn());
vi.mock("./pushChannel", () => ({ emit }));
vi.mock("@/lib/toast", () => import("@/test/toastRecorder"));

async function fresh() {
  vi.resetModules();
  return import("./member");
}

const member = (id: unknown, extra: Record<string, unknown> = {}) => ({ memberlist_id: id, username: "tev01", ...extra });

beforeEach(() => {
  delete window.webkit;
  emit.mockClear();
});

describe("setUser", () => {
  it.each([
    ["a member", member(5), true],
    ["a member whose id is text", member("12"), true],
    ["a record with id 0 that is not the default record", member(0), false],
    ["a negative id", member(-3), false],
    ["an id that is no number", member("abc"), false],
    ["a record without memberlist_id", { username: "x" }, false],
    ["null", null, false],
    ["a list", [member(5)], false],
    ["a text", "5", false],
    ["a date", new Date(), false],
  ])("%s: stored %s", async (_name, record, stored) => {
    const { setUser, useUserStore, defaultUserData, isLoggedIn } = await fresh();
    setUser(record);
    const state = useUserStore.getState().userData;
    if (stored) expect(state).toMatchObject(record as object);
    else expect(state).toBe(defaultUserData);
    expect(isLoggedIn()).toBe(stored);
    expect(emit.mock.calls).toEqual(stored ? [["updateInfo", { id: (record as { memberlist_id: unknown }).memberlist_id }]] : []);
  });

  it("takes the default record back and reports id 0", async () => {
    const { setUser, useUserStore, defaultUserData, isLoggedIn } = await fresh();
    setUser(member(9));
    setUser(defaultUserData);
    expect(useUserStore.getState().userData).toBe(defaultUserData);
    expect(isLoggedIn()).toBe(false);
    expect(emit.mock.calls.at(-1)).toEqual(["updateInfo", { id: 0 }]);
  });

  it("tells the store's readers only of a record that changed, and the service of each", async () => {
    const { setUser, useUserStore } = await fresh();
    const told = vi.fn();
    useUserStore.subscribe(told);
    setUser(member(9, { bal: "10" }));
    setUser(member(9, { bal: "10" }));
    expect(told).toHaveBeenCalledTimes(1);
    setUser(member(9, { bal: "12" }));
    expect(told).toHaveBeenCalledTimes(2);
    expect(useUserStore.getState().userData.bal).toBe("12");
    expect(emit).toHaveBeenCalledTimes(3);
  });

  it("starts with the default record of 37 members, logged out", async () => {
    const { useUserStore, defaultUserData, isLoggedIn } = await fresh();
    expect(useUserStore.getState().userData).toBe(defaultUserData);
    expect(Object.keys(defaultUserData)).toHaveLength(37);
    expect(defaultUserData).toMatchObject({ memberlist_id: 0, bqd: "0", pts: {}, daylq: {} });
    expect(isLoggedIn()).toBe(false);
  });
});

describe("readMember", () => {
  const huge = "员".repeat(300_000);
  it.each([
    ["an object", { v: 1 }, "", 0],
    ["a list", [1], "", 0],
    ["null", null, "", 0],
    ["a huge text", huge, huge, huge],
    ["a number", 3, "3", 3],
  ])("%s in every field: texts, numbers and objects each of their kind", async (_name, value, text, code) => {
    const { readMember, defaultUserData } = await fresh();
    const record = readMember({ ...Object.fromEntries(Object.keys(defaultUserData).map((key) => [key, value])), memberlist_id: 5, extra: value });
    expect(record).toMatchObject({ memberlist_id: 5, username: text, headimg: text, vips_name: text, mobile: text, isign: code, etime: code, membervips_id: code });
    // An object field is an object; bqd falls back to its start value "0".
    expect(record.daylq).toEqual(value !== null && typeof value === "object" && !Array.isArray(value) ? value : {});
    expect(record.bqd).toBe(text === "" ? "0" : text);
    expect((record as unknown as Record<string, unknown>).extra).toBe(value);
  });

  it("a stored member is read: the title bar gets texts where objects came", async () => {
    const { setUser, useUserStore } = await fresh();
    setUser(member(6, { username: { name: "x" }, growthval: [1], isign: "0" }));
    expect(useUserStore.getState().userData).toMatchObject({ memberlist_id: 6, username: "", growthval: "", isign: "0" });
  });
});

describe("loginWithToken", () => {
  it.each([
    ["a member", '{"status":200,"data":{"memberlist_id":7,"username":"u7"}}', 7],
    ["a member with a refusing status", '{"status":401,"data":{"memberlist_id":8},"msg":"x"}', 8],
    ["memberlist_id 0", '{"status":200,"data":{"memberlist_id":0}}', 3],
    ["no data", '{"status":200,"msg":"ok"}', 3],
    ["a list as data", '{"status":200,"data":[{"memberlist_id":9}]}', 3],
    ["a failure text", "error sending request", 3],
    ["a rejection", { reject: "command get_user_info missing required key token" }, 3],
  ])("with %s leaves memberlist_id %i", async (_name, answer, id) => {
    const { setUser, loginWithToken, useUserStore } = await fresh();
    setUser(member(3));
    const shell = installFakeShell({ get_user_info: answer });
    await loginWithToken("tok");
    expect(useUserStore.getState().userData.memberlist_id).toBe(id);
    expect(shell.argsOf("get_user_info")).toEqual([{ token: "tok" }]);
  });
});

describe("a token the service refuses", () => {
  it.each([
    ["in the service's words", '{"status":401,"data":null,"msg":"登录状态已失效,请重新登录"}', [["error", "登录状态已失效,请重新登录"]]],
    ["in ours when it says nothing", '{"status":401,"data":null,"msg":""}', [["error", "登录信息已失效,请重新登录"]]],
    ["not at all while the service cannot be reached", "error sending request", []],
    ["not at all for a member", '{"status":200,"data":{"memberlist_id":7}}', []],
  ])("is told %s, once per token", async (_name, answer, told) => {
    const { loginWithToken } = await fresh();
    const { toasts } = (await import("@/lib/toast")) as unknown as typeof import("@/test/toastRecorder");
    toasts.length = 0;
    installFakeShell({ get_user_info: answer });
    await loginWithToken("tok");
    await loginWithToken("tok");
    expect(toasts).toEqual(told);
  });
});

describe("autoLogin", () => {
  it.each([
    ["no user entry", {}],
    ["an empty token", { user: { token: "" } }],
    ["a token another account protected", { user: { token: "Zm9yZWlnbg==" } }],
  ])("makes no request with %s", async (_name, entries) => {
    const { autoLogin } = await fresh();
    const shell = installFakeShell({ ...storePlugin(entries), get_user_info: '{"status":200,"data":{"memberlist_id":1}}' });
    await autoLogin();
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(shell.argsOf("get_user_info")).toEqual([]);
  });

  it("logs in with the unprotected stored token", async () => {
    const { autoLogin, saveToken, isLoggedIn, useUserStore } = await fresh();
    const shell = installFakeShell({ ...storePlugin(), get_user_info: '{"status":200,"data":{"memberlist_id":42,"username":"a"}}' });
    await saveToken("T-1");
    expect(isLoggedIn()).toBe(false);
    await autoLogin();
    await vi.waitFor(() => expect(isLoggedIn()).toBe(true));
    expect(shell.argsOf("get_user_info")).toEqual([{ token: "T-1" }]);
    expect(useUserStore.getState().userData.memberlist_id).toBe(42);
  });
});

describe("logout", () => {
  it("returns to the default record, clears the stored token and reports id 0", async () => {
    const { setUser, logout, isLoggedIn, getToken, saveToken } = await fresh();
    const saved: Record<string, any>[] = [];
    installFakeShell(storePlugin({}, saved));
    await saveToken("T-2");
    setUser(member(11));
    logout();
    expect(isLoggedIn()).toBe(false);
    expect(emit.mock.calls.at(-1)).toEqual(["updateInfo", { id: 0 }]);
    await vi.waitFor(() => expect(saved.at(-1)).toEqual({ user: { token: "" } }));
    expect(await getToken()).toBe("");
  });
});

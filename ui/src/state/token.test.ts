import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, storePlugin } from "@/test/fakeShell";

// The store is opened once per load of the interface, so every test loads the modules afresh.
async function fresh() {
  vi.resetModules();
  const store = await import("./settingsStore");
  const token = await import("./token");
  return { ...store, ...token };
}

beforeEach(() => {
  delete window.webkit;
});

describe("settings store wrapper", () => {
  it.each([
    ["a key never written", {}, "gamePath", ""],
    ["an empty text", { k: "" }, "k", ""],
    ["zero", { k: 0 }, "k", ""],
    ["false", { k: false }, "k", ""],
    ["null", { k: null }, "k", ""],
    ["a user entry with the empty token", { user: { token: "" } }, "user", { token: "" }],
    ["an object", { gamePath: { path: "/g/" } }, "gamePath", { path: "/g/" }],
  ])("getConf of %s", async (_name, entries, key, expected) => {
    const { getConf } = await fresh();
    installFakeShell(storePlugin(entries));
    expect(await getConf(key)).toEqual(expected);
  });

  it("opens config.dat once and hides read failures behind the empty text", async () => {
    const { getConf } = await fresh();
    const shell = installFakeShell({ ...storePlugin({ a: 1 }), "plugin:store|get": { reject: "resource id 1 is invalid" } });
    expect(await getConf("a")).toBe("");
    expect(await getConf("a")).toBe("");
    expect(shell.argsOf("plugin:store|load")).toEqual([{ path: "config.dat" }]);
  });

  it("opens the store again after a failed open", async () => {
    const { getConf } = await fresh();
    let loads = 0;
    installFakeShell({ ...storePlugin({ a: 7 }), "plugin:store|load": () => (++loads === 1 ? { reject: "disk gone" } : 1) });
    expect(await getConf("a")).toBe("");
    expect(await getConf("a")).toBe(7);
  });

  it("setConf sets, then saves; a failure of either reaches the caller", async () => {
    const { setConf } = await fresh();
    const saved: Record<string, unknown>[] = [];
    const shell = installFakeShell(storePlugin({}, saved));
    await setConf("user", { token: "x" });
    expect(saved).toEqual([{ user: { token: "x" } }]);
    expect(shell.calls.map((c) => c.cmd)).toEqual(["plugin:store|load", "plugin:store|set", "plugin:store|save"]);
    shell.replies["plugin:store|save"] = { reject: "Permission denied (os error 13)" };
    await expect(setConf("user", { token: "y" })).rejects.toBe("Permission denied (os error 13)");
  });
});

describe("member token at rest", () => {
  it("is stored protected and read back unchanged", async () => {
    const { saveToken, getToken } = await fresh();
    const saved: Record<string, any>[] = [];
    installFakeShell(storePlugin({}, saved));
    const token = "eyJhbGciOi.签名/+=";
    await saveToken(token);
    expect(saved).toHaveLength(1);
    expect(saved[0].user.token).not.toBe(token);
    expect(saved[0].user.token).not.toContain(token);
    expect(await getToken()).toBe(token);
  });

  it.each([
    ["no user entry", {}, undefined],
    ["the empty token", { user: { token: "" } }, ""],
    ["a value another account protected", { user: { token: "Zm9yZWlnbg==" } }, ""],
    ["a user entry without a token", { user: {} }, undefined],
  ])("getToken with %s", async (_name, entries, expected) => {
    const { getToken } = await fresh();
    const shell = installFakeShell(storePlugin(entries));
    expect(await getToken()).toBe(expected);
    if (expected === undefined) expect(shell.argsOf("plugin:protect|unprotect")).toEqual([]);
  });

  it("reads the entry and unprotects it once until the next write, and asks again after a failure", async () => {
    const { getToken, saveToken } = await fresh();
    const entries: Record<string, unknown> = { user: { token: "Ym9ya2Vu" } };
    let failures = 1;
    const shell = installFakeShell({
      ...storePlugin(entries),
      "plugin:protect|unprotect": ({ text }: { text: string }) => (failures-- > 0 ? { reject: "key file busy" } : "token of " + text),
    });
    const asked = () => shell.argsOf("plugin:protect|unprotect").length;
    const reads = () => shell.argsOf("plugin:store|get").length;
    expect(await getToken()).toBe("");
    expect(await Promise.all([getToken(), getToken()])).toEqual(["token of Ym9ya2Vu", "token of Ym9ya2Vu"]);
    expect(await getToken()).toBe("token of Ym9ya2Vu");
    expect([reads(), asked()]).toEqual([1, 2]);
    await saveToken("fresh-token");
    expect(await getToken()).toBe("fresh-token");
    await saveToken();
    expect(await getToken()).toBe("");
    expect([reads(), asked()]).toEqual([1, 2]);
  });

  it("gives a known token in the same turn, a failed or rewritten one only once read", async () => {
    const { withToken, saveToken } = await fresh();
    let failures = 1;
    installFakeShell({
      ...storePlugin({ user: { token: "c3RvcmVk" } }),
      "plugin:protect|unprotect": ({ text }: { text: string }) => (failures-- > 0 ? { reject: "key file busy" } : "token of " + text),
    });
    const sent: (string | undefined)[] = [];
    const send = async (token: string | undefined) => void sent.push(token);
    const inTurn = () => {
      const before = sent.length;
      void withToken(send);
      return sent.length > before;
    };
    expect(inTurn()).toBe(false);
    await vi.waitFor(() => expect(sent).toEqual([""]));
    expect(inTurn()).toBe(false);
    await vi.waitFor(() => expect(sent).toHaveLength(2));
    expect(inTurn()).toBe(true);
    await saveToken("fresh-token");
    expect(inTurn()).toBe(true);
    expect(sent).toEqual(["", "token of c3RvcmVk", "token of c3RvcmVk", "fresh-token"]);
  });

  it("reads an entry it did not find again", async () => {
    const { getToken } = await fresh();
    const entries: Record<string, unknown> = {};
    installFakeShell(storePlugin(entries));
    expect(await getToken()).toBeUndefined();
    entries.user = { token: "c3RvcmVk" };
    expect(await getToken()).not.toBeUndefined();
  });

  it("stores the empty token unchanged, without protecting it", async () => {
    const { saveToken } = await fresh();
    const saved: Record<string, any>[] = [];
    const shell = installFakeShell(storePlugin({ user: { token: "old" } }, saved));
    await saveToken();
    expect(saved).toEqual([{ user: { token: "" } }]);
    expect(shell.argsOf("plugin:protect|protect")).toEqual([]);
  });

  it("passes a failed protection on to the caller and writes nothing", async () => {
    const { saveToken } = await fresh();
    const saved: Record<string, any>[] = [];
    installFakeShell({ ...storePlugin({}, saved), "plugin:protect|protect": { reject: "key file unreadable" } });
    await expect(saveToken("t")).rejects.toBe("key file unreadable");
    expect(saved).toEqual([]);
  });
});

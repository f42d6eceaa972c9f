import { vi } from "vitest";

type Posted = { cmd: string; args?: Record<string, unknown> };
/** A reply: the command's answer, a rejection text ({ reject }), or a function of the call. */
export type FakeReply = unknown | { reject: string } | ((args: Record<string, any>) => unknown);

/**
 * A stand-in for the shell's script message handler: answers each command with the reply queued
 * for it (a command with none never answers) and records every call.
 */
export function installFakeShell(replies: Record<string, FakeReply> = {}) {
  const calls: Posted[] = [];
  const postMessage = vi.fn(async (message: Posted) => {
    calls.push(message);
    if (!(message.cmd in replies)) return new Promise(() => {});
    const reply = replies[message.cmd];
    const value = typeof reply === "function" ? await (reply as (a: Record<string, any>) => unknown)(message.args ?? {}) : reply;
    if (value !== null && typeof value === "object" && "reject" in value) return { ok: false, error: (value as { reject: string }).reject };
    return { ok: true, value };
  });
  window.webkit = { messageHandlers: { ludora: { postMessage } } };
  return {
    calls,
    replies,
    /** The calls of one command, their arguments in order. */
    argsOf: (cmd: string) => calls.filter((c) => c.cmd === cmd).map((c) => c.args),
  };
}

/**
 * The shell's settings store and token protection, over a plain map: load, get, set, save, and
 * protect/unprotect as a reversible marking that fails for foreign values.
 */
export function storePlugin(entries: Record<string, unknown> = {}, saved: Record<string, unknown>[] = []) {
  return {
    "plugin:store|load": 1,
    "plugin:store|get": ({ key }: { key: string }) => entries[key] ?? null,
    "plugin:store|set": ({ key, value }: { key: string; value: unknown }) => {
      entries[key] = value;
      return null;
    },
    "plugin:store|save": () => {
      saved.push(JSON.parse(JSON.stringify(entries)));
      return null;
    },
    "plugin:protect|protect": ({ text }: { text: string }) => (text === "" ? "" : Buffer.from("sealed:" + text, "utf8").toString("base64")),
    "plugin:protect|unprotect": ({ text }: { text: string }) => {
      const plain = Buffer.from(text, "base64").toString("utf8");
      return plain.startsWith("sealed:") ? plain.slice(7) : { reject: "the value was not protected by this user or has been altered" };
    },
  };
}

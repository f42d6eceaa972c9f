import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Channel, invoke, listen } from "./index";

type Posted = { cmd: string; args?: Record<string, unknown>; bytes?: number[] };

// A stand-in for the shell's script message handler: records what the page posts and answers
// with whatever reply the test queued for that command.
function fakeShell(replies: Record<string, unknown | ((m: Posted) => unknown)>) {
  const posted: Posted[] = [];
  const postMessage = vi.fn(async (message: Posted) => {
    posted.push(message);
    const reply = replies[message.cmd];
    if (reply instanceof Error) throw reply;
    return typeof reply === "function" ? reply(message) : reply;
  });
  window.webkit = { messageHandlers: { ludora: { postMessage } } };
  return posted;
}

const deliver = (id: number, index: number, text: string) => window.__LUDORA__!.deliver!(id, index, text);

beforeEach(() => {
  delete window.webkit;
});

afterEach(() => {
  vi.useRealTimers();
});

describe("invoke", () => {
  it.each([
    ["a text answer", { ok: true, value: '{"status":200}' }, '{"status":200}'],
    ["a null answer", { ok: true, value: null }, null],
    ["an answer with no value", { ok: true }, null],
    ["a JSON value of a plug-in command", { ok: true, value: { path: "D:\\TevrinLudora\\" } }, { path: "D:\\TevrinLudora\\" }],
  ])("fulfils with %s", async (_name, reply, expected) => {
    fakeShell({ get_user_info: reply });
    await expect(invoke("get_user_info", { token: "t" })).resolves.toEqual(expected);
  });

  it.each([
    "Command get_nothing not found",
    "command set_complete missing required key task",
    'invalid args `id` for command `get_notice_detail`: invalid type: string "5", expected u32',
  ])("rejects with the text itself: %s", async (text) => {
    fakeShell({ any: { ok: false, error: text } });
    const outcome = invoke("any", {}).then(
      () => "fulfilled",
      (reason) => reason,
    );
    await expect(outcome).resolves.toBe(text);
  });

  it("turns a failure of the message handler itself into a text rejection", async () => {
    fakeShell({ broken: new Error("handler went away") });
    await expect(invoke("broken")).rejects.toBe("handler went away");
  });

  it("rejects with a text when no shell is attached", async () => {
    const reason = await invoke("set_complete", { task: "frontend" }).catch((r) => r);
    expect(typeof reason).toBe("string");
  });

  it("posts one message per call with the arguments as a plain object", async () => {
    const posted = fakeShell({ get_game_gift: { ok: true, value: "x" }, get_game_list: { ok: true, value: "[]" } });
    await invoke("get_game_gift", { token: "t", id: "7", skipped: undefined });
    await invoke("get_game_list");
    expect(posted).toEqual([
      { cmd: "get_game_gift", args: { token: "t", id: "7" } },
      { cmd: "get_game_list", args: {} },
    ]);
  });

  it.each([
    ["a Uint8Array", new Uint8Array([0, 7, 255])],
    ["an ArrayBuffer", new Uint8Array([0, 7, 255]).buffer],
  ])("sends %s as a bytes payload", async (_name, payload) => {
    const posted = fakeShell({ upload: { ok: true, value: null } });
    await invoke("upload", payload);
    expect(posted).toEqual([{ cmd: "upload", bytes: [0, 7, 255] }]);
  });

  it("writes a channel argument as its id marker and registers it page-wide", async () => {
    const posted = fakeShell({ download: { ok: true, value: null } });
    const a = new Channel();
    const b = new Channel();
    await invoke("download", { url: "http://x/a.zip", file: "a.zip", model: "1", onEvent: b });
    expect(b.id).toBeGreaterThan(a.id);
    expect(posted[0].args).toEqual({ url: "http://x/a.zip", file: "a.zip", model: "1", onEvent: { __ludoraChannel: b.id } });
    expect(window.__LUDORA__!.channels![b.id]).toBe(b);
  });
});

describe("argument depth", () => {
  const nested = (levels: number, leaf: unknown = "t"): Record<string, unknown> => {
    let value: unknown = leaf;
    for (let i = 1; i < levels; i++) value = i % 2 ? { v: value } : [value];
    return { token: value };
  };
  const cyclic = () => {
    const args: Record<string, unknown> = { a: 1 };
    args.self = args;
    return args;
  };

  it.each([
    ["eight levels", () => nested(8), true],
    ["eight levels ending in a channel", () => nested(7, new Channel()), true],
    ["a wide flat object", () => Object.fromEntries(Array.from({ length: 5000 }, (_, i) => [`k${i}`, i])), true],
    ["nine levels", () => nested(9), false],
    ["30,000 levels", () => nested(30000), false],
    ["an object holding itself", cyclic, false],
  ])("%s: sent %s", async (_name, args, sent) => {
    const posted = fakeShell({ get_login_status: { ok: true, value: "{}" } });
    const call = invoke("get_login_status", args());
    if (sent) await expect(call).resolves.toBe("{}");
    else await expect(call).rejects.toBe("arguments of command get_login_status nest deeper than 8 levels");
    expect(posted).toHaveLength(sent ? 1 : 0);
  });
});

describe("channel delivery", () => {
  it("hands messages to onmessage strictly in index order, holding back early arrivals", () => {
    const seen: unknown[] = [];
    const channel = new Channel((m) => seen.push(m));
    const events = [
      { event: "downloadStarted", data: { downloadId: 1 } },
      { event: "downloadProgress", data: { downloadedMb: 0.13 } },
      { event: "downloadProgress", data: { downloadedMb: 0.26 } },
      { event: "downloadFinished", data: { savePath: "D:\\g\\a.zip" } },
    ];
    const text = events.map((e) => JSON.stringify(e));

    expect(deliver(channel.id, 2, text[2])).toBe(true);
    expect(deliver(channel.id, 1, text[1])).toBe(true);
    expect(seen).toEqual([]);
    deliver(channel.id, 0, text[0]);
    expect(seen).toEqual(events.slice(0, 3));
    deliver(channel.id, 1, text[1]); // a repeat of a delivered index changes nothing
    deliver(channel.id, 3, text[3]);
    expect(seen).toEqual(events);
  });

  it("uses the handler set after construction", () => {
    const channel = new Channel<number>();
    const seen: number[] = [];
    channel.onmessage = (m) => seen.push(m);
    deliver(channel.id, 0, "42");
    expect(seen).toEqual([42]);
  });

  it("keeps delivering after a handler throws", () => {
    vi.useFakeTimers();
    const seen: unknown[] = [];
    const channel = new Channel((m) => {
      seen.push(m);
      if (m === 1) throw new Error("handler fault");
    });
    expect(deliver(channel.id, 1, "2")).toBe(true);
    expect(deliver(channel.id, 0, "1")).toBe(true);
    expect(seen).toEqual([1, 2]);
    expect(() => vi.runAllTimers()).toThrow("handler fault");
  });

  it("is forgotten page-wide once closed, and later messages are refused", () => {
    const seen: unknown[] = [];
    const channel = new Channel((m) => seen.push(m));
    const other = new Channel();
    deliver(channel.id, 0, "1");
    channel.close();
    expect(window.__LUDORA__!.channels![channel.id]).toBeUndefined();
    expect(window.__LUDORA__!.channels![other.id]).toBe(other);
    expect(deliver(channel.id, 1, "2")).toBe(false);
    expect(seen).toEqual([1]);
  });

  it("returns false for a channel the page does not know", () => {
    new Channel();
    expect(deliver(987654, 0, "{}")).toBe(false);
  });

  it("keeps channels of two instances apart", () => {
    const first: unknown[] = [];
    const second: unknown[] = [];
    const a = new Channel((m) => first.push(m));
    const b = new Channel((m) => second.push(m));
    deliver(b.id, 0, '"b0"');
    deliver(a.id, 0, '"a0"');
    expect([first, second]).toEqual([["a0"], ["b0"]]);
  });
});

describe("events", () => {
  it("calls every handler of the emitted event with its payload until it unlistens", () => {
    const logs: unknown[] = [];
    const others: unknown[] = [];
    const stop = listen("log://log", (e) => logs.push(e.payload));
    listen("other", (e) => others.push(e.payload));
    const emit = window.__LUDORA__!.emit!;

    emit("log://log", { message: "[2026-12-16][08:00:00][INFO][app_lib] x", level: 3 });
    stop();
    emit("log://log", { message: "after", level: 3 });
    expect(logs).toEqual([{ message: "[2026-12-16][08:00:00][INFO][app_lib] x", level: 3 }]);
    expect(others).toEqual([]);
  });
});

describe("the page-wide object", () => {
  it("reuses the one the shell's user script created before the module loaded", async () => {
    const early: NonNullable<Window["__LUDORA__"]> = { channels: {} };
    window.__LUDORA__ = early;
    vi.resetModules();
    const fresh = await import("./index");
    const channel = new fresh.Channel();
    expect(window.__LUDORA__).toBe(early);
    expect(early.channels![channel.id]).toBe(channel);
    expect(window.__LUDORA__!.deliver!(channel.id, 0, "1")).toBe(true);
  });
});

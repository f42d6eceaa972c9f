import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, storePlugin } from "@/test/fakeShell";
import { PayloadCipher } from "./payloadCipher";

const reloadPage = vi.hoisted(() => vi.fn());
vi.mock("@/lib/reloadPage", () => ({ reloadPage }));
vi.mock("@/lib/toast", () => import("@/test/toastRecorder"));

// A WebSocket whose life the test drives: open, error, close and frames from the service.
class FakeSocket {
  static made: FakeSocket[] = [];
  static failNext = false;
  readyState = 0;
  sent: string[] = [];
  closed = false;
  onopen: (() => void) | null = null;
  onerror: (() => void) | null = null;
  onclose: (() => void) | null = null;
  onmessage: ((message: MessageEvent) => void) | null = null;

  constructor(readonly url: string) {
    if (FakeSocket.failNext) {
      FakeSocket.failNext = false;
      throw new SyntaxError("The URL is invalid");
    }
    FakeSocket.made.push(this);
  }
  send(text: string) {
    if (this.readyState !== 1) throw new Error("InvalidStateError: still connecting");
    this.sent.push(text);
  }
  close() {
    if (this.closed) return;
    this.closed = true;
    this.readyState = 3;
    setTimeout(() => this.onclose?.());
  }
  // The service's side.
  open() {
    this.readyState = 1;
    this.onopen?.();
  }
  fail() {
    this.onerror?.();
    this.closed = true;
    this.readyState = 3;
    this.onclose?.();
  }
  receive(text: string) {
    const message = new MessageEvent("message", { data: text });
    this.onmessage?.(message);
    return message;
  }
  frame(event: string, data?: unknown) {
    return this.receive(PayloadCipher.encrypt(JSON.stringify(data === undefined ? { event } : { event, data })));
  }
  frames() {
    return this.sent.map((text) => JSON.parse(PayloadCipher.decrypt(text)));
  }
}

const latest = () => FakeSocket.made.at(-1)!;
let logs: string[];

async function start(listener?: (message: MessageEvent) => void) {
  vi.resetModules();
  const channel = await import("./pushChannel");
  channel.connectPushChannel(listener);
  return channel;
}

// Lets awaited native calls and timers up to ms go by.
async function elapse(ms: number) {
  await vi.advanceTimersByTimeAsync(ms);
}

beforeEach(() => {
  vi.useFakeTimers();
  FakeSocket.made = [];
  vi.stubGlobal("WebSocket", FakeSocket);
  logs = [];
  vi.spyOn(console, "log").mockImplementation((...args: unknown[]) => {
    logs.push(args.map(String).join(" "));
  });
  reloadPage.mockClear();
  delete window.webkit;
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("push channel connection", () => {
  it("opens one socket to the build's address and logs its steps", async () => {
    await start();
    expect(FakeSocket.made.map((s) => s.url)).toEqual(["ws://127.0.0.1:64999"]);
    latest().open();
    expect(logs).toEqual(["createSocket...", "WebSocket:已连接"]);
  });

  it("pings after 50 s of silence and gives up after 100 s, reconnecting 1 s after the close", async () => {
    await start();
    latest().open();
    await elapse(49_999);
    expect(latest().sent).toEqual([]);
    await elapse(1);
    // The heartbeat's frame has no data member.
    expect(latest().sent.map((text) => PayloadCipher.decrypt(text))).toEqual(['{"event":"ping"}']);
    await elapse(49_999);
    expect(latest().closed).toBe(false);
    await elapse(1);
    expect(logs).toContain("关闭服务");
    expect(latest().closed).toBe(true);
    await elapse(1); // the close event
    expect(logs.slice(-2)).toEqual(["WebSocket:已关闭", "lockReconnect:false"]);
    await elapse(999);
    expect(FakeSocket.made).toHaveLength(1);
    await elapse(1);
    expect(FakeSocket.made).toHaveLength(2);
  });

  it("keeps the connection when a frame arrives within 50 s of the ping", async () => {
    const listener = vi.fn();
    await start(listener);
    latest().open();
    await elapse(50_000);
    await elapse(30_000);
    const message = latest().frame("notice", { text: "开服" });
    expect(listener).toHaveBeenCalledWith(message);
    await elapse(49_999);
    expect(latest().closed).toBe(false);
    expect(latest().frames()).toEqual([{ event: "ping" }]);
    await elapse(1);
    expect(latest().frames()).toEqual([{ event: "ping" }, { event: "ping" }]);
  });

  it("restarts the heartbeat on a service ping without calling the listener", async () => {
    const listener = vi.fn();
    await start(listener);
    latest().open();
    await elapse(40_000);
    latest().frame("ping");
    await elapse(49_999);
    expect(latest().sent).toEqual([]);
    expect(listener).not.toHaveBeenCalled();
    await elapse(1);
    expect(latest().frames()).toEqual([{ event: "ping" }]);
  });

  it("reconnects once for an error followed by a close, and without end while the endpoint is down", async () => {
    await start();
    latest().fail();
    expect(logs).toEqual(["createSocket...", "WebSocket:发生错误", "lockReconnect:false", "WebSocket:已关闭", "lockReconnect:true"]);
    await elapse(1_000);
    expect(FakeSocket.made).toHaveLength(2);
    await elapse(5_000);
    expect(FakeSocket.made).toHaveLength(2);
    for (let attempt = 3; attempt <= 5; attempt++) {
      latest().fail();
      await elapse(1_000);
      expect(FakeSocket.made).toHaveLength(attempt);
    }
    latest().open();
    expect(logs.at(-1)).toBe("WebSocket:已连接");
  });

  it("schedules a reconnect when the socket cannot even be created", async () => {
    FakeSocket.failNext = true;
    await start();
    expect(logs).toEqual(["createSocket...", "createSocket err:SyntaxError: The URL is invalid", "lockReconnect:false"]);
    expect(FakeSocket.made).toHaveLength(0);
    await elapse(1_000);
    expect(FakeSocket.made).toHaveLength(1);
  });

  it("keeps the socket it has: a second start while connecting or connected makes none", async () => {
    const channel = await start();
    channel.connectPushChannel();
    expect(logs.at(-1)).toBe("已有活跃连接或正在连接中...");
    latest().open();
    channel.connectPushChannel();
    expect(logs.at(-1)).toBe("使用现有WebSocket连接");
    expect(FakeSocket.made).toHaveLength(1);
  });

  it("closes the socket when the page unloads", async () => {
    await start();
    latest().open();
    window.dispatchEvent(new Event("beforeunload"));
    expect(latest().closed).toBe(true);
  });
});

describe("push channel frames", () => {
  it("drops frames that do not decipher, and frames that are not a JSON object or list, keeping the socket", async () => {
    const listener = vi.fn();
    await start(listener);
    latest().open();
    await elapse(20_000);
    latest().receive("%%% not base64 %%%");
    latest().receive("QUJDRA==");
    latest().receive(PayloadCipher.encrypt('{"event":"kick"}', "AnotherKey123456"));
    expect(logs.filter((line) => line.startsWith("socket message incorrect format:"))).toEqual([]);
    const bare = latest().receive(PayloadCipher.encrypt("42"));
    latest().receive(PayloadCipher.encrypt("{event"));
    expect(logs.filter((line) => line.startsWith("socket message incorrect format:"))).toEqual([
      "socket message incorrect format:" + JSON.stringify(bare),
      "socket message incorrect format:" + JSON.stringify(bare),
    ]);
    expect(listener).not.toHaveBeenCalled();
    expect(reloadPage).not.toHaveBeenCalled();
    // None of them restarted the heartbeat: the ping is due 50 s after the open.
    await elapse(30_000);
    expect(latest().frames()).toEqual([{ event: "ping" }]);
    expect(latest().closed).toBe(false);
  });

  it("hands a list frame and unknown events to the listener", async () => {
    const listener = vi.fn();
    await start(listener);
    latest().open();
    const list = latest().receive(PayloadCipher.encrypt("[1,2]"));
    const other = latest().frame("notice", "x");
    expect(listener.mock.calls).toEqual([[list], [other]]);
  });

  it.each([
    [
      "a stored token",
      "T-secret-1",
      { get_user_info: '{"status":200,"data":{"memberlist_id":42,"username":"tev42"}}', get_user_ip: '{"status":200,"data":{"ip":"10.0.0.7","os":"Linux 6.1.0"}}' },
      { os: "Linux 6.1.0", id: 42, ip: "10.0.0.7" },
      [{ token: "T-secret-1" }],
    ],
    [
      "no token",
      undefined,
      { get_user_info: '{"status":200,"data":{"memberlist_id":42}}', get_user_ip: '{"status":200,"data":{"ip":"10.0.0.7","os":"Linux"}}' },
      { os: "Linux", id: 0, ip: "10.0.0.7" },
      [],
    ],
    [
      "a token the service refuses and no address",
      "T-old",
      { get_user_info: '{"status":401,"data":{"memberlist_id":5},"msg":"expired"}', get_user_ip: { reject: "boom" } },
      { os: "unknown", id: 0 },
      [{ token: "T-old" }],
    ],
  ])("answers connect with authInfo: %s", async (_name, stored, answers, data, infoCalls) => {
    const entries: Record<string, unknown> = {};
    const shell = installFakeShell({ ...storePlugin(entries), ...answers });
    if (stored) {
      const { saveToken } = await import("./token");
      await saveToken(stored);
    }
    const listener = vi.fn();
    await start(listener);
    latest().open();
    await elapse(45_000);
    const message = latest().frame("connect", null);
    expect(listener).not.toHaveBeenCalled(); // not before authInfo is out
    await elapse(0);
    expect(latest().frames()).toEqual([{ event: "authInfo", data }]);
    expect(listener).toHaveBeenCalledWith(message);
    expect(shell.argsOf("get_user_info")).toEqual(infoCalls);
    expect(shell.argsOf("get_user_ip")).toEqual([{}]);
    // The heartbeat restarted after the answer, not at the open.
    await elapse(49_000);
    expect(latest().frames()).toHaveLength(1);
    expect(logs.join("\n")).not.toMatch(/T-secret|T-old|10\.0\.0\.7|tev42/);
  });

  it("on a kick clears the token, reports id 0 and reloads 1.5 s later", async () => {
    const saved: Record<string, any>[] = [];
    installFakeShell(storePlugin({}, saved));
    const { saveToken } = await import("./token");
    await saveToken("T-secret-2");
    const listener = vi.fn();
    await start(listener);
    latest().open();
    latest().frame("kick", { reason: "elsewhere" });
    await elapse(0);
    expect(saved.at(-1)).toEqual({ user: { token: "" } });
    expect(latest().frames()).toEqual([{ event: "updateInfo", data: { id: 0 } }]);
    expect(listener).not.toHaveBeenCalled();
    await elapse(1_499);
    expect(reloadPage).not.toHaveBeenCalled();
    await elapse(1);
    expect(reloadPage).toHaveBeenCalledTimes(1);
    expect(logs.join("\n")).not.toContain("T-secret-2");
  });

  it.each([
    ["in the service's words", { msg: "您的账号已在其他设备登录,请重新登录" }, "您的账号已在其他设备登录,请重新登录"],
    ["in ours when the service gave none", { reason: "elsewhere" }, "您的账号已在其他地方登录,请重新登录"],
  ])("tells the member of a kick %s, and again once after the reload", async (_, data, text) => {
    installFakeShell(storePlugin());
    const channel = await start();
    // The toasts that the channel's own toast module (the stand-in) recorded.
    const { toasts } = (await import("@/lib/toast")) as unknown as typeof import("@/test/toastRecorder");
    toasts.length = 0;
    latest().open();
    latest().frame("kick", data);
    await elapse(1_500);
    expect(toasts).toEqual([["error", text]]);
    channel.showKickNotice();
    channel.showKickNotice();
    expect(toasts).toEqual([
      ["error", text],
      ["error", text],
    ]);
  });

  it("does nothing further on a kick whose token cannot be cleared", async () => {
    installFakeShell({ ...storePlugin(), "plugin:store|save": { reject: "read-only file system" } });
    await start();
    latest().open();
    latest().frame("kick");
    await elapse(5_000);
    expect(latest().sent).toEqual([]);
    expect(reloadPage).not.toHaveBeenCalled();
  });
});

describe("emit", () => {
  it("retries every 200 ms until the socket opens, then sends once", async () => {
    const channel = await start();
    channel.emit("updateInfo", { id: 5 });
    await elapse(600);
    expect(logs.filter((line) => line === "socket连接异常，等待重试..")).toHaveLength(4);
    latest().open();
    await elapse(199);
    expect(latest().sent).toEqual([]);
    await elapse(1);
    expect(latest().frames()).toEqual([{ event: "updateInfo", data: { id: 5 } }]);
    await elapse(2_000);
    expect(latest().frames()).toHaveLength(1);
  });

  it("gives up at once without retry", async () => {
    const channel = await start();
    channel.emit("authInfo", { id: 0 }, false);
    await elapse(1_000);
    latest().open();
    await elapse(1_000);
    expect(logs).toContain("socket连接异常，发送失败！");
    expect(latest().sent).toEqual([]);
  });

  it("writes data null when none is given, and retries a failed send after 100 ms", async () => {
    const channel = await start();
    latest().open();
    const socket = latest();
    const send = vi.spyOn(socket, "send").mockImplementationOnce(() => {
      throw new Error("buffer full");
    });
    channel.emit("hello");
    expect(logs.at(-1)).toBe("ws发送消息失败，等待重试，err：buffer full");
    await elapse(100);
    expect(send).toHaveBeenCalledTimes(2);
    expect(socket.frames()).toEqual([{ event: "hello", data: null }]);
  });
});

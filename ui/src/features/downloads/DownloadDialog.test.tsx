import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, act, render, screen, waitFor } from "@testing-library/react";
import { DownloadDialog, STALL_MS } from "./DownloadDialog";
import { downloadTarget, progressLabel } from "./downloadTarget";

const toasts = vi.hoisted(() => [] as [string, string, number | undefined][]);
vi.mock("@/lib/toast", () => ({
  toast: Object.fromEntries(
    ["default", "info", "secondary", "success", "warning", "error"].map((kind) => [kind, (text: string, timeout?: number) => toasts.push([kind, text, timeout])]),
  ),
}));

type Posted = { cmd: string; args: Record<string, any> };

// The shell as the dialog meets it: "download" answers null and its events are delivered on
// the channel afterwards; "start_procedure" answers its envelope.
function fakeShell(startAnswer = '{"msg":"启动成功","status":200}') {
  const posted: Posted[] = [];
  window.webkit = {
    messageHandlers: {
      ludora: {
        postMessage: vi.fn(async (message: any) => {
          posted.push(message);
          if (message.cmd === "start_procedure") return { ok: true, value: startAnswer };
          return { ok: true, value: null };
        }),
      },
    },
  };
  const downloads = () => posted.filter((m) => m.cmd === "download");
  const starts = () => posted.filter((m) => m.cmd === "start_procedure").map((m) => m.args.path);
  const index = new Map<number, number>();
  // Sends the events of the latest download in order, as the shell does.
  const send = (...events: [string, Record<string, unknown>][]) =>
    act(async () => {
      const id = downloads().at(-1)!.args.onEvent.__ludoraChannel as number;
      for (const [event, data] of events) {
        const next = index.get(id) ?? 0;
        index.set(id, next + 1);
        window.__LUDORA__!.deliver!(id, next, JSON.stringify({ event, data }));
      }
    });
  return { posted, downloads, starts, send };
}

const game = {
  gamelist_id: 101,
  name: "龙城霸业",
  downs: "http://127.0.0.1:8787/downloads/games/%E9%BE%99%E5%9F%8E%E9%9C%B8%E4%B8%9A.exe",
  down: "http://127.0.0.1:8787/pages/guide-101.html",
};
const tool = { tool_id: 1, title: "多开助手", down: "http://127.0.0.1:8787/downloads/tools/%E5%A4%9A%E5%BC%80.exe", downs: "http://x/never.exe" };

function host(model: 1 | 2, data: Record<string, unknown>) {
  const onOpenChange = vi.fn();
  const view = render(<DownloadDialog model={model} data={data} isOpen={false} onOpenChange={onOpenChange} />);
  const press = async () => {
    view.rerender(<DownloadDialog model={model} data={data} isOpen={false} onOpenChange={onOpenChange} />);
    view.rerender(<DownloadDialog model={model} data={data} isOpen onOpenChange={onOpenChange} />);
    await act(async () => {});
  };
  return { onOpenChange, press };
}

const label = () => screen.queryByText(/^正在(加载|等待)数据/)?.textContent ?? null;
const fillWidth = () => (screen.getByTestId("download-fill") as HTMLElement).style.width;

beforeEach(() => {
  toasts.length = 0;
});

afterEach(async () => {
  // Downloads a test left running end, so that their files are free for the next test.
  await act(async () => {
    for (const channel of Object.values(window.__LUDORA__?.channels ?? {})) {
      for (let index = 0; index < 64; index++) {
        if (window.__LUDORA__!.channels![channel.id] !== channel) break;
        window.__LUDORA__!.deliver!(channel.id, index, JSON.stringify({ event: "error", data: { message: "ended" } }));
      }
    }
  });
  cleanup();
  delete window.webkit;
});

describe("the download target", () => {
  it.each([
    ["a game's client address", 1, game, { url: game.downs, file: "龙城霸业.exe" }],
    ["a tool's address (never downs)", 2, tool, { url: tool.down, file: "多开.exe" }],
    ["a plain name", 1, { downs: "http://h/d/A123.exe" }, { url: "http://h/d/A123.exe", file: "A123.exe" }],
    ["a name with an encoded space", 1, { downs: "http://h/a%20b.exe" }, { url: "http://h/a%20b.exe", file: "a b.exe" }],
    ["no address", 1, { name: "x" }, { error: "没有可用的下载地址" }],
    ["an empty address", 2, { down: "" }, { error: "没有可用的下载地址" }],
    ["an address naming no file", 1, { downs: "http://h/games/" }, { error: "下载地址没有文件名: http://h/games/" }],
    ["a broken encoding, never half-decoded", 1, { downs: "http://h/%E9%BE.exe" }, { error: "下载地址的文件名编码无效: %E9%BE.exe" }],
  ])("%s", (_name, model, record, expected) => {
    expect(downloadTarget(model, record)).toEqual(expected);
  });

  it("does nothing for a model other than 1 and 2", () => {
    expect(downloadTarget(3, game)).toBeNull();
  });

  it.each([
    [15, 0, "正在加载数据，剩余 15 MB/15 MB"],
    [15, 7.5, "正在加载数据，剩余 7.5 MB/15 MB"],
    [0.3, 0.13, "正在加载数据，剩余 0.17 MB/0.3 MB"],
    [15, 15, "正在加载数据，剩余 0 MB/15 MB"],
    [0, 0, "正在加载数据，已加载 0 MB"],
    [0, 2.75, "正在加载数据，已加载 2.75 MB"],
  ])("the label for %s MB with %s MB arrived", (total, downloaded, text) => {
    expect(progressLabel(total, downloaded)).toBe(text);
  });

  it.each([
    [15, 7.5, "正在等待数据，剩余 7.5 MB/15 MB"],
    [0, 2.75, "正在等待数据，已加载 2.75 MB"],
  ])("the label of a download waiting for bytes, %s MB with %s MB arrived", (total, downloaded, text) => {
    expect(progressLabel(total, downloaded, true)).toBe(text);
  });
});

describe("DownloadDialog over the download's events", () => {
  it("started, progress, finished: shows rising progress, then closes and starts the program", async () => {
    const shell = fakeShell();
    const { onOpenChange, press } = host(1, game);
    await press();
    expect(shell.downloads().map((m) => ({ ...m.args, onEvent: typeof m.args.onEvent.__ludoraChannel }))).toEqual([
      { url: game.downs, file: "龙城霸业.exe", model: "1", onEvent: "number" },
    ]);
    expect(label()).toBeNull(); // nothing on screen before the download has really started

    await shell.send(["downloadStarted", { url: game.downs, downloadId: 1, contentLength: 15728640, contentLengthMb: 15.0 }]);
    await waitFor(() => expect(label()).toBe("正在加载数据，剩余 15 MB/15 MB"));
    await shell.send(["downloadProgress", { downloadId: 1, chunkLength: 7864320, downloadedMb: 7.5, totalMb: 15.0 }]);
    expect(label()).toBe("正在加载数据，剩余 7.5 MB/15 MB");
    expect(fillWidth()).toBe("50%");
    await shell.send(["downloadProgress", { downloadId: 1, chunkLength: 7864320, downloadedMb: 15.0, totalMb: 15.0 }]);
    expect(fillWidth()).toBe("100%");

    const channelId = shell.downloads()[0].args.onEvent.__ludoraChannel;
    await shell.send(["downloadFinished", { downloadId: 1, totalMb: 15.0, savePath: "/g/game/A龙城霸业/龙城霸业.exe" }]);
    await waitFor(() => expect(label()).toBeNull());
    await waitFor(() => expect(toasts).toContainEqual(["success", "启动成功", 1000]));
    expect(shell.starts()).toEqual(["/g/game/A龙城霸业/龙城霸业.exe"]);
    expect(toasts[0]).toEqual(["success", "数据加载完成,正在启动中,请稍等.", 2500]);
    expect(window.__LUDORA__!.channels![channelId]).toBeUndefined();
    await waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));
  });

  it("error after progress: closes with the error toast, starts nothing, and the next press downloads anew", async () => {
    const shell = fakeShell();
    const { onOpenChange, press } = host(1, game);
    await press();
    await shell.send(["downloadStarted", { contentLength: 1048576, contentLengthMb: 1.0 }], ["downloadProgress", { downloadedMb: 0.25, totalMb: 1.0 }]);
    await waitFor(() => expect(label()).toBe("正在加载数据，剩余 0.75 MB/1 MB"));
    const first = shell.downloads()[0].args.onEvent.__ludoraChannel;
    await shell.send(["error", { message: "Transferred a partial file" }]);
    await waitFor(() => expect(label()).toBeNull());
    // The HTTP client's text goes to the console; the member reads what failed.
    expect(toasts).toEqual([["error", "加载错误,错误信息:网络连接失败,请检查网络后重试", undefined]]);
    expect(shell.starts()).toEqual([]);
    expect(window.__LUDORA__!.channels![first]).toBeUndefined();
    await waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));

    await press();
    expect(shell.downloads()).toHaveLength(2);
    expect(shell.downloads()[1].args.onEvent.__ludoraChannel).not.toBe(first);
  });

  it("a file already in place: finished at once, no dialog, the program started", async () => {
    const shell = fakeShell();
    const { press } = host(1, game);
    const shownAtAnyTime = vi.fn();
    const observer = new MutationObserver(() => label() !== null && shownAtAnyTime());
    observer.observe(document.body, { childList: true, subtree: true });
    await press();
    await shell.send(["downloadFinished", { downloadId: 1, totalMb: 0.0, savePath: "/g/game/A龙城霸业/龙城霸业.exe" }]);
    await waitFor(() => expect(shell.starts()).toEqual(["/g/game/A龙城霸业/龙城霸业.exe"]));
    await waitFor(() => expect(toasts.map((t) => t[1])).toEqual(["数据加载完成,正在启动中,请稍等.", "启动成功"]));
    observer.disconnect();
    expect(shownAtAnyTime).not.toHaveBeenCalled();
  });

  it("a size the server did not announce: a moving bar and the amount so far", async () => {
    const shell = fakeShell();
    const { press } = host(2, tool);
    await press();
    await shell.send(["downloadStarted", { contentLength: 0, contentLengthMb: 0.0 }], ["downloadProgress", { downloadedMb: 0.5, totalMb: 0.0 }]);
    await waitFor(() => expect(label()).toBe("正在加载数据，已加载 0.5 MB"));
    expect(screen.getByRole("progressbar").getAttribute("aria-valuenow")).toBeNull();
    expect(shell.downloads()[0].args).toMatchObject({ url: tool.down, file: "多开.exe", model: "2" });
  });

  it.each([
    ["no address", { name: "无地址" }, "加载错误,错误信息:没有可用的下载地址"],
    ["a broken encoding", { downs: "http://h/%E9%BE.exe" }, "加载错误,错误信息:下载地址的文件名编码无效: %E9%BE.exe"],
  ])("%s: the failed-download toast and nothing requested", async (_name, record, text) => {
    const shell = fakeShell();
    const { onOpenChange, press } = host(1, record);
    await press();
    expect(shell.posted).toEqual([]);
    expect(toasts).toEqual([["error", text, undefined]]);
    await waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));
  });

  it("a second press for the same file before the first has reported is ignored", async () => {
    const shell = fakeShell();
    const grid = host(1, game);
    const drawer = host(1, { ...game, gamelist_id: "101" });
    await grid.press();
    await drawer.press();
    expect(shell.downloads()).toHaveLength(1);
    await shell.send(["downloadFinished", { savePath: "/g/game/A龙城霸业/龙城霸业.exe" }]);
    await drawer.press();
    expect(shell.downloads()).toHaveLength(2);
  });

  it("a refused start shows the native message's head and the file handler as what failed", async () => {
    const shell = fakeShell('{"msg":"启动失败,错误信息: Permission denied","status":411}');
    const { onOpenChange, press } = host(1, game);
    await press();
    await shell.send(["downloadFinished", { savePath: "/g/x.exe" }]);
    await waitFor(() => expect(toasts).toContainEqual(["error", "启动失败,错误信息: 系统中没有可以打开此文件的程序", undefined]));
    await waitFor(() => expect(onOpenChange).toHaveBeenCalledTimes(2));
  });

  it("a download without bytes for a while says that it waits, and loads again when bytes come", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      const shell = fakeShell();
      const { press } = host(1, game);
      await press();
      await shell.send(["downloadStarted", { contentLengthMb: 15 }]);
      const elapse = async (ms: number) => act(async () => void vi.advanceTimersByTime(ms));
      await elapse(STALL_MS - 1);
      expect(label()).toBe("正在加载数据，剩余 15 MB/15 MB");
      await elapse(1);
      expect(label()).toBe("正在等待数据，剩余 15 MB/15 MB");

      await shell.send(["downloadProgress", { downloadedMb: 7.5, totalMb: 15 }]);
      expect(label()).toBe("正在加载数据，剩余 7.5 MB/15 MB");
      // Each piece of bytes starts the wait anew.
      await elapse(STALL_MS - 1000);
      await shell.send(["downloadProgress", { downloadedMb: 10, totalMb: 15 }]);
      await elapse(STALL_MS - 1000);
      expect(label()).toBe("正在加载数据，剩余 5 MB/15 MB");
      await elapse(1000);
      expect(label()).toBe("正在等待数据，剩余 5 MB/15 MB");
    } finally {
      vi.useRealTimers();
    }
  });

  it("ignores events it does not know", async () => {
    const shell = fakeShell();
    const { press } = host(1, game);
    await press();
    await shell.send(["downloadStarted", { contentLengthMb: 2 }], ["downloadPaused", {}], ["downloadProgress", { downloadedMb: 1, totalMb: 2 }]);
    await waitFor(() => expect(label()).toBe("正在加载数据，剩余 1 MB/2 MB"));
    expect(toasts).toEqual([]);
  });
});

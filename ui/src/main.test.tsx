import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";

describe("start of the interface", () => {
  const posted: unknown[] = [];
  const sockets: string[] = [];

  beforeAll(async () => {
    document.body.innerHTML = '<div id="root"></div>';
    // The shell never answers here: the report must not hold anything up.
    const postMessage = vi.fn((message: unknown) => {
      posted.push(message);
      return new Promise(() => {});
    });
    window.webkit = { messageHandlers: { ludora: { postMessage } } };
    vi.stubGlobal(
      "WebSocket",
      class {
        constructor(url: string) {
          sockets.push(url);
        }
      },
    );
    await import("./main"); // the component kit's first transform is slow
  }, 180_000);

  // Work the tree still has scheduled must not run after the test document is gone.
  afterAll(async () => {
    const { root } = await import("./main");
    root.unmount();
  });

  it("reports 'frontend' once, after DOMContentLoaded, without waiting for the answer", async () => {
    expect(posted.filter((m) => (m as { cmd: string }).cmd === "set_complete")).toEqual([]);
    document.dispatchEvent(new Event("DOMContentLoaded"));
    document.dispatchEvent(new Event("DOMContentLoaded"));
    await vi.waitFor(() =>
      expect(posted.filter((m) => (m as { cmd: string }).cmd === "set_complete")).toEqual([{ cmd: "set_complete", args: { task: "frontend" } }]),
    );
  });

  it("starts the push channel once, renders the home route in the app box and the kit's provider", async () => {
    await vi.waitFor(() => {
      expect(document.querySelector(".hero-ui-provider .app main")).not.toBeNull();
      expect(sockets).toEqual(["ws://127.0.0.1:64999"]);
    }, 20_000);
  });

  it("suppresses the context menu everywhere", () => {
    for (const target of [window, document.body, document.getElementById("root")!]) {
      const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
      target.dispatchEvent(event);
      expect(event.defaultPrevented).toBe(true);
    }
  });

  it("puts the icon sprite into the document once", async () => {
    const { installIconSprite } = await import("@/lib/iconSprite");
    installIconSprite();
    expect(document.querySelectorAll("symbol#icon-view")).toHaveLength(1);
    expect(document.querySelector("symbol#icon-view")!.getAttribute("viewBox")).toBe("0 0 24 24");
  });
});

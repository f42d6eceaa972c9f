import { beforeAll, describe, expect, it, vi } from "vitest";

describe("start of the interface", () => {
  const posted: unknown[] = [];

  beforeAll(async () => {
    document.body.innerHTML = '<div id="root"></div>';
    // The shell never answers here: the report must not hold anything up.
    const postMessage = vi.fn((message: unknown) => {
      posted.push(message);
      return new Promise(() => {});
    });
    window.webkit = { messageHandlers: { ludora: { postMessage } } };
    await import("./main"); // the component kit's first transform is slow
  }, 60_000);

  it("reports 'frontend' once, after DOMContentLoaded, without waiting for the answer", async () => {
    expect(posted).toEqual([]);
    document.dispatchEvent(new Event("DOMContentLoaded"));
    document.dispatchEvent(new Event("DOMContentLoaded"));
    await vi.waitFor(() => expect(posted).toEqual([{ cmd: "set_complete", args: { task: "frontend" } }]));
  });

  it("puts the icon sprite into the document once", async () => {
    const { installIconSprite } = await import("@/lib/iconSprite");
    installIconSprite();
    expect(document.querySelectorAll("symbol#icon-view")).toHaveLength(1);
    expect(document.querySelector("symbol#icon-view")!.getAttribute("viewBox")).toBe("0 0 24 24");
  });
});

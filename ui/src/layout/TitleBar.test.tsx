import type { ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { Drawer, DrawerBody, DrawerContent, HeroUIProvider } from "@heroui/react";
import { MemoryRouter } from "react-router";
import { installFakeShell } from "@/test/fakeShell";
import { RefreshProvider } from "@/state/refresh";
import { applyBoxConfig } from "@/state/siteConfig";
import { ServiceDialog } from "./ServiceDialog";
import { TitleBar } from "./TitleBar";
import { inDragRegion } from "./windowControls";

afterEach(() => {
  cleanup();
  delete window.webkit;
});

describe("pictures of the site configuration", () => {
  it("asks for no picture until the configuration names the logo, then shows it", async () => {
    let answer: (text: string) => void = () => {};
    installFakeShell({ get_box_config: () => new Promise<string>((resolve) => (answer = resolve)) });
    render(
      <MemoryRouter>
        <HeroUIProvider>
          <RefreshProvider>
            <TitleBar />
          </RefreshProvider>
        </HeroUIProvider>
      </MemoryRouter>,
    );
    // A picture of the bare service address would be a broken one.
    expect(document.querySelectorAll("nav img")).toHaveLength(0);

    await act(async () => answer('{"status":200,"data":{"logo":"/uploads/logo.svg"}}'));
    const logo = document.querySelector<HTMLImageElement>('nav img[alt="logo"]');
    expect(logo?.getAttribute("src")).toBe("http://127.0.0.1:8787/uploads/logo.svg");
  });

  it("the customer-service dialog shows its QR picture only once the configuration names it", () => {
    const open = () =>
      render(
        <HeroUIProvider>
          <ServiceDialog isOpen onOpenChange={() => {}} />
        </HeroUIProvider>,
      );
    applyBoxConfig({});
    open();
    expect(document.querySelector('img[alt="QR Code"]')).toBeNull();
    cleanup();
    applyBoxConfig({ logo: "/l.png", qrcode: "/uploads/kefu-qr.svg" });
    open();
    expect(document.querySelector('img[alt="QR Code"]')?.getAttribute("src")).toBe("http://127.0.0.1:8787/uploads/kefu-qr.svg");
  });
});

// The window as the bar sees it: its outer size against the screen's work area.
function windowSize(width: number, height: number) {
  for (const [target, key, value] of [
    [window.screen, "availWidth", 1920],
    [window.screen, "availHeight", 1080],
    [window, "outerWidth", width],
    [window, "outerHeight", height],
  ] as const)
    Object.defineProperty(target, key, { value, configurable: true });
}

function renderBar(beside?: ReactNode) {
  const shell = installFakeShell({ get_box_config: '{"status":200,"data":{}}', window_maximize: null, window_minimize: null });
  render(
    <MemoryRouter>
      <HeroUIProvider>
        <RefreshProvider>
          <TitleBar />
          {beside}
        </RefreshProvider>
      </HeroUIProvider>
    </MemoryRouter>,
  );
  return shell;
}

// A mouse press as the web view makes it (a pointer of no size would be a screen reader's); the
// button pressed takes the focus, as its default.
function pointerPress(element: HTMLElement) {
  const pointer = { pointerType: "mouse", button: 0, pointerId: 1, width: 10, height: 10, pressure: 0.5 };
  fireEvent.pointerDown(element, pointer);
  if (fireEvent.mouseDown(element, { button: 0, detail: 1 })) act(() => element.focus());
  fireEvent.pointerUp(element, pointer);
  fireEvent.mouseUp(element, { button: 0, detail: 1 });
  fireEvent.click(element, { detail: 1 });
}

const commands = (shell: ReturnType<typeof installFakeShell>) => shell.calls.map((c) => c.cmd).filter((c) => c.startsWith("window_"));

describe("the window's own controls", () => {
  it.each([
    ["the bar itself", '<nav class="draggable"><i id="t"></i></nav>', true],
    ["a control of the bar", '<nav class="draggable"><div class="non-draggable"><button id="t"></button></div></nav>', false],
    ["a drag region inside a control", '<div class="non-draggable"><div class="draggable"><i id="t"></i></div></div>', true],
    ["outside any region", '<main><i id="t"></i></main>', false],
  ])("a press on %s drags the window: %s", (_name, html, drags) => {
    document.body.innerHTML = html;
    expect(inDragRegion(document.getElementById("t"))).toBe(drags);
    document.body.innerHTML = "";
  });

  it("the maximise button turns into the restore button while the window fills the screen", async () => {
    windowSize(1300, 870);
    const shell = renderBar();
    const button = screen.getByLabelText("最大化窗口");
    expect(button.querySelector(".anticon-expand")).not.toBeNull();

    await act(async () => {
      windowSize(1920, 1080);
      window.dispatchEvent(new Event("resize"));
    });
    expect(button.getAttribute("aria-label")).toBe("还原窗口");
    expect(button.querySelector(".anticon-compress")).not.toBeNull();
    fireEvent.click(button);
    expect(commands(shell)).toEqual(["window_maximize"]);

    await act(async () => {
      windowSize(1300, 870);
      window.dispatchEvent(new Event("resize"));
    });
    expect(screen.getByLabelText("最大化窗口")).toBe(button);
  });

  it("a double click on the bare bar toggles the window, on a control of the bar it does not", () => {
    windowSize(1300, 870);
    const shell = renderBar();
    fireEvent.doubleClick(screen.getByLabelText("刷新页面"));
    fireEvent.doubleClick(screen.getByLabelText("最小化窗口"));
    expect(commands(shell)).toEqual([]);
    fireEvent.doubleClick(document.querySelector("nav.draggable")!);
    expect(commands(shell)).toEqual(["window_maximize"]);
  });

  it("a pointer press on a window button leaves the focus where it was, a key press on it keeps it there", () => {
    windowSize(1300, 870);
    const shell = renderBar();
    const minimise = screen.getByLabelText("最小化窗口");
    const refresh = screen.getByLabelText("刷新页面");
    act(() => refresh.focus());
    pointerPress(minimise);
    expect(commands(shell)).toEqual(["window_minimize"]);
    expect(document.activeElement).toBe(refresh);

    act(() => minimise.focus());
    fireEvent.keyDown(minimise, { key: "Enter" });
    fireEvent.keyUp(minimise, { key: "Enter" });
    expect(commands(shell)).toEqual(["window_minimize", "window_minimize"]);
    expect(document.activeElement).toBe(minimise);
  });

  it("a press on a window button over a dismissable drawer acts and leaves the drawer open", () => {
    windowSize(1300, 870);
    const openChange = vi.fn();
    const shell = renderBar(
      <Drawer isOpen onOpenChange={openChange}>
        <DrawerContent>
          <DrawerBody>快速查看</DrawerBody>
        </DrawerContent>
      </Drawer>,
    );
    pointerPress(screen.getByLabelText("最大化窗口"));
    expect(commands(shell)).toEqual(["window_maximize"]);
    expect(openChange).not.toHaveBeenCalled();
    // Anything else outside the drawer is a press outside: it closes the drawer.
    pointerPress(screen.getByLabelText("刷新页面"));
    expect(openChange).toHaveBeenCalledWith(false);
  });
});

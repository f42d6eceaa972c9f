import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { HeroUIProvider } from "@heroui/react";
import { boundedDialog, ErrorBoundary, failureText } from "./ErrorBoundary";

import { broken, Drawn, withFailingPart } from "@/test/failingPart";

const logged = withFailingPart();
afterEach(cleanup);

const ourReports = () => logged.current.mock.calls.filter((call) => call[0] === "显示出错:");
const retry = () => fireEvent.click(screen.getByRole("button", { name: "重试" }));

describe("the error boundary", () => {
  it("shows the notice in place of a child that throws, logs the error, and draws the child again on retry", () => {
    render(
      <ErrorBoundary>
        <Drawn />
      </ErrorBoundary>,
    );
    expect(screen.getByRole("alert").textContent).toContain(failureText);
    expect(ourReports().length).toBeGreaterThan(0);
    expect(ourReports()[0][1]).toBeInstanceOf(Error);

    // Still broken: the notice comes back.
    retry();
    expect(screen.getByText(failureText)).toBeTruthy();
    broken.value = "画好了";
    retry();
    expect(screen.getByText("画好了")).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("draws the children afresh when its key changes", () => {
    const view = render(
      <ErrorBoundary resetKey="a">
        <Drawn />
      </ErrorBoundary>,
    );
    expect(screen.getByText(failureText)).toBeTruthy();
    broken.value = "新的一页";
    view.rerender(
      <ErrorBoundary resetKey="a">
        <Drawn />
      </ErrorBoundary>,
    );
    expect(screen.getByText(failureText)).toBeTruthy();
    view.rerender(
      <ErrorBoundary resetKey="b">
        <Drawn />
      </ErrorBoundary>,
    );
    expect(screen.getByText("新的一页")).toBeTruthy();
  });
});

describe("a dialog that fails", () => {
  function Failing({ isOpen }: { isOpen: boolean; onOpenChange: (open: boolean) => void }) {
    return isOpen ? <Drawn /> : null;
  }
  const Dialog = boundedDialog(Failing);

  it("is replaced by one with the notice, whose close button tells the host", () => {
    const onOpenChange = vi.fn();
    const view = render(
      <HeroUIProvider>
        <Dialog isOpen onOpenChange={onOpenChange} />
      </HeroUIProvider>,
    );
    expect(screen.getByRole("dialog").textContent).toContain(failureText);
    fireEvent.click(screen.getByRole("button", { name: "关闭" }));
    expect(onOpenChange).toHaveBeenCalledWith(false);
    // Opened again, it tries afresh.
    broken.value = "对话框";
    view.rerender(
      <HeroUIProvider>
        <Dialog isOpen={false} onOpenChange={onOpenChange} />
      </HeroUIProvider>,
    );
    view.rerender(
      <HeroUIProvider>
        <Dialog isOpen onOpenChange={onOpenChange} />
      </HeroUIProvider>,
    );
    expect(screen.getByText("对话框")).toBeTruthy();
  });
});

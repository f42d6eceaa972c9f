import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { HeroUIProvider } from "@heroui/react";
import { MemoryRouter, Route, Routes, useNavigate } from "react-router";
import { failureText } from "@/components/ErrorBoundary";
import { RefreshProvider } from "@/state/refresh";
import { SiteConfig, type NavItem } from "@/state/siteConfig";
import { installFakeShell } from "@/test/fakeShell";
import { PageFrame, PageLayout } from "./PageLayout";

import { broken, Drawn, withFailingPart } from "@/test/failingPart";

withFailingPart();
beforeEach(() => installFakeShell({ get_box_config: '{"status":500}' }));
afterEach(() => {
  cleanup();
  delete window.webkit;
});

function GoTo({ path }: { path: string }) {
  const navigate = useNavigate();
  return (
    <button type="button" onClick={() => navigate(path)}>
      去{path}
    </button>
  );
}

// The frame around the given pages, at /a, with a control that goes to /b.
function renderFrame(pages: ReactNode) {
  return render(
    <MemoryRouter initialEntries={["/a"]}>
      <HeroUIProvider>
        <RefreshProvider>
          <Routes>
            <Route element={<PageFrame />}>{pages}</Route>
          </Routes>
          <GoTo path="/b" />
        </RefreshProvider>
      </HeroUIProvider>
    </MemoryRouter>,
  );
}

// One element across both paths, so that only the route change can reset what failed.
const renderPage = () =>
  renderFrame(
    <Route
      path="*"
      element={
        <PageLayout>
          <Drawn />
        </PageLayout>
      }
    />,
  );

const FirstPage = () => <PageLayout>第一页</PageLayout>;
const SecondPage = () => <PageLayout>第二页</PageLayout>;

describe("a page change", () => {
  it("keeps the title bar and builds only the content anew", () => {
    renderFrame(
      <>
        <Route path="/a" element={<FirstPage />} />
        <Route path="/b" element={<SecondPage />} />
      </>,
    );
    const bar = screen.getByRole("navigation");
    const content = screen.getByRole("main");
    fireEvent.click(screen.getByText("去/b"));
    expect(screen.getByText("第二页")).toBeTruthy();
    expect(screen.getByRole("navigation")).toBe(bar);
    expect(screen.getByRole("main")).not.toBe(content);
  });
});

describe("a page that fails", () => {
  it("keeps the title bar with the window buttons, and the route change draws the content again", () => {
    renderPage();
    expect(screen.getByText(failureText)).toBeTruthy();
    expect(screen.getByRole("button", { name: "刷新页面" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "退出程序" })).toBeTruthy();
    broken.value = "第二页";
    fireEvent.click(screen.getByText("去/b"));
    expect(screen.getByText("第二页")).toBeTruthy();
  });

  it("with a title bar that fails, leaves a bar whose window buttons still work", async () => {
    const navItems = SiteConfig.navItems;
    SiteConfig.navItems = [{ label: { text: "not a text" }, href: "/x" } as unknown as NavItem];
    const shell = installFakeShell({ get_box_config: '{"status":500}', window_close: null });
    try {
      broken.value = "内容照常";
      renderPage();
      expect(screen.getByText("内容照常")).toBeTruthy();
      expect(screen.queryByRole("button", { name: "刷新页面" })).toBeNull();
      await act(async () => fireEvent.click(screen.getByRole("button", { name: "退出程序" })));
      expect(shell.argsOf("window_close")).toHaveLength(1);
    } finally {
      SiteConfig.navItems = navItems;
    }
  });
});

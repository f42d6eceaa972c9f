import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { RefreshProvider, useRefresh } from "@/state/refresh";
import { applyBoxConfig, SiteConfig } from "@/state/siteConfig";
import { HelpContent } from "./HelpContent";

afterEach(() => {
  cleanup();
  SiteConfig.help = "";
});

// The page refresh without the content rebuild: the same help page sees the key change.
function PageRefresh() {
  const { refreshContent } = useRefresh();
  return (
    <button type="button" onClick={refreshContent}>
      refresh
    </button>
  );
}

const tree = () => (
  <RefreshProvider>
    <PageRefresh />
    <HelpContent />
  </RefreshProvider>
);
const show = () => render(tree());

const helpHtml = '<h2>新手指引</h2><p>1. 点击<strong>会员登录</strong></p><script>window.__ran = true</script><img src="x" onerror="window.__ran = true">';
const helpBox = (container: HTMLElement) => container.querySelector(".service-html");

describe("HelpContent", () => {
  it("shows the help text held at mount, sanitised, under its heading and divider", () => {
    SiteConfig.help = helpHtml;
    const { container } = show();
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("帮助中心");
    expect(container.querySelector("hr")).not.toBeNull();
    const box = helpBox(container)!;
    expect(box.querySelector("h2")?.textContent).toBe("新手指引");
    expect(box.querySelector("strong")?.textContent).toBe("会员登录");
    expect(box.querySelector("script")).toBeNull();
    expect(box.querySelector("img")?.hasAttribute("onerror")).toBe(false);
  });

  it("mounted before the site configuration arrives, it shows no help until the next page refresh", async () => {
    const { container, rerender } = show();
    expect(helpBox(container)).toBeNull();
    act(() => applyBoxConfig({ logo: "/uploads/logo.svg", help: helpHtml }));
    rerender(tree()); // a later render that is not a refresh
    expect(helpBox(container)).toBeNull();
    await act(async () => void fireEvent.click(screen.getByText("refresh")));
    expect(helpBox(container)?.querySelector("h2")?.textContent).toBe("新手指引");
  });

  it("an empty help text leaves the heading and the divider only", () => {
    const { container } = show();
    expect(helpBox(container)).toBeNull();
    expect(container.querySelector("hr")?.nextElementSibling ?? null).toBeNull();
  });
});

import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import { closeAll, HeroUIProvider, ToastProvider } from "@heroui/react";
import { toast } from "./toast";

afterEach(() => {
  act(() => closeAll());
  cleanup();
  vi.useRealTimers();
});

function region() {
  render(
    <HeroUIProvider>
      <ToastProvider placement="top-center" toastOffset={70} disableAnimation />
    </HeroUIProvider>,
  );
}

const toastOf = (text: string) => screen.getByText(text).closest<HTMLElement>("[data-toast]")!;

describe("toast", () => {
  it.each([
    ["default", "bg-content1"],
    ["info", "bg-primary-50"],
    ["secondary", "bg-secondary-50"],
    ["success", "bg-success-50"],
    ["warning", "bg-warning-50"],
    ["error", "bg-danger-50"],
  ] as const)("%s shows the kit colour (%s), large text, sized to its content within 200 to 800 px", async (kind, colour) => {
    region();
    const text = `${kind}: ${"字".repeat(90)}`;
    act(() => toast[kind](text));
    const base = toastOf(text);
    expect(base.getAttribute("data-placement")).toBe("top-center");
    const classes = base.className.split(/\s+/);
    expect(classes).toContain(colour);
    expect(classes).toEqual(expect.arrayContaining(["sm:w-auto", "sm:min-w-[200px]", "sm:max-w-[800px]", "rounded-medium"]));
    // The kit's own fixed width would otherwise win over the bounds.
    expect(classes.filter((c) => c.startsWith("sm:w-"))).toEqual(["sm:w-auto"]);
    expect(screen.getByText(text).className).toContain("text-lg");
    expect(base.querySelector('svg[data-icon="close-circle"]') !== null).toBe(kind === "error");
  });

  it("keeps an error toast given no timeout for 3,000 ms, with the 1.3 rem close-circle icon", async () => {
    vi.useFakeTimers();
    region();
    const text = "登录失败,当前账号已被禁用.";
    act(() => toast.error(text));
    const icon = toastOf(text).querySelector('svg[data-icon="close-circle"]')!.parentElement!;
    expect(icon.style.fontSize).toBe("1.3rem");
    await act(async () => vi.advanceTimersByTime(2_900));
    expect(screen.queryByText(text)).not.toBeNull();
    await act(async () => vi.advanceTimersByTime(200));
    expect(screen.queryByText(text)).toBeNull();
  });

  it("takes the caller's timeout", async () => {
    vi.useFakeTimers();
    region();
    const text = "数据加载完成,正在启动中,请稍等.";
    act(() => toast.success(text, 1_000));
    await act(async () => vi.advanceTimersByTime(900));
    expect(screen.queryByText(text)).not.toBeNull();
    await act(async () => vi.advanceTimersByTime(200));
    expect(screen.queryByText(text)).toBeNull();
  });
});

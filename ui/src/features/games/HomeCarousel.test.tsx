import { act, cleanup, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "@/test/fakeShell";
import { renderForMember } from "@/test/pageHarness";
import { CAROUSEL_QUIET_RETRY_MS, CAROUSEL_RETRY_MS, CAROUSEL_WAIT_LIMIT_MS, HomeCarousel } from "./HomeCarousel";

vi.mock("@/state/pushChannel", () => ({ emit: vi.fn() }));

const entries = JSON.stringify({ status: 200, data: [{ gamelist_id: 101, name: "龙城霸业", yxms: "", gameclass_id: "", img: "/c.svg" }], msg: "" });
const tick = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const spinning = () => screen.queryByText("数据加载中...") !== null;

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("HomeCarousel", () => {
  it.each([
    ["the service unreachable", "error sending request", "网络连接失败,请检查网络后重试"],
    ["the service refusing", JSON.stringify({ status: 503, data: null, msg: "系统维护中" }), "系统维护中"],
  ])("with %s, spins through its first attempts, then says why and goes on asking quietly until it gets the slides", async (_, failure, reason) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const answers = [failure, failure, failure, failure, entries];
    const shell = installFakeShell({ get_carousel_list: () => answers.shift() });
    renderForMember(<HomeCarousel />);
    await tick(0);
    await tick(CAROUSEL_RETRY_MS);
    expect(spinning()).toBe(true);
    await tick(CAROUSEL_RETRY_MS);
    expect(spinning()).toBe(false);
    expect(screen.getByText(reason)).toBeTruthy();
    expect(shell.argsOf("get_carousel_list")).toHaveLength(3);
    await tick(CAROUSEL_QUIET_RETRY_MS);
    expect(shell.argsOf("get_carousel_list")).toHaveLength(4);
    expect(screen.getByText(reason)).toBeTruthy();
    await tick(CAROUSEL_QUIET_RETRY_MS);
    expect(screen.queryByText(reason)).toBeNull();
    expect(screen.getByText("龙城霸业")).toBeTruthy();
  });

  it("ends its spinner after the limit when no answer comes, and shows the slides of a late one", async () => {
    let answer: (text: string) => void = () => {};
    installFakeShell({ get_carousel_list: () => new Promise((resolve) => (answer = resolve)) });
    renderForMember(<HomeCarousel />);
    await tick(CAROUSEL_WAIT_LIMIT_MS - 1);
    expect(spinning()).toBe(true);
    await tick(1);
    expect(spinning()).toBe(false);
    expect(screen.getByText("精选游戏加载超时,请稍候...")).toBeTruthy();
    answer(entries);
    await tick(0);
    expect(screen.getByText("龙城霸业")).toBeTruthy();
  });
});

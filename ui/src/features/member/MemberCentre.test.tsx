import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import type { MemberRecord } from "@/state/member";
import { SiteConfig } from "@/state/siteConfig";
import { installFakeShell, storePlugin } from "@/test/fakeShell";
import { renderForMember } from "@/test/pageHarness";
import { toasts } from "@/test/toastRecorder";
import { CurrencyCard, dailyGiftState } from "./CurrencyCard";
import { MemberCentre } from "./MemberCentre";
import { SignInStrip } from "./SignInStrip";
import type { SignInEntry } from "./signIn";

vi.mock("@/lib/toast", () => import("@/test/toastRecorder"));

const sealed = Buffer.from("sealed:tok-1", "utf8").toString("base64");
const envelope = (data: unknown, msg = "操作成功", status = 200) => JSON.stringify({ status, data, msg });
const settle = () => act(async () => new Promise((r) => setTimeout(r, 30)));
const days = (n: number): SignInEntry[] =>
  Array.from({ length: n }, (_, i) => ({ is_complete: 0, is_today: i === 0 ? 1 : 0, continuous_days: i + 1, type: "福利金", num: i + 1 }));
const button = (name: string) => screen.getByRole("button", { name });

beforeEach(() => {
  toasts.length = 0;
  SiteConfig.dist = { type: "福利金", open: "1", num: "10" };
});
afterEach(cleanup);

describe("the daily gift button", () => {
  it.each([
    ["a member with status 0", { membervips_id: 1, daylq: { status: 0, num: 3 } }, "claim"],
    ["a member with status as the text 0", { membervips_id: "1", daylq: { status: "0" } }, "claim"],
    ["a member who claimed today", { membervips_id: 1, daylq: { status: 1 } }, "claimed"],
    ["a member whose daylq is empty", { membervips_id: 1, daylq: {} }, "claimed"],
    ["a non-member, whatever daylq holds", { membervips_id: 0, daylq: { status: 0 } }, "membersOnly"],
  ])("%s: %s", (_, user, state) => {
    expect(dailyGiftState(user as unknown as MemberRecord)).toBe(state);
  });
});

describe("CurrencyCard", () => {
  const mount = (member: Partial<MemberRecord>, replies: Record<string, unknown> = {}, exchange = vi.fn(() => null)) => {
    const shell = installFakeShell({ ...storePlugin({ user: { token: sealed } }), ...replies });
    const view = renderForMember(
      <CurrencyCard user={{ ...({} as MemberRecord), memberlist_id: 10086, ...member } as MemberRecord} refreshStatus={false} setRefreshStatus={() => {}} />,
      {
        member,
        slots: { ExchangeDialog: exchange },
      },
    );
    return { shell, view, exchange };
  };

  it("shows the four balances as received, in their order", () => {
    mount({ bal: "1280", gbal: "520", integral: "360", gold: "15" });
    const shown = [...document.querySelectorAll("[data-balance]")].map((b) => b.textContent);
    expect(shown).toEqual(["1280苍穹币", "520福利金", "360会员币", "15包区点"]);
  });

  it.each([
    ["open, not bound", "1", "0", "绑定邀请码", false],
    ["open, bound", 1, "1", "已完成绑定", true],
    ["closed", "0", "0", undefined, undefined],
  ])("the invite programme %s", (_, open, yqbdzt, label, disabled) => {
    SiteConfig.dist = { type: "福利金", open, num: "10" };
    mount({ yqbdzt });
    const found = screen.queryAllByRole("button").find((b) => /邀请码|完成绑定/.test(b.textContent ?? ""));
    expect(found?.textContent).toBe(label);
    if (found) expect(found.hasAttribute("disabled")).toBe(disabled);
  });

  it("claims the daily gift, toasts the service's text and refreshes", async () => {
    const { shell, view } = mount({ membervips_id: 1, daylq: { status: 0, num: 12 } }, { ex_daily_gift: envelope(null, "领取成功,获得 会员币 +5") });
    expect(screen.getByTestId("daily-gift-count").textContent).toBe("12");
    fireEvent.click(button("会员每日领取"));
    await settle();
    expect(shell.argsOf("ex_daily_gift")).toEqual([{ token: "tok-1" }]);
    expect(toasts).toEqual([["success", "领取成功,获得 会员币 +5"]]);
    expect(view.refreshes.count).toBe(1);
  });

  it("asks for the game list at every press and opens the exchange dialog in model 2 with it", async () => {
    const games = [{ gamelist_id: 101, name: "龙城霸业" }];
    const { shell, exchange } = mount({}, { get_game_list: envelope(games) });
    fireEvent.click(button("游戏兑换"));
    await settle();
    expect(exchange).toHaveBeenLastCalledWith(expect.objectContaining({ model: 2, games, isOpen: true }), undefined);
    fireEvent.click(button("游戏兑换"));
    await settle();
    expect(shell.argsOf("get_game_list")).toHaveLength(2);
  });

  it("shows the service's message when the game list is refused, and opens nothing", async () => {
    const { exchange } = mount({}, { get_game_list: envelope(null, "服务繁忙", 500) });
    fireEvent.click(button("游戏兑换"));
    await settle();
    expect(toasts).toEqual([["error", "服务繁忙"]]);
    expect(exchange).not.toHaveBeenCalledWith(expect.objectContaining({ isOpen: true }), undefined);
  });
});

describe("SignInStrip", () => {
  const mount = (entries: SignInEntry[], isign: unknown, replies: Record<string, unknown> = {}) => {
    const shell = installFakeShell({ ...storePlugin({ user: { token: sealed } }), ...replies });
    const view = renderForMember(<SignInStrip signInfo={entries} />, { member: { isign: isign as number } });
    return { shell, view };
  };
  const expander = () => screen.getByRole("button", { name: /点击(展开|收起)查看更多/ });

  it.each([
    [0, 0, 0],
    [7, 0, 0],
    [10, 3, 3],
    [12, 5, 4],
    [14, 5, 4],
  ])("a list of %i entries expands into %i streak cards with %i separators", (length, cards, separators) => {
    mount(days(length), 0);
    expect(document.querySelectorAll("[data-day-tile]")).toHaveLength(Math.min(length, 7));
    expect(expander().getAttribute("aria-pressed")).toBe("false");
    fireEvent.click(expander());
    expect(expander().getAttribute("aria-pressed")).toBe("true");
    expect(screen.getByTestId("streak-row").querySelectorAll("[data-streak-card]")).toHaveLength(cards);
    expect(document.querySelectorAll("[data-streak-separator]")).toHaveLength(separators);
  });

  it("toggles with Enter and Space too", () => {
    mount(days(12), 0);
    fireEvent.keyDown(expander(), { key: "Enter" });
    expect(expander().getAttribute("aria-pressed")).toBe("true");
    fireEvent.keyDown(expander(), { key: " " });
    expect(expander().getAttribute("aria-pressed")).toBe("false");
  });

  it("an isign of the text 0 shows the today tile to sign but the button disabled", () => {
    mount(days(7), "0");
    expect(document.querySelector("[data-day-tile]")?.getAttribute("data-day-tile")).toBe("toSign");
    expect(button("今日已签到").hasAttribute("disabled")).toBe(true);
  });

  it("signs in with the token, toasts the service's text and refreshes; a refusal shows its text", async () => {
    const { shell, view } = mount(days(7), 0, { ex_sign: envelope(null, "签到成功,获得 福利金 +2") });
    fireEvent.click(button("立即签到"));
    await settle();
    expect(shell.argsOf("ex_sign")).toEqual([{ token: "tok-1" }]);
    expect(toasts).toEqual([["success", "签到成功,获得 福利金 +2"]]);
    expect(view.refreshes.count).toBe(1);
    cleanup();
    toasts.length = 0;
    mount([], 0, { ex_sign: envelope(null, "今日已签到,请明天再来", 400) });
    fireEvent.click(button("立即签到"));
    await settle();
    expect(toasts).toEqual([["error", "今日已签到,请明天再来"]]);
  });
});

describe("MemberCentre", () => {
  it("loads the sign-in entries once; a refused load shows nothing", async () => {
    const shell = installFakeShell({ ...storePlugin({ user: { token: sealed } }), get_sign_info: envelope(days(12)) });
    renderForMember(<MemberCentre />, { member: { mobile: "13812345678", qq: "", sfnum: "" } });
    await settle();
    expect(shell.argsOf("get_sign_info")).toEqual([{ token: "tok-1" }]);
    expect(document.querySelectorAll("[data-day-tile]")).toHaveLength(7);
    expect(screen.getByTestId("masked-mobile").textContent).toBe("138****5678");
    cleanup();
    installFakeShell({ ...storePlugin({ user: { token: sealed } }), get_sign_info: envelope(null, "登录状态已失效", 401) });
    renderForMember(<MemberCentre />);
    await settle();
    expect(document.querySelectorAll("[data-day-tile]")).toHaveLength(0);
    expect(toasts).toEqual([]);
  });

  it("the refresh icon shows the spinner for a second, then rebuilds the content", async () => {
    vi.useFakeTimers();
    installFakeShell({ ...storePlugin({ user: { token: sealed } }), get_sign_info: envelope(days(7)) });
    const view = renderForMember(<MemberCentre />);
    fireEvent.click(screen.getByRole("button", { name: "刷新货币信息" }));
    expect(screen.getByText("数据加载中...")).toBeTruthy();
    await act(async () => vi.advanceTimersByTimeAsync(999));
    expect(view.refreshes.count).toBe(0);
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(view.refreshes.count).toBe(1);
    expect(screen.queryByText("数据加载中...")).toBeNull();
    vi.useRealTimers();
  });
});

import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { HeroUIProvider } from "@heroui/react";
import { toasts } from "@/test/toastRecorder";
import { installFakeShell, storePlugin, type FakeReply } from "@/test/fakeShell";
import { RefreshProvider, useRefresh } from "@/state/refresh";
import { RecordPage } from "./RecordPage";
import type { RecordKind } from "./recordKinds";

vi.mock("@/lib/toast", () => import("@/test/toastRecorder"));

afterEach(() => {
  cleanup();
  toasts.length = 0;
});

const NOON = 1765857600; // 2025-12-16 12:00:00 in the tests' time zone
const NOON_TEXT = "2025-12-16 12:00:00";
const envelope = (data: unknown, status = 200, msg = "获取成功") => JSON.stringify({ status, data, msg });
const sealed = (text: string) => Buffer.from("sealed:" + text, "utf8").toString("base64");

function RefreshButton() {
  const { refreshContent, pageRefreshKey } = useRefresh();
  return (
    <button type="button" data-key={pageRefreshKey} onClick={refreshContent}>
      refresh
    </button>
  );
}

async function show(kind: RecordKind, replies: Record<string, FakeReply>) {
  const shell = installFakeShell({ ...storePlugin({ user: { token: sealed("tok-1") } }), ...replies });
  render(
    <MemoryRouter>
      <HeroUIProvider>
        <RefreshProvider>
          <RefreshButton />
          <RecordPage kind={kind} />
        </RefreshProvider>
      </HeroUIProvider>
    </MemoryRouter>,
  );
  await act(async () => {});
  return shell;
}

const settle = () => act(async () => {});
const grid = () => screen.getByRole("grid", { name: "table" });
const headers = () =>
  within(grid())
    .getAllByRole("columnheader")
    .map((h) => h.textContent);

// A cell as a person reads it: a label with its colour, a button, or text.
function readCell(cell: HTMLElement): unknown {
  const button = cell.querySelector("button");
  if (button) return { button: button.textContent, busy: button.getAttribute("data-loading") === "true" };
  const chip = cell.querySelector<HTMLElement>(".max-w-fit.inline-flex");
  if (!chip) return cell.textContent;
  const own = chip.style.backgroundColor;
  const colour = own ? `${own} / ${chip.style.color}` : /\bbg-(\w+)\//.exec(chip.className)?.[1];
  return [chip.textContent, colour];
}
const rows = () =>
  within(grid())
    .getAllByRole("row")
    .slice(1)
    .map((row) => Array.from(row.querySelectorAll("td"), readCell));

const pages: { kind: RecordKind; title: string; columns: string[]; records: object[]; shown: unknown[][] }[] = [
  {
    kind: "accountRecharge",
    title: "储值记录",
    columns: ["订单号", "金额", "支付方式", "qq", "状态", "充值时间"],
    records: [
      { ordernum: "TV1", sum: "100", type: 1, qq: "2837", status: 1, time: NOON },
      { ordernum: "TV2", sum: "30", type: 2, qq: "", status: 0, time: 0 },
      { ordernum: "TV3", sum: "6", type: "1", qq: "9", status: "1", time: "" },
      { ordernum: "TV4", sum: "8", type: 5, qq: "9", status: 3, time: String(NOON) },
    ],
    shown: [
      ["TV1", "100", ["微信", "success"], "2837", ["已支付", "success"], NOON_TEXT],
      ["TV2", "30", ["支付宝", "rgb(0, 111, 238) / rgb(255, 255, 255)"], "", ["未支付", "default"], ""],
      ["TV3", "6", ["微信", "success"], "9", ["已支付", "success"], ""],
      ["TV4", "8", ["支付宝", "rgb(0, 111, 238) / rgb(255, 255, 255)"], "9", ["未支付", "default"], NOON_TEXT],
    ],
  },
  {
    kind: "balance",
    title: "货币记录",
    columns: ["记录信息", "货币类型", "记录类型", "记录数量", "记录时间"],
    records: [
      { info: "每日签到奖励", hblx: "福利金", type: 1, num: "3", time: NOON },
      { info: "兑换游戏", hblx: "苍穹币", type: 2, num: "100", time: NOON },
      // Only the number 1 adds: the text "1" is a decrease.
      { info: "储值", hblx: "苍穹币", type: "1", num: "1080", time: 0 },
    ],
    shown: [
      ["每日签到奖励", "福利金", ["增加", "success"], ["3", "primary"], NOON_TEXT],
      ["兑换游戏", "苍穹币", ["减少", "danger"], ["100", "primary"], NOON_TEXT],
      ["储值", "苍穹币", ["减少", "danger"], ["1080", "primary"], ""],
    ],
  },
  {
    kind: "growth",
    title: "成长值记录",
    columns: ["成长值信息", "成长值数量", "记录时间"],
    records: [{ info: "每日签到", num: "5", time: NOON }],
    shown: [["每日签到", ["5", "warning"], NOON_TEXT]],
  },
  {
    kind: "gameRecharge",
    title: "游戏兑换记录",
    columns: ["游戏账号", "游戏名称", "充值金额", "赠送金额", "支付方式", "状态", "到账时间"],
    records: [
      { account: "yx1", name: "龙城霸业", num1: "50", num2: "10", num3: "5", type: 1, status: 1, time: NOON },
      { account: "yx2", name: "天剑奇缘", num1: 7, num2: "0", num3: "0", type: "2", status: 0, time: NOON },
      { account: "yx3", name: "烈焰战神", num1: "1", num2: "1", num3: "2", type: 3, status: "1", time: NOON },
      { account: "yx4", name: "三国志", num1: "1", num2: "0", num3: "0", type: 4, status: 2, time: NOON },
      { account: "yx5", name: "星海远征", num1: "1", num2: "0", num3: "0", type: 9, status: 1, time: 0 },
    ],
    shown: [
      ["yx1", "龙城霸业", ["60", "default"], ["5", "default"], ["苍穹币", "warning"], ["充值成功", "success"], NOON_TEXT],
      ["yx2", "天剑奇缘", ["7", "default"], ["0", "default"], ["福利金", "secondary"], ["充值失败", "danger"], NOON_TEXT],
      ["yx3", "烈焰战神", ["2", "default"], ["2", "default"], ["会员币", "default"], ["充值成功", "success"], NOON_TEXT],
      ["yx4", "三国志", ["1", "default"], ["0", "default"], ["福利币", "default"], ["充值失败", "danger"], NOON_TEXT],
      ["yx5", "星海远征", ["1", "default"], ["0", "default"], ["", "default"], ["充值成功", "success"], ""],
    ],
  },
  {
    kind: "gameRes",
    title: "游戏转区领取",
    columns: ["游戏分区", "游戏账号", "角色名称", "获得返点", "返点类型", "领取状态", "申请时间", "领取时间", "操作"],
    records: [
      { id: 501, srname: "双线1区", account: "yx8", name: "霸刀", num: "200", type: 1, status: 1, time: NOON, stime: 0 },
      { id: 502, srname: "仙缘3服", account: "yx8", name: "青衫", num: "120", type: "2", status: 2, time: NOON, stime: NOON },
      { id: 503, srname: "火龙7区", account: "yx6", name: "战神", num: "80", type: 3, status: 0, time: NOON, stime: 0 },
      { id: 504, srname: "龙腾2区", account: "yx6", name: "刀客", num: "9", type: 4, status: "1", time: NOON, stime: 0 },
      { id: 505, srname: "旧区", account: "yx6", name: "路人", num: "1", type: 8, status: 7, time: 0, stime: 0 },
    ],
    shown: [
      [
        "双线1区",
        "yx8",
        "霸刀",
        ["200", "rgb(249, 240, 255) / rgb(83, 29, 171)"],
        ["苍穹币", "danger"],
        ["未领取", "secondary"],
        NOON_TEXT,
        "",
        { button: "领取", busy: false },
      ],
      ["仙缘3服", "yx8", "青衫", ["120", "rgb(249, 240, 255) / rgb(83, 29, 171)"], ["福利金", "warning"], ["已领取", "success"], NOON_TEXT, NOON_TEXT, ""],
      [
        "火龙7区",
        "yx6",
        "战神",
        ["80", "rgb(249, 240, 255) / rgb(83, 29, 171)"],
        ["会员币", "rgb(230, 244, 255) / rgb(9, 88, 217)"],
        ["已失效", "default"],
        NOON_TEXT,
        "",
        "",
      ],
      [
        "龙腾2区",
        "yx6",
        "刀客",
        ["9", "rgb(249, 240, 255) / rgb(83, 29, 171)"],
        ["福利币", "default"],
        ["未领取", "secondary"],
        NOON_TEXT,
        "",
        { button: "领取", busy: false },
      ],
      ["旧区", "yx6", "路人", ["1", "rgb(249, 240, 255) / rgb(83, 29, 171)"], "", ["", "default"], "", "", ""],
    ],
  },
];

describe("record pages", () => {
  it.each(pages)("$kind: title, columns in order and every cell as the rules render it", async ({ kind, title, columns, records, shown }) => {
    const shell = await show(kind, { get_user_data: envelope(records) });
    expect(shell.argsOf("get_user_data")).toEqual([{ token: "tok-1", data: kind }]);
    expect(screen.getByText(title)).toBeTruthy();
    expect(screen.getByText("返回玩家中心").closest("a")?.getAttribute("href")).toBe("/user/member");
    expect(headers()).toEqual(columns);
    expect(rows()).toEqual(shown);
  });

  it.each([
    ["accountRecharge", "获取用户数据失败,请稍后重试."],
    ["balance", "货币记录数据获取失败，请稍后再试"],
    ["growth", "成长值记录获取失败，请稍后再试"],
    ["gameRecharge", "获取用户数据失败,请稍后重试."],
    ["gameRes", "转区返点数据获取失败，请稍后再试"],
  ] as [RecordKind, string][])("%s: a success whose data is not a list gives the page's failure toast", async (kind, failure) => {
    await show(kind, { get_user_data: envelope({ list: [] }) });
    expect(toasts).toEqual([["error", failure]]);
    expect(screen.getByText("暂无数据")).toBeTruthy();
  });

  it("a refused reload shows the service's msg and keeps the records shown", async () => {
    const shell = await show("growth", { get_user_data: envelope([{ info: "每日签到", num: "5", time: NOON }]) });
    shell.replies.get_user_data = envelope(null, 401, "登录状态已失效,请重新登录");
    fireEvent.click(screen.getByText("refresh"));
    await settle();
    expect(shell.argsOf("get_user_data")).toHaveLength(2);
    expect(toasts).toEqual([["error", "登录状态已失效,请重新登录"]]);
    expect(rows()).toEqual([["每日签到", ["5", "warning"], NOON_TEXT]]);
  });

  it("an empty list shows the empty state and no pager; 25 records make three pages, the last of five", async () => {
    await show("balance", { get_user_data: envelope([]) });
    expect(screen.getByText("暂无数据")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "第 1 页" })).toBeNull();
    cleanup();

    const many = Array.from({ length: 25 }, (_, i) => ({ info: `记录${i + 1}`, hblx: "福利金", type: 1, num: "1", time: NOON }));
    await show("balance", { get_user_data: envelope(many) });
    expect(screen.queryByRole("button", { name: "第 4 页" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "第 3 页" }));
    expect(rows().map((cells) => cells[0])).toEqual(["记录21", "记录22", "记录23", "记录24", "记录25"]);
  });
});

describe("claiming a transfer-zone rebate", () => {
  const rebates = (status501: number) => [
    { id: 501, srname: "双线1区", account: "yx8", name: "霸刀", num: "200", type: 1, status: status501, time: NOON, stime: status501 === 2 ? NOON : 0 },
    { id: 504, srname: "龙腾2区", account: "yx6", name: "刀客", num: "9", type: 4, status: 1, time: NOON, stime: 0 },
  ];
  const claimButtons = () =>
    within(grid())
      .queryAllByRole("button")
      .filter((b) => b.textContent === "领取");

  it("sends the record's id, keeps every claim button busy meanwhile, and on success reloads to the state the service answers", async () => {
    let answer: (text: string) => void = () => {};
    const shell = await show("gameRes", {
      get_user_data: envelope(rebates(1)),
      get_transfer_reward: () => new Promise<string>((resolve) => (answer = resolve)),
    });
    fireEvent.click(claimButtons()[0]);
    await settle();
    expect(shell.argsOf("get_transfer_reward")).toEqual([{ token: "tok-1", data: JSON.stringify({ id: 501 }) }]);
    expect(claimButtons().map((b) => b.getAttribute("data-loading"))).toEqual(["true", "true"]);

    shell.replies.get_user_data = envelope(rebates(2));
    await act(async () => answer(envelope(null, 200, "领取成功,获得 苍穹币 +200")));
    await settle();
    expect(toasts).toEqual([["success", "领取成功,获得 苍穹币 +200"]]);
    expect(shell.argsOf("get_user_data")).toHaveLength(2);
    expect(rows()[0].slice(5)).toEqual([["已领取", "success"], NOON_TEXT, NOON_TEXT, ""]);
    expect(claimButtons().map((b) => b.getAttribute("data-loading"))).toEqual([null]);
  });

  it("a refused claim shows the service's msg, reloads nothing and frees the buttons", async () => {
    const shell = await show("gameRes", {
      get_user_data: envelope(rebates(1)),
      get_transfer_reward: envelope(null, 400, "该返利已失效"),
    });
    fireEvent.click(claimButtons()[1]);
    await settle();
    expect(toasts).toEqual([["error", "该返利已失效"]]);
    expect(shell.argsOf("get_user_data")).toHaveLength(1);
    expect(claimButtons().map((b) => b.getAttribute("data-loading"))).toEqual([null, null]);
  });
});

import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { DialogSlotsProvider, type DialogSlots } from "@/components/DialogSlots";
import { defaultUserData, setUser } from "@/state/member";
import { installFakeShell } from "@/test/fakeShell";
import { GameList } from "./GameList";

const games = [
  { gamelist_id: 1, name: "龙城霸业", yxms: "经典复古传奇", isad: 1, hot: 1 },
  { gamelist_id: 2, name: "天剑奇缘", yxms: "唯美仙侠 御剑", isad: 1, hot: "1" },
  { gamelist_id: 3, name: "烈焰战神", yxms: "热血传奇", isad: 1, hot: 0 },
  { gamelist_id: 4, name: "三国志", yxms: "策略国战", isad: 1, hot: 0 },
  { gamelist_id: 5, name: "星海远征", yxms: "科幻星际", isad: 1, hot: 0 },
  { gamelist_id: 6, name: "蜀山剑侠传", yxms: "修仙问道", isad: "1", hot: 1 },
  { gamelist_id: 7, name: "热血江湖", yxms: "怀旧", isad: 0, hot: 1 },
];

const envelope = (data: unknown) => JSON.stringify({ status: 200, data, msg: "获取成功" });

const slots: DialogSlots = { LoginDialog: () => null, DownloadDialog: () => null };

async function mount(model: 1 | 3, replies: Record<string, unknown>) {
  const shell = installFakeShell(replies);
  render(
    <MemoryRouter>
      <DialogSlotsProvider slots={slots}>
        <GameList model={model} />
      </DialogSlotsProvider>
    </MemoryRouter>,
  );
  await act(async () => {});
  return shell;
}

const cards = () => Array.from(document.querySelectorAll("[data-game-card]")).map((c) => Number(c.getAttribute("data-game-card")));
const type = (text: string) => fireEvent.change(screen.getByLabelText("搜索游戏"), { target: { value: text } });
const tab = (title: string) => fireEvent.click(screen.getByRole("tab", { name: title }));
const wait = (ms: number) => act(async () => vi.advanceTimersByTimeAsync(ms));

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("GameList with its tabs", () => {
  it("lists only games whose isad is the number 1, in the service's order", async () => {
    await mount(1, { get_game_list: envelope(games) });
    expect(cards()).toEqual([1, 2, 3, 4, 5]);
  });

  it.each([
    ["全部游戏", [1, 2, 3, 4, 5]],
    ["推荐游戏", [1, 2]],
    ["最新上架", [1, 2, 3, 4]],
  ])("the tab %s shows its list", async (title, ids) => {
    await mount(1, { get_game_list: envelope(games) });
    tab(title);
    expect(cards()).toEqual(ids);
  });

  it("settles the search 300 ms after the last key, over the full list whichever tab is selected", async () => {
    vi.useFakeTimers();
    await mount(1, { get_game_list: envelope(games) });
    tab("推荐游戏");
    type("传");
    await wait(200);
    type("传奇");
    await wait(299);
    expect(cards()).toEqual([1, 2]); // typed, not yet settled
    await wait(1);
    expect(cards()).toEqual([1, 3]); // 烈焰战神 matches by description though it is not recommended
    expect(screen.getByRole("tab", { name: "推荐游戏" }).getAttribute("aria-selected")).toBe("true");
    tab("最新上架");
    expect(cards()).toEqual([1, 2, 3, 4]); // the tab's list, the text still in the field
  });

  it.each([
    ["a part of a name", "龙城", [1]],
    ["a description", "御剑", [2]],
    ["spaces only: the whole list", "   ", [1, 2, 3, 4, 5]],
  ])("searching %s", async (_name, text, ids) => {
    vi.useFakeTimers();
    await mount(1, { get_game_list: envelope(games) });
    type(text);
    await wait(300);
    expect(cards()).toEqual(ids);
  });

  it("a name that matches nothing shows the empty state; clearing shows the list at once", async () => {
    vi.useFakeTimers();
    await mount(1, { get_game_list: envelope(games) });
    type("不存在");
    await wait(300);
    expect(cards()).toEqual([]);
    expect(screen.getAllByText("暂无数据").length).toBeGreaterThan(0);
    fireEvent.click(screen.getByRole("button", { name: /clear/i }));
    await act(async () => {});
    expect(cards()).toEqual([1, 2, 3, 4, 5]);
  });

  it.each([
    ["a refused answer", JSON.stringify({ status: 500, data: games, msg: "x" })],
    ["an answer without a list", envelope({ list: games })],
    ["a text that is not JSON", "error sending request"],
  ])("%s shows the empty state under every tab", async (_name, answer) => {
    await mount(1, { get_game_list: answer });
    for (const title of ["全部游戏", "推荐游戏", "最新上架"]) {
      tab(title);
      expect(cards()).toEqual([]);
      expect(screen.getAllByText("暂无数据").length).toBeGreaterThan(0);
    }
  });

  it("shows the empty state while the list is still on its way", async () => {
    await mount(1, {});
    expect(screen.getAllByText("暂无数据").length).toBeGreaterThan(0);
  });
});

describe("GameList as the installed games (model 3)", () => {
  it("lists the listed games whose names are installed, searched among themselves", async () => {
    vi.useFakeTimers();
    const shell = await mount(3, {
      get_game_list: envelope(games),
      get_recent_game: JSON.stringify({ data: ["天剑奇缘", "热血江湖", "星海远征", "龙城霸业x"], msg: "获取成功", status: 200 }),
    });
    expect(cards()).toEqual([2, 5]);
    expect(screen.queryByRole("tab")).toBeNull();
    expect(shell.argsOf("get_recent_game").length).toBe(2); // at mount, and when the list arrived
    type("   ");
    await wait(300);
    expect(cards()).toEqual([2, 5]);
    type("星");
    await wait(300);
    expect(cards()).toEqual([5]);
  });

  it("a refused listing of installed games leaves the empty state", async () => {
    await mount(3, { get_game_list: envelope(games), get_recent_game: { reject: "Command get_recent_game not found" } });
    expect(cards()).toEqual([]);
  });
});

describe("the quick view from a card", () => {
  it("asks for the game once and shows what came", async () => {
    setUser({ ...defaultUserData, memberlist_id: 8 });
    const shell = await mount(1, { get_game_list: envelope(games), get_game_detail: envelope({ gamelist_id: 2, name: "天剑奇缘", yxms: "御剑乘风的仙侠世界" }) });
    const card = document.querySelector<HTMLElement>('[data-game-card="2"]')!;
    fireEvent.click(within(card).getByText("详情介绍"));
    await act(async () => {});
    expect(await screen.findByText("御剑乘风的仙侠世界")).toBeTruthy();
    expect(shell.argsOf("get_game_detail")).toEqual([{ id: "2" }]);
    setUser(defaultUserData);
  });
});

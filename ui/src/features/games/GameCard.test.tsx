import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, within } from "@testing-library/react";
import { renderForMember } from "@/test/pageHarness";
import { GameCard } from "./GameCard";

afterEach(cleanup);

const game = { gamelist_id: 101, name: "龙城霸业", yxms: "经典复古", thumbnail: "/cover.png" };

function showCard() {
  const actions = { onDetails: vi.fn(), onStart: vi.fn(), onExchange: vi.fn() };
  renderForMember(<GameCard game={game} badgesFilled actions={actions} />);
  const card = document.querySelector<HTMLElement>("[data-game-card]")!;
  const button = (name: string) => within(card).getByRole("button", { name });
  const called = () => Object.entries(actions).flatMap(([name, action]) => action.mock.calls.map(() => name));
  return { card, button, called };
}

describe("a game card", () => {
  it.each([
    ["the cover", (c: ReturnType<typeof showCard>) => c.card.querySelector("img")!, ["onDetails"]],
    ["the action bar beside its buttons", (c: ReturnType<typeof showCard>) => c.button("详情介绍").parentElement!, ["onDetails"]],
    ["兑换充值", (c: ReturnType<typeof showCard>) => c.button("兑换充值"), ["onExchange"]],
    ["详情介绍", (c: ReturnType<typeof showCard>) => c.button("详情介绍"), ["onDetails"]],
    ["启动游戏", (c: ReturnType<typeof showCard>) => c.button("启动游戏"), ["onStart"]],
  ])("pressed on %s does that once, and nothing else", (_, target, expected) => {
    const card = showCard();
    fireEvent.click(target(card));
    expect(card.called()).toEqual(expected);
  });
});

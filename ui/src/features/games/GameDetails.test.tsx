import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, screen } from "@testing-library/react";
import { renderForMember } from "@/test/pageHarness";
import { GameDetails } from "./GameDetails";

// The autoplay plug-in, as the carousel takes it, with its stop observed.
const stop = vi.hoisted(() => vi.fn());
vi.mock("embla-carousel-autoplay", () => ({
  default: () => ({ name: "autoplay", options: {}, init: () => {}, destroy: () => {}, stop }),
}));

beforeEach(() => stop.mockClear());
afterEach(cleanup);

const game = {
  gamelist_id: 102,
  name: "天剑奇缘",
  thumbnail: "/t.png",
  imgs: [1, 2, 3].map((n) => ({ url: `/shot-${n}.png`, name: `截图${n}` })),
};

const carousel = () => document.querySelector("[aria-roledescription=carousel]")!;
const arrow = (name: string) => screen.getByRole("button", { name });

describe("the details page's pictures", () => {
  it.each([
    ["the pointer entering the carousel", () => fireEvent.pointerEnter(carousel())],
    ["a press on its previous arrow", () => fireEvent.pointerDown(arrow("Previous slide"))],
    ["a press on its next arrow", () => fireEvent.pointerDown(arrow("Next slide"))],
    ["a press on a picture", () => fireEvent.pointerDown(screen.getByAltText("截图1"))],
    ["a key in the carousel", () => fireEvent.keyDown(carousel(), { key: "ArrowRight" })],
  ])("stop advancing by themselves on %s", (_, act) => {
    renderForMember(<GameDetails game={game} loading={false} />);
    expect(stop).not.toHaveBeenCalled();
    act();
    expect(stop).toHaveBeenCalled();
  });
});

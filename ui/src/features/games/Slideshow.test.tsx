import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, act, fireEvent, render, screen } from "@testing-library/react";
import { setVisibility } from "@/test/visibility";
import { Slideshow, wrapIndex, type CarouselEntry } from "./Slideshow";

const entries: CarouselEntry[] = [1, 2, 3].map((n) => ({ gamelist_id: n, name: `游戏${n}`, yxms: "", img: `/s${n}.svg` }));
const shown = () => document.querySelector('[aria-current="true"]')?.getAttribute("aria-label");
const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  setVisibility("visible");
});

describe("Slideshow", () => {
  it.each([
    [0, 3, 0],
    [3, 3, 0],
    [-1, 3, 2],
    [7, 3, 1],
    [-7, 3, 2],
    [5, 1, 0],
  ])("index %i of %i slides is %i", (j, n, expected) => {
    expect(wrapIndex(j, n)).toBe(expected);
  });

  it("advances every 3 s and wraps from the last slide to the first", async () => {
    render(<Slideshow items={entries} />);
    expect(shown()).toBe("游戏1");
    await advance(2999);
    expect(shown()).toBe("游戏1");
    await advance(1);
    expect(shown()).toBe("游戏2");
    await advance(6000);
    expect(shown()).toBe("游戏1");
  });

  it("rests while the window does not show the page; shown again, the next advance is a full interval away", async () => {
    render(<Slideshow items={entries} />);
    await advance(2000);
    act(() => setVisibility("hidden"));
    await advance(9000);
    expect(shown()).toBe("游戏1");
    act(() => setVisibility("visible"));
    await advance(2999);
    expect(shown()).toBe("游戏1");
    await advance(1);
    expect(shown()).toBe("游戏2");
  });

  it("a press of next 1 s before the advance moves one slide; the next advance comes 3 s after the press", async () => {
    render(<Slideshow items={entries} />);
    await advance(2000);
    fireEvent.click(screen.getByLabelText("Next slide"));
    expect(shown()).toBe("游戏2");
    await advance(2999);
    expect(shown()).toBe("游戏2");
    await advance(1);
    expect(shown()).toBe("游戏3");
  });

  it("previous from the first slide shows the last; the dots go to their slide", async () => {
    render(<Slideshow items={entries} />);
    fireEvent.click(screen.getByLabelText("Previous slide"));
    expect(shown()).toBe("游戏3");
    fireEvent.click(screen.getByLabelText("Go to slide 2"));
    expect(shown()).toBe("游戏2");
  });

  it("the dot of the slide shown changes nothing: the advance keeps its time", async () => {
    render(<Slideshow items={entries} />);
    await advance(2000);
    fireEvent.click(screen.getByLabelText("Go to slide 1"));
    await advance(1000);
    expect(shown()).toBe("游戏2");
  });

  it("one entry stays shown whatever is pressed", async () => {
    render(<Slideshow items={entries.slice(0, 1)} />);
    for (const label of ["Next slide", "Previous slide", "Go to slide 1"]) fireEvent.click(screen.getByLabelText(label));
    await advance(7000);
    expect(shown()).toBe("游戏1");
  });

  it("returns to the first slide when the entries change", async () => {
    const view = render(<Slideshow items={entries} />);
    fireEvent.click(screen.getByLabelText("Go to slide 3"));
    view.rerender(<Slideshow items={[...entries].reverse()} />);
    expect(shown()).toBe("游戏3");
  });

  it.each([
    ["loading", { loading: true }, "数据加载中..."],
    ["an error", { error: "加载失败" }, "加载失败"],
  ])("shows %s in its place", (_name, props, text) => {
    render(<Slideshow items={entries} {...props} />);
    expect(screen.getByText(text)).toBeTruthy();
    expect(shown()).toBeUndefined();
  });

  it("takes no room without entries", () => {
    const view = render(<Slideshow items={[]} />);
    expect(view.container.innerHTML).toBe("");
  });

  it("hands the pressed slide to onSelect", () => {
    const onSelect = vi.fn();
    render(<Slideshow items={entries} onSelect={onSelect} />);
    fireEvent.click(screen.getByLabelText("游戏1"));
    expect(onSelect).toHaveBeenCalledWith(entries[0]);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, act, render } from "@testing-library/react";
import dayjs from "dayjs";
import { setVisibility } from "@/test/visibility";
import { useOpenTimeTicker } from "./useOpenTimeTicker";

const NOW = new Date("2026-12-16T10:00:00Z").getTime();
const now = NOW / 1000;

function Probe({ onFilled }: { onFilled: (filled: boolean) => void }) {
  onFilled(useOpenTimeTicker());
  return null;
}

// Badges that belong to no component of the ticker's: it writes every one of the document.
function badges(values: (string | null)[]) {
  document.body.innerHTML = values
    .map((value, i) => (value === null ? `<span id="b${i}" data-opentime></span>` : `<span id="b${i}" data-opentime="${value}"></span>`))
    .join("");
  return () => values.map((_, i) => document.getElementById(`b${i}`)!.textContent);
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  setVisibility("visible");
  document.body.innerHTML = "";
});

describe("useOpenTimeTicker", () => {
  it("writes every badge of the document once a second and counts down", async () => {
    const texts = badges([String(now + 90061), String(now + 3600), "", null, "0", String(now - 10)]);
    const filled: boolean[] = [];
    render(<Probe onFilled={(f) => filled.push(f)} />, { container: document.body.appendChild(document.createElement("div")) });
    expect(texts()).toEqual(["", "", "", "", "", ""]);
    await act(() => vi.advanceTimersByTime(1000));
    const opened = dayjs.unix(now - 10).format("MM月DD日HH时mm分首区开放.");
    expect(texts()).toEqual(["距离开服还有01天01时01分00秒.", "距离开服还有59分59秒.", "已开服", "已开服", "已开服", opened]);
    expect(filled.at(-1)).toBe(true);
    await act(() => vi.advanceTimersByTime(1000));
    expect(texts().slice(0, 2)).toEqual(["距离开服还有01天01时59秒.", "距离开服还有59分58秒."]);
  });

  it("shows the opening date once the countdown has passed", async () => {
    const texts = badges([String(now + 2)]);
    render(<Probe onFilled={() => {}} />, { container: document.body.appendChild(document.createElement("div")) });
    await act(() => vi.advanceTimersByTime(1000));
    expect(texts()).toEqual(["距离开服还有01秒."]);
    await act(() => vi.advanceTimersByTime(2000));
    expect(texts()).toEqual([dayjs.unix(now + 2).format("MM月DD日HH时mm分首区开放.")]);
  });

  it("stays unfilled without badges and stops with its component", async () => {
    const filled: boolean[] = [];
    const view = render(<Probe onFilled={(f) => filled.push(f)} />);
    await act(() => vi.advanceTimersByTime(3000));
    expect(filled.every((f) => !f)).toBe(true);
    view.unmount();
    const texts = badges(["0"]);
    await act(() => vi.advanceTimersByTime(3000));
    expect(texts()).toEqual([""]);
  });

  it("rests while the window does not show the page and is current again at once when it does", async () => {
    const texts = badges([String(now + 100)]);
    render(<Probe onFilled={() => {}} />, { container: document.body.appendChild(document.createElement("div")) });
    await act(() => vi.advanceTimersByTime(1000));
    expect(texts()).toEqual(["距离开服还有01分39秒."]);
    act(() => setVisibility("hidden"));
    await act(() => vi.advanceTimersByTime(5000));
    expect(texts()).toEqual(["距离开服还有01分39秒."]);
    act(() => setVisibility("visible"));
    expect(texts()).toEqual(["距离开服还有01分34秒."]);
    await act(() => vi.advanceTimersByTime(1000));
    expect(texts()).toEqual(["距离开服还有01分33秒."]);
  });
});

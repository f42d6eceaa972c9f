import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CARD_HEIGHT, CardGrid, WINDOWED_FROM } from "./CardGrid";

// jsdom lays nothing out: the scroller's height and the grid's place under it are given here,
// one column of CARD_HEIGHT rows with no gap (no style sheet is loaded).
const VIEW = 800;
let scrolled = 0;
let frames: FrameRequestCallback[] = [];

function renderGrid(count: number) {
  const result = render(
    <div data-testid="scroller" style={{ overflowY: "auto" }}>
      <CardGrid loading={false}>
        {Array.from({ length: count }, (_, i) => (
          <div key={i} data-card={i} />
        ))}
      </CardGrid>
    </div>,
  );
  const scroller = result.getByTestId("scroller");
  const grid = scroller.firstElementChild as HTMLElement;
  Object.defineProperty(scroller, "clientHeight", { value: VIEW });
  scroller.getBoundingClientRect = () => ({ top: 0 }) as DOMRect;
  grid.getBoundingClientRect = () => ({ top: -scrolled }) as DOMRect;
  return { ...result, scroller, grid };
}

// Scrolls the content to `top` and runs the animation frame the scroll event asked for.
function scrollTo(scroller: HTMLElement, top: number) {
  scrolled = top;
  act(() => {
    scroller.dispatchEvent(new Event("scroll"));
    for (const step of frames.splice(0)) step(0);
  });
}

const shownCards = (grid: HTMLElement) => [...grid.querySelectorAll("[data-card]")].map((c) => Number((c as HTMLElement).dataset.card));

describe("CardGrid", () => {
  beforeEach(() => {
    scrolled = 0;
    frames = [];
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((step) => frames.push(step));
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it("puts every card of a short grid in the document", () => {
    const { grid } = renderGrid(WINDOWED_FROM - 1);
    expect(shownCards(grid)).toHaveLength(WINDOWED_FROM - 1);
    expect(grid.style.paddingTop).toBe("");
  });

  it("shows only the rows near the visible part of a long grid, and keeps the rest's height", () => {
    const count = 2000;
    const { grid, scroller } = renderGrid(count);
    expect(shownCards(grid).length).toBeLessThan(WINDOWED_FROM);
    // From the first scroll event on, the places are the laid-out ones given above.
    scrollTo(scroller, 0);
    const rowsBelow = Math.ceil((2 * VIEW) / CARD_HEIGHT);
    expect(shownCards(grid)).toEqual(Array.from({ length: rowsBelow }, (_, i) => i));
    expect(parseFloat(grid.style.paddingTop)).toBe(0);
    expect(parseFloat(grid.style.paddingBottom)).toBe((count - rowsBelow) * CARD_HEIGHT);

    // Scrolled to card 1000: a screen above it and two below, the space of the others kept.
    scrollTo(scroller, 1000 * CARD_HEIGHT);
    const first = Math.floor((scrolled - VIEW) / CARD_HEIGHT);
    const end = Math.ceil((scrolled + 2 * VIEW) / CARD_HEIGHT);
    const shown = shownCards(grid);
    expect(shown[0]).toBe(first);
    expect(shown.at(-1)).toBe(end - 1);
    expect(shown).toContain(1000);
    expect(parseFloat(grid.style.paddingTop)).toBe(first * CARD_HEIGHT);
    expect(parseFloat(grid.style.paddingTop) + shown.length * CARD_HEIGHT + parseFloat(grid.style.paddingBottom)).toBe(count * CARD_HEIGHT);

    // At the very end: the last card is there and nothing is left below.
    scrollTo(scroller, count * CARD_HEIGHT - VIEW);
    expect(shownCards(grid).at(-1)).toBe(count - 1);
    expect(parseFloat(grid.style.paddingBottom)).toBe(0);
  });
});

import { Children, useLayoutEffect, useRef, useState, type ReactNode, type RefObject } from "react";
import { Skeleton } from "@heroui/react";
import { mergeClasses } from "@/lib/mergeClasses";

/** Four grey cards in a grid's place while its list loads. */
export function PlaceholderCards() {
  return (
    <>
      {[0, 1, 2, 3].map((n) => (
        <div key={n} data-testid="placeholder-card" className="flex h-[265px] w-[300px] flex-col gap-3 rounded-xl bg-content1 p-4">
          <Skeleton className="h-24 rounded-lg" />
          {[0, 1, 2, 3].map((line) => (
            <Skeleton key={line} className="h-6 w-full rounded-lg" />
          ))}
        </div>
      ))}
    </>
  );
}

/** The height of every card of a grid, in pixels (the h-[265px] of the cards). */
export const CARD_HEIGHT = 265;
// Below this many cards a grid puts all of them in the document; a longer one only the rows on
// and near the screen, so that a catalogue of thousands renders and searches as fast as one page.
export const WINDOWED_FROM = 120;

/** The grid of game and tool cards: four columns from 768 px, two from 640 px, else one. */
export function CardGrid({ loading, className, children }: { loading: boolean; className?: string; children: ReactNode }) {
  const cards = Children.toArray(children);
  const grid = useRef<HTMLDivElement>(null);
  const shown = useShownRows(grid, loading ? 0 : cards.length);
  return (
    <div
      ref={grid}
      data-cards={loading ? undefined : cards.length}
      className={mergeClasses("grid grid-cols-1 gap-2 sm:grid-cols-2 md:grid-cols-4", className)}
      style={shown ? { paddingTop: shown.above, paddingBottom: shown.below } : undefined}
    >
      {loading ? <PlaceholderCards /> : shown ? cards.slice(shown.first, shown.end) : cards}
    </div>
  );
}

interface ShownRows {
  first: number; // index of the first card in the document
  end: number; // one past the last
  above: number; // pixels of rows left out above and below
  below: number;
}

/** The nearest ancestor that scrolls the grid (the page's content area), or the document's. */
function scrollerOf(element: HTMLElement): HTMLElement {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if (overflow === "auto" || overflow === "scroll") return node;
  }
  return document.documentElement;
}

/**
 * For a grid of `count` cards from WINDOWED_FROM on, the cards of the rows within one screen of
 * the visible part; null for a shorter grid, which shows every card. Follows scrolling and
 * resizing.
 */
function useShownRows(grid: RefObject<HTMLDivElement | null>, count: number): ShownRows | null {
  const windowed = count >= WINDOWED_FROM;
  const [shown, setShown] = useState<ShownRows | null>(null);
  useLayoutEffect(() => {
    const element = grid.current;
    if (!windowed || !element) return;
    const scroller = scrollerOf(element);
    const measure = () => {
      const style = getComputedStyle(element);
      const columns = Math.max(1, style.gridTemplateColumns.split(" ").filter(Boolean).length);
      const row = CARD_HEIGHT + (parseFloat(style.rowGap) || 0);
      const rows = Math.ceil(count / columns);
      const view = scroller.clientHeight || window.innerHeight;
      // Where the scroller's visible part starts, measured from the grid's top, where its first
      // row is, in the document or in the padding that stands for the rows left out.
      const top = scroller.getBoundingClientRect().top - element.getBoundingClientRect().top;
      const firstRow = Math.min(rows, Math.max(0, Math.floor((top - view) / row)));
      const endRow = Math.min(rows, Math.max(firstRow, Math.ceil((top + 2 * view) / row)));
      const next: ShownRows = {
        first: firstRow * columns,
        end: Math.min(count, endRow * columns),
        above: firstRow * row,
        below: (rows - endRow) * row,
      };
      setShown((current) =>
        current && current.first === next.first && current.end === next.end && current.above === next.above && current.below === next.below ? current : next,
      );
    };
    let frame = 0;
    const onChange = () => {
      if (frame === 0)
        frame = requestAnimationFrame(() => {
          frame = 0;
          measure();
        });
    };
    measure();
    const target = scroller === document.documentElement ? window : scroller;
    target.addEventListener("scroll", onChange, { passive: true });
    const resized = new ResizeObserver(onChange);
    resized.observe(scroller);
    return () => {
      cancelAnimationFrame(frame);
      target.removeEventListener("scroll", onChange);
      resized.disconnect();
    };
  }, [grid, count, windowed]);
  if (!windowed) return null;
  // Before the first measure: a screenful or two from the top, never the whole list.
  return shown ?? { first: 0, end: Math.min(count, WINDOWED_FROM / 2), above: 0, below: 0 };
}

/**
 * The frame of a game or tool card: the cover, growing under the pointer, the same picture as
 * a strip beneath it, and over the strip a blurred footer. Children lie over the card; a press
 * anywhere on the card other than on a button calls `onPress`.
 */
export function CoverCard({
  picture,
  alt,
  footer,
  onPress,
  children,
  ...rest
}: {
  picture: string | undefined;
  alt: string | undefined;
  footer: ReactNode;
  onPress: () => void;
  children?: ReactNode;
  [data: `data-${string}`]: unknown;
}) {
  return (
    <div
      {...rest}
      className="group relative h-[265px] cursor-pointer overflow-hidden rounded-xl bg-content2"
      // The press on the card is the pointer's short way; the keyboard's is the card's buttons.
      role="presentation"
      // A press on one of the card's buttons is that button's alone; anywhere else it is the card's.
      onClick={(event) => {
        if (!(event.target instanceof Element && event.target.closest("button"))) onPress();
      }}
    >
      {/* Pictures load only as their cards come near the screen, however long the list. */}
      <img
        src={picture}
        alt={alt}
        loading="lazy"
        decoding="async"
        className="h-[212px] w-full object-cover transition-transform duration-200 group-hover:scale-110"
      />
      <img src={picture} alt="" loading="lazy" decoding="async" className="h-[60px] w-full object-cover" />
      <div className="absolute inset-x-0 bottom-0 flex h-14 items-center bg-black/50 px-3 backdrop-blur-md flat:bg-black/70">{footer}</div>
      {children}
    </div>
  );
}

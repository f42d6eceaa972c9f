import { useEffect, useState } from "react";
import { Spinner } from "@heroui/react";
import { ChevronDownIcon } from "@/components/ChevronDownIcon";
import { ShimmerText } from "@/components/template/ShimmerText";
import { mergeClasses } from "@/lib/mergeClasses";
import { usePageVisible } from "@/lib/pageVisible";
import { gameTags, type CarouselEntry } from "./gameRecords";

export type { CarouselEntry } from "./gameRecords";

/** Index j brought into 0..n-1, so that going past either end comes round to the other. */
export function wrapIndex(j: number, n: number): number {
  return ((j % n) + n) % n;
}

export interface SlideshowProps {
  items?: CarouselEntry[];
  autoPlay?: boolean;
  interval?: number;
  loading?: boolean;
  error?: string;
  className?: string;
  onSelect?: (entry: CarouselEntry) => void;
}

const arrow =
  "absolute top-1/2 z-10 flex h-10 w-10 -translate-y-1/2 items-center justify-center rounded-full bg-white/30 text-white backdrop-blur-sm flat:bg-white/40";

/** The home page's slideshow: slides over each other, dots and arrows, advancing by itself. */
export function Slideshow({ items = [], autoPlay = true, interval = 3000, loading = false, error, className, onSelect }: SlideshowProps) {
  const [current, setCurrent] = useState(0);
  const [shownItems, setShownItems] = useState(items);
  const count = items.length;
  const visible = usePageVisible();
  if (shownItems !== items) {
    setShownItems(items);
    setCurrent(0);
  }

  // Started afresh at every change of the slide, so the next advance is a full interval away;
  // resting while the window does not show the page.
  useEffect(() => {
    if (!autoPlay || count === 0 || !visible) return;
    const timer = setInterval(() => setCurrent((index) => wrapIndex(index + 1, count)), interval);
    return () => clearInterval(timer);
  }, [current, autoPlay, interval, count, visible]);

  const goTo = (j: number) => {
    if (count > 0) setCurrent(wrapIndex(j, count));
  };

  if (loading) {
    return (
      <div className={mergeClasses("flex h-64 w-full items-center justify-center rounded-xl bg-content2", className)}>
        <Spinner size="lg" label="数据加载中..." />
      </div>
    );
  }
  if (error) {
    return <div className={mergeClasses("flex h-56 w-full items-center justify-center rounded-xl bg-danger-50 text-danger", className)}>{error}</div>;
  }
  if (count === 0) return null;

  return (
    <div className={mergeClasses("relative h-64 w-full overflow-hidden rounded-xl", className)} data-testid="slideshow">
      {items.map((entry, index) => (
        <button
          key={`${entry.gamelist_id}-${index}`}
          type="button"
          aria-label={entry.name}
          aria-current={index === current ? "true" : undefined}
          tabIndex={index === current ? 0 : -1}
          onClick={() => onSelect?.(entry)}
          className="group absolute inset-0 overflow-hidden text-left transition-all duration-500 ease-[cubic-bezier(0.4,0,0.2,1)]"
          style={{
            opacity: index === current ? 1 : 0,
            transform: `translateX(${index === current ? 0 : index < current ? -100 : 100}%)`,
          }}
        >
          <img src={entry.img} alt={entry.name} className="h-full w-full object-cover transition-transform duration-500 group-hover:scale-105" />
          <div className="absolute inset-0 bg-gradient-to-r from-black/50 to-transparent" />
          {/* Clear of the "Previous slide" button at the left edge. */}
          <div className="absolute bottom-10 left-20 flex flex-col gap-2">
            <h2 className="text-4xl font-bold">
              {/* Over the picture and its dark shade in either theme. */}
              <ShimmerText className="text-white/80">{entry.name ?? ""}</ShimmerText>
            </h2>
            <p className="max-w-[28rem] text-white/90">{entry.yxms}</p>
            <div className="flex gap-2">
              {gameTags(entry.gameclass_id).map((tag) => (
                <span key={tag} className="rounded-full bg-white/20 px-2 py-0.5 text-tiny text-white">
                  {tag}
                </span>
              ))}
            </div>
          </div>
        </button>
      ))}
      <button type="button" aria-label="Previous slide" className={mergeClasses(arrow, "left-4")} onClick={() => goTo(current - 1)}>
        <ChevronDownIcon className="rotate-90" />
      </button>
      <button type="button" aria-label="Next slide" className={mergeClasses(arrow, "right-4")} onClick={() => goTo(current + 1)}>
        <ChevronDownIcon className="-rotate-90" />
      </button>
      <div className="absolute bottom-4 left-1/2 z-10 flex -translate-x-1/2 gap-2">
        {items.map((entry, index) => (
          <button
            key={`${entry.gamelist_id}-dot-${index}`}
            type="button"
            aria-label={`Go to slide ${index + 1}`}
            onClick={() => goTo(index)}
            className={mergeClasses("h-2 rounded-full transition-all duration-500", index === current ? "w-8 bg-white" : "w-2 bg-white/50")}
          />
        ))}
      </div>
    </div>
  );
}

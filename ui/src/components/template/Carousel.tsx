import { createContext, useCallback, useContext, useEffect, useSyncExternalStore, type HTMLAttributes, type KeyboardEvent } from "react";
import useEmblaCarousel, { type UseEmblaCarouselType } from "embla-carousel-react";
import { ArrowLeft, ArrowRight } from "lucide-react";
import { mergeClasses } from "@/lib/mergeClasses";
import { Button, type ButtonProps } from "./Button";

type CarouselApi = UseEmblaCarouselType[1];
type Options = Parameters<typeof useEmblaCarousel>[0];
type Plugins = Parameters<typeof useEmblaCarousel>[1];

interface CarouselState {
  carouselRef: UseEmblaCarouselType[0];
  api: CarouselApi;
  orientation: "horizontal" | "vertical";
  scrollPrev: () => void;
  scrollNext: () => void;
  canScrollPrev: boolean;
  canScrollNext: boolean;
}

const CarouselContext = createContext<CarouselState | null>(null);

function useCarousel() {
  const state = useContext(CarouselContext);
  if (!state) throw new Error("useCarousel must be used within a <Carousel />");
  return state;
}

type CarouselProps = HTMLAttributes<HTMLDivElement> & {
  opts?: Options;
  plugins?: Plugins;
  orientation?: "horizontal" | "vertical";
  setApi?: (api: CarouselApi) => void;
};

/** A carousel over Embla; the left and right arrow keys move it. */
export function Carousel({ orientation = "horizontal", opts, setApi, plugins, className, children, ...props }: CarouselProps) {
  const [carouselRef, api] = useEmblaCarousel({ ...opts, axis: orientation === "horizontal" ? "x" : "y" }, plugins);
  // Whether it can move either way, read from the carousel whenever it selects or re-initialises.
  const subscribe = useCallback(
    (notify: () => void) => {
      if (!api) return () => {};
      api.on("select", notify).on("reInit", notify);
      return () => {
        api.off("select", notify).off("reInit", notify);
      };
    },
    [api],
  );
  const canScrollPrev = useSyncExternalStore(subscribe, () => api?.canScrollPrev() ?? false);
  const canScrollNext = useSyncExternalStore(subscribe, () => api?.canScrollNext() ?? false);
  const scrollPrev = useCallback(() => api?.scrollPrev(), [api]);
  const scrollNext = useCallback(() => api?.scrollNext(), [api]);

  const onKeyDown = useCallback(
    (event: KeyboardEvent<HTMLDivElement>) => {
      if (event.key === "ArrowLeft") {
        event.preventDefault();
        scrollPrev();
      } else if (event.key === "ArrowRight") {
        event.preventDefault();
        scrollNext();
      }
    },
    [scrollPrev, scrollNext],
  );

  useEffect(() => {
    if (api && setApi) setApi(api);
  }, [api, setApi]);

  return (
    <CarouselContext.Provider value={{ carouselRef, api, orientation, scrollPrev, scrollNext, canScrollPrev, canScrollNext }}>
      <div onKeyDownCapture={onKeyDown} className={mergeClasses("relative", className)} role="region" aria-roledescription="carousel" {...props}>
        {children}
      </div>
    </CarouselContext.Provider>
  );
}

export function CarouselContent({ className, ...props }: HTMLAttributes<HTMLDivElement>) {
  const { carouselRef, orientation } = useCarousel();
  return (
    <div ref={carouselRef} className="overflow-hidden">
      <div className={mergeClasses("flex", orientation === "horizontal" ? "-ml-4" : "-mt-4 flex-col", className)} {...props} />
    </div>
  );
}

export function CarouselItem({ className, ...props }: HTMLAttributes<HTMLDivElement>) {
  const { orientation } = useCarousel();
  return (
    <div
      role="group"
      aria-roledescription="slide"
      className={mergeClasses("min-w-0 shrink-0 grow-0 basis-full", orientation === "horizontal" ? "pl-4" : "pt-4", className)}
      {...props}
    />
  );
}

// The two arrows differ only in direction: where they sit, what they do, what they are called.
const arrows = {
  previous: {
    horizontal: "-left-12 top-1/2 -translate-y-1/2",
    vertical: "-top-12 left-1/2 -translate-x-1/2 rotate-90",
    Icon: ArrowLeft,
    label: "Previous slide",
  },
  next: {
    horizontal: "-right-12 top-1/2 -translate-y-1/2",
    vertical: "-bottom-12 left-1/2 -translate-x-1/2 rotate-90",
    Icon: ArrowRight,
    label: "Next slide",
  },
} as const;

function CarouselArrow({ direction, className, variant = "outline", size = "icon", ...props }: ButtonProps & { direction: keyof typeof arrows }) {
  const { orientation, scrollPrev, scrollNext, canScrollPrev, canScrollNext } = useCarousel();
  const arrow = arrows[direction];
  const previous = direction === "previous";
  return (
    <Button
      variant={variant}
      size={size}
      className={mergeClasses("absolute h-8 w-8 rounded-full", arrow[orientation], className)}
      disabled={previous ? !canScrollPrev : !canScrollNext}
      onClick={previous ? scrollPrev : scrollNext}
      {...props}
    >
      <arrow.Icon className="h-4 w-4" />
      <span className="sr-only">{arrow.label}</span>
    </Button>
  );
}

export const CarouselPrevious = (props: ButtonProps) => <CarouselArrow direction="previous" {...props} />;
export const CarouselNext = (props: ButtonProps) => <CarouselArrow direction="next" {...props} />;

export type { CarouselApi };

import type { ReactNode } from "react";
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

/** The grid of game and tool cards: four columns from 768 px, two from 640 px, else one. */
export function CardGrid({ loading, className, children }: { loading: boolean; className?: string; children: ReactNode }) {
  return (
    <div className={mergeClasses("grid grid-cols-1 gap-2 sm:grid-cols-2 md:grid-cols-4", className)}>
      {loading ? <PlaceholderCards /> : children}
    </div>
  );
}

/**
 * The frame of a game or tool card: the cover, growing under the pointer, the same picture as
 * a strip beneath it, and over the strip a blurred footer. Children lie over the card.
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
    <div {...rest} className="group relative h-[265px] cursor-pointer overflow-hidden rounded-xl bg-content2" onClick={onPress}>
      {/* Pictures load only as their cards come near the screen, however long the list. */}
      <img
        src={picture}
        alt={alt}
        loading="lazy"
        decoding="async"
        className="h-[212px] w-full object-cover transition-transform duration-200 group-hover:scale-110"
      />
      <img src={picture} alt="" loading="lazy" decoding="async" className="h-[60px] w-full object-cover" />
      <div className="absolute inset-x-0 bottom-0 flex h-14 items-center bg-black/50 px-3 backdrop-blur-md">{footer}</div>
      {children}
    </div>
  );
}

import { useLayoutEffect, useRef } from "react";
import { openTimeText } from "@/lib/time";
import { mergeClasses } from "@/lib/mergeClasses";

/**
 * An opening-time badge. Its text belongs to the ticker, which rewrites every badge of the
 * document each second; React never renders it, it only writes the first text when asked to.
 */
export function OpenTimeBadge({ otime, writeAtOnce = false, className }: { otime: unknown; writeAtOnce?: boolean; className?: string }) {
  const badge = useRef<HTMLSpanElement>(null);
  const value = otime === undefined || otime === null ? "" : String(otime);
  useLayoutEffect(() => {
    if (writeAtOnce && badge.current) badge.current.textContent = openTimeText(Number(value) || 0);
  }, [value, writeAtOnce]);
  return (
    <span
      ref={badge}
      data-opentime={value}
      className={mergeClasses(
        "pointer-events-none absolute rounded-md bg-primary px-2 py-0.5 text-tiny text-primary-foreground transition-all duration-300",
        className,
      )}
    />
  );
}

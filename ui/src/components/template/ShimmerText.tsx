import type { CSSProperties, ReactNode } from "react";
import { mergeClasses } from "@/lib/mergeClasses";

/** Text with a 100 px shimmer in #A07CFE, #FE8FB5 and #FFBE7B passing over it every 8 s. */
export function ShimmerText({ children, className, shimmerWidth = 100 }: { children: ReactNode; className?: string; shimmerWidth?: number }) {
  return (
    <span
      style={{ "--shiny-width": `${shimmerWidth}px` } as CSSProperties}
      className={mergeClasses(
        // The text stays half see-through, so the shimmer painted behind it shows.
        "text-foreground/70 animate-text-shimmer bg-clip-text bg-no-repeat [background-position:0_0] [background-size:var(--shiny-width)_100%]",
        "[background-image:linear-gradient(90deg,transparent,#A07CFE,#FE8FB5,#FFBE7B,transparent)]",
        className,
      )}
    >
      {children}
    </span>
  );
}

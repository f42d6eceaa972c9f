import type { CSSProperties, ReactNode } from "react";
import { mergeClasses } from "@/lib/mergeClasses";

/** Text in a gradient from #ffaa40 to #9c40ff and back, moving one cycle in 8 s at speed 1. */
export function GradientText({ children, className, speed = 1 }: { children: ReactNode; className?: string; speed?: number }) {
  return (
    <span
      style={{ "--bg-size": `${speed * 300}%` } as CSSProperties}
      className={mergeClasses(
        "inline animate-gradient bg-gradient-to-r from-[#ffaa40] via-[#9c40ff] to-[#ffaa40] bg-[length:var(--bg-size)_100%] bg-clip-text text-transparent",
        className,
      )}
    >
      {children}
    </span>
  );
}

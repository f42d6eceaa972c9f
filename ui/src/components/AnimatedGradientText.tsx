import type { CSSProperties, ReactNode } from "react";
import { mergeClasses } from "@/lib/mergeClasses";

/** Text in a gradient of #ffaa40 to #9c40ff and back that moves through one cycle in 8 s. */
export function AnimatedGradientText({ children, className, speed = 1 }: { children: ReactNode; className?: string; speed?: number }) {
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

import type { ReactNode } from "react";
import { mergeClasses } from "@/lib/mergeClasses";

/** The large heading of the help and placeholder pages, in the violet gradient or the text colour. */
export function PageTitle({ children, violet = false, className }: { children: ReactNode; violet?: boolean; className?: string }) {
  return (
    <h1
      className={mergeClasses(
        "inline text-[2.3rem] font-semibold leading-9 tracking-tight lg:text-[3rem]",
        violet && "bg-gradient-to-b from-[#FF1CF7] to-[#b249f8] bg-clip-text text-transparent",
        className,
      )}
    >
      {children}
    </h1>
  );
}

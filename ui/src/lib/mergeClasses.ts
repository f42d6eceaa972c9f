import { clsx, type ClassValue } from "clsx";
import { twMerge } from "tailwind-merge";

/** One class text: falsy entries dropped, and of two utilities for one property the later wins. */
export function mergeClasses(...inputs: ClassValue[]): string {
  return twMerge(clsx(inputs));
}

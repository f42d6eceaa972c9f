import { useEffect, useState } from "react";
import { openTimeText } from "@/lib/time";

/** Writes the opening text into every badge of the document that carries `data-opentime`. */
export function writeOpenTimeBadges(doc: Document = document): number {
  const badges = doc.querySelectorAll<HTMLElement>("[data-opentime]");
  for (const badge of badges) {
    const text = openTimeText(Number(badge.getAttribute("data-opentime") ?? "") || 0);
    if (badge.textContent !== text) badge.textContent = text;
  }
  return badges.length;
}

/**
 * Keeps every opening-time badge on screen current, once a second, for as long as the caller
 * lives. Returns whether it has filled at least one badge yet (until then badges stay hidden).
 */
export function useOpenTimeTicker(): boolean {
  const [filled, setFilled] = useState(false);
  useEffect(() => {
    const timer = setInterval(() => {
      if (writeOpenTimeBadges() > 0) setFilled(true);
    }, 1000);
    return () => clearInterval(timer);
  }, []);
  return filled;
}

import { useEffect, useState } from "react";
import { usePageVisible } from "@/lib/pageVisible";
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
 * lives and the window shows the page (shown again, the badges are brought up to date at once).
 * Returns whether it has filled at least one badge yet (until then badges stay hidden).
 */
export function useOpenTimeTicker(): boolean {
  const [filled, setFilled] = useState(false);
  const visible = usePageVisible();
  useEffect(() => {
    if (!visible) return;
    const write = () => {
      if (writeOpenTimeBadges() > 0) setFilled(true);
    };
    if (filled) write();
    const timer = setInterval(write, 1000);
    return () => clearInterval(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only a change of visibility restarts the ticker
  }, [visible]);
  return filled;
}

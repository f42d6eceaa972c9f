import { useSyncExternalStore } from "react";

// The shell marks the root while the window shows none of the page (covered by other windows or
// unmapped by another program), which the document's own visibility does not tell.
const windowShownEvent = "windowshownchange";

function subscribe(changed: () => void): () => void {
  document.addEventListener("visibilitychange", changed);
  document.addEventListener(windowShownEvent, changed);
  return () => {
    document.removeEventListener("visibilitychange", changed);
    document.removeEventListener(windowShownEvent, changed);
  };
}

/** Whether the window shows the page now. */
export function pageVisibleNow(): boolean {
  return document.visibilityState !== "hidden" && !document.documentElement.hasAttribute("data-window-hidden");
}

/** Whether the window shows the page: false while it is minimised, hidden or wholly covered, when loops that only paint should rest. */
export function usePageVisible(): boolean {
  return useSyncExternalStore(subscribe, pageVisibleNow);
}

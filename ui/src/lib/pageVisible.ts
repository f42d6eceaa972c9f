import { useSyncExternalStore } from "react";

function subscribe(changed: () => void): () => void {
  document.addEventListener("visibilitychange", changed);
  return () => document.removeEventListener("visibilitychange", changed);
}

const visibleNow = () => document.visibilityState !== "hidden";

/** Whether the window shows the page: false while it is minimised or hidden, when loops that only paint should rest. */
export function usePageVisible(): boolean {
  return useSyncExternalStore(subscribe, visibleNow);
}

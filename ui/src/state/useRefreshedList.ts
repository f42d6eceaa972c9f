import { useEffect, useState } from "react";
import { failureText, type CallResult } from "@/api";
import { toast } from "@/lib/toast";
import { readList } from "@/lib/types";
import { useRefresh } from "./refresh";

/**
 * A list a page loads when it mounts and again at every page refresh: a refused answer shows the
 * service's msg, a failure while handling it the caller's text. Loading lasts until the answer
 * for the current refresh has been handled. `prepare` reads one element of the answer's list (an
 * element it gives nothing for is left out; an answer that is no list is a failure); `load` and
 * `prepare` must be stable functions.
 */
export function useRefreshedList<T>(load: () => Promise<CallResult<unknown>>, prepare: (item: unknown) => T | null, failure: string) {
  const { pageRefreshKey } = useRefresh();
  const [items, setItems] = useState<T[]>([]);
  const [loadedFor, setLoadedFor] = useState<number | null>(null);

  useEffect(() => {
    let current = true;
    (async () => {
      try {
        const result = await load();
        if (!current) return;
        if (result.code !== 0) toast.error(failureText(result));
        else if (!Array.isArray(result.data)) throw new TypeError("the answer holds no list");
        else setItems(readList(result.data, prepare));
      } catch {
        toast.error(failure);
      } finally {
        if (current) setLoadedFor(pageRefreshKey);
      }
    })();
    return () => {
      current = false;
    };
  }, [pageRefreshKey, load, prepare, failure]);

  return { items, loading: loadedFor !== pageRefreshKey };
}

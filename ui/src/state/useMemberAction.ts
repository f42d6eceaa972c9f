import { useCallback, useState } from "react";
import type { CallResult } from "@/api";
import { useRefresh } from "./refresh";
import { tellResult } from "./serviceCall";

/**
 * A member action a button starts: busy while it runs, its result told, and the page's content
 * refreshed when the service took it; `run` gives whether it did. `action` must be a stable
 * function.
 */
export function useMemberAction<A extends unknown[]>(action: (...args: A) => Promise<CallResult>) {
  const { refreshContent } = useRefresh();
  const [busy, setBusy] = useState(false);
  const run = useCallback(
    async (...args: A) => {
      setBusy(true);
      const taken = tellResult(await action(...args));
      setBusy(false);
      if (taken) refreshContent();
      return taken;
    },
    [action, refreshContent],
  );
  return { busy, run };
}

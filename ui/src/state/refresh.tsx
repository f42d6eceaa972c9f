import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from "react";

interface RefreshState {
  contentRefreshKey: number;
  pageRefreshKey: number;
  refreshContent: () => void;
}

const RefreshContext = createContext<RefreshState | null>(null);

/** Holds the two counters with which pages and dialogs ask the visible page to rebuild and reload. */
export function RefreshProvider({ children }: { children: ReactNode }) {
  const [keys, setKeys] = useState({ contentRefreshKey: 0, pageRefreshKey: 0 });
  const refreshContent = useCallback(() => setKeys((k) => ({ contentRefreshKey: k.contentRefreshKey + 1, pageRefreshKey: k.pageRefreshKey + 1 })), []);
  const value = useMemo(() => ({ ...keys, refreshContent }), [keys, refreshContent]);
  return <RefreshContext.Provider value={value}>{children}</RefreshContext.Provider>;
}

export function useRefresh(): RefreshState {
  const value = useContext(RefreshContext);
  if (!value) throw new Error("useRefresh 必须在 RefreshProvider 中使用");
  return value;
}

import type { ReactNode } from "react";
import { useRefresh } from "@/state/refresh";

/** The frame of every page: the page's content area, rebuilt on every content refresh. */
export function PageLayout({ children }: { children?: ReactNode }) {
  const { contentRefreshKey } = useRefresh();
  return (
    <div className="flex h-screen flex-col">
      <div className="no-drag flex-1 overflow-auto">
        <main key={contentRefreshKey} className="no-drag p-3">
          {children}
        </main>
      </div>
    </div>
  );
}

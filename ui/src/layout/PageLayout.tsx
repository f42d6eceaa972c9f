import type { ReactNode } from "react";
import { ScrollShadow } from "@heroui/react";
import { useRefresh } from "@/state/refresh";
import { TitleBar } from "./TitleBar";

/** The frame of every page: the title bar over the scrolling content, rebuilt on every content refresh. */
export function PageLayout({ children }: { children?: ReactNode }) {
  const { contentRefreshKey } = useRefresh();
  return (
    <div className="flex h-screen flex-col">
      <TitleBar />
      <ScrollShadow size={20} className="no-drag flex-1">
        <main key={contentRefreshKey} className="no-drag p-3">
          {children}
        </main>
      </ScrollShadow>
    </div>
  );
}

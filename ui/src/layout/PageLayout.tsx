import type { ReactNode } from "react";
import { useLocation } from "react-router";
import { ScrollShadow } from "@heroui/react";
import { ErrorBoundary } from "@/components/ErrorBoundary";
import { useRefresh } from "@/state/refresh";
import { PlainTitleBar, TitleBar } from "./TitleBar";

/**
 * The frame of every page: the title bar over the scrolling content, rebuilt on every content
 * refresh. Content that fails to draw leaves the bar in use; a bar that fails leaves the window's
 * own buttons.
 */
export function PageLayout({ children }: { children?: ReactNode }) {
  const { contentRefreshKey } = useRefresh();
  const { pathname } = useLocation();
  return (
    <div className="flex h-screen flex-col">
      <ErrorBoundary resetKey={pathname} fallback={() => <PlainTitleBar />}>
        <TitleBar />
      </ErrorBoundary>
      <ScrollShadow size={20} className="no-drag flex-1">
        <main key={contentRefreshKey} className="no-drag p-3">
          <ErrorBoundary resetKey={pathname}>{children}</ErrorBoundary>
        </main>
      </ScrollShadow>
    </div>
  );
}

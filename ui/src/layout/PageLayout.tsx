import { Suspense, type ReactNode } from "react";
import { Outlet, useLocation } from "react-router";
import { ScrollShadow } from "@heroui/react";
import { ErrorBoundary } from "@/components/ErrorBoundary";
import { mergeClasses } from "@/lib/mergeClasses";
import { useRefresh } from "@/state/refresh";
import { PlainTitleBar, TitleBar } from "./TitleBar";

const fade = "pointer-events-none absolute inset-x-0 hidden h-5 from-[hsl(var(--background))] to-transparent";
// Each edge, and the scroll states in which the content goes on past it.
const fades = [
  "top-0 bg-gradient-to-b flat:peer-data-[top-scroll=true]:block flat:peer-data-[top-bottom-scroll=true]:block",
  "bottom-0 bg-gradient-to-t flat:peer-data-[bottom-scroll=true]:block flat:peer-data-[top-bottom-scroll=true]:block",
];

/**
 * The frame of every page: the title bar over the page's content. It stands in the route table
 * around every page, so a page change keeps the bar and builds only the content anew. A bar that
 * fails leaves the window's own buttons.
 */
export function PageFrame() {
  const { pathname } = useLocation();
  return (
    <div className="flex h-screen flex-col">
      <ErrorBoundary resetKey={pathname} fallback={() => <PlainTitleBar />}>
        <TitleBar />
      </ErrorBoundary>
      {/* A page whose chunk is still to come leaves the bar in place. */}
      <Suspense fallback={null}>
        <Outlet />
      </Suspense>
    </div>
  );
}

/**
 * A page's scrolling content below the title bar, rebuilt on every content refresh. Content that
 * fails to draw leaves the bar in use.
 */
export function PageLayout({ children }: { children?: ReactNode }) {
  const { contentRefreshKey } = useRefresh();
  const { pathname } = useLocation();
  return (
    <div className="relative flex min-h-0 flex-1 flex-col">
      <ScrollShadow size={20} className="no-drag peer flex-1 flat:[mask-image:none]!">
        <main key={contentRefreshKey} className="no-drag p-3">
          <ErrorBoundary resetKey={pathname}>{children}</ErrorBoundary>
        </main>
      </ScrollShadow>
      {/* Without compositing, the kit's fading mask over the whole content made each repaint of
          the home page cost two and a half times as much: the fades are painted over it in the
          page's colour instead, where the mask would have faded the content into it. */}
      {fades.map((edge) => (
        <div key={edge} aria-hidden className={mergeClasses(fade, edge)} />
      ))}
    </div>
  );
}

import { lazy, useEffect, useState, type ComponentType, type ReactNode } from "react";
import { matchPath, Route, Routes, useLocation, type Location, type Params } from "react-router";
import { ErrorBoundary, FailureNotice } from "@/components/ErrorBoundary";
import { PageFrame, PageLayout } from "@/layout/PageLayout";
import { HomePage, preload as preloadHome } from "@/pages/HomePage";
import { isLoggedIn } from "@/state/member";
import { RequireLogin } from "./RequireLogin";

// What a page asks the service for first, sent before the page is drawn.
type Preload = (params: Params) => void;
type PageModule = { default: ComponentType; preload?: Preload };

// Every page but the home page comes with its own chunk, so the first paint waits only for home.
// Once the first page has painted, the other chunks are fetched; a page whose chunk is in then
// draws in the same turn as the press that leads to it, instead of one load later.
type Chunk = { fetch: () => Promise<PageModule>; loaded?: PageModule };
const chunks = new Map<ComponentType, Chunk>();

function lazyPage<K extends string>(load: () => Promise<Record<K, ComponentType> & { preload?: Preload }>, name: K) {
  let fetching: Promise<PageModule> | undefined;
  const chunk: Chunk = {
    fetch: () =>
      (fetching ??= load().then(
        // A page with nothing to ask first exports no preload.
        (module) => (chunk.loaded = { default: module[name], preload: "preload" in module ? module.preload : undefined }),
        (error: unknown) => {
          // A chunk that failed to come is asked for again on the next try.
          fetching = undefined;
          throw error;
        },
      )),
  };
  // A thenable that answers at once: React then renders the page without suspending.
  const page: ComponentType = lazy(() =>
    chunk.loaded ? ({ then: (resolve: (module: PageModule) => void) => resolve(chunk.loaded!) } as Promise<PageModule>) : chunk.fetch(),
  );
  chunks.set(page, chunk);
  return page;
}

/** Fetches the chunks of every page; a failed one is left to its page's own load. */
export function prefetchPages(): Promise<unknown> {
  return Promise.allSettled([...chunks.values()].map((chunk) => chunk.fetch()));
}

const HelpPage = lazyPage(() => import("@/pages/HelpPage"), "HelpPage");
const RecentGamesPage = lazyPage(() => import("@/pages/RecentGamesPage"), "RecentGamesPage");
const GameDetailsPage = lazyPage(() => import("@/pages/GameDetailsPage"), "GameDetailsPage");
const MemberCentrePage = lazyPage(() => import("@/pages/MemberCentrePage"), "MemberCentrePage");
const StoredValuePage = lazyPage(() => import("@/pages/StoredValuePage"), "StoredValuePage");
const AccountRechargePage = lazyPage(() => import("@/pages/AccountRechargePage"), "AccountRechargePage");
const BalancePage = lazyPage(() => import("@/pages/BalancePage"), "BalancePage");
const GrowthPage = lazyPage(() => import("@/pages/GrowthPage"), "GrowthPage");
const PlaceholderPage = lazyPage(() => import("@/pages/PlaceholderPage"), "PlaceholderPage");
const CommunicationCentrePage = lazyPage(() => import("@/pages/CommunicationCentrePage"), "CommunicationCentrePage");
const GiftCodePage = lazyPage(() => import("@/pages/GiftCodePage"), "GiftCodePage");
const ExchangeLogPage = lazyPage(() => import("@/pages/ExchangeLogPage"), "ExchangeLogPage");
const TransferRewardPage = lazyPage(() => import("@/pages/TransferRewardPage"), "TransferRewardPage");
const FavouritesPage = lazyPage(() => import("@/pages/FavouritesPage"), "FavouritesPage");
const ToolsPage = lazyPage(() => import("@/pages/ToolsPage"), "ToolsPage");

/** The route table: path, page, and whether the login guard stands in front. */
export const routeTable: { path: string; Page: ComponentType; guarded: boolean; preload?: Preload }[] = [
  { path: "/", Page: HomePage, guarded: false, preload: preloadHome },
  { path: "/help", Page: HelpPage, guarded: false },
  { path: "/game/lately", Page: RecentGamesPage, guarded: false },
  { path: "/game/details/:id", Page: GameDetailsPage, guarded: false },
  { path: "/user", Page: MemberCentrePage, guarded: true },
  { path: "/user/stored", Page: StoredValuePage, guarded: true },
  { path: "/user/member", Page: MemberCentrePage, guarded: true },
  { path: "/user/accountRecharge", Page: AccountRechargePage, guarded: true },
  { path: "/user/balance", Page: BalancePage, guarded: true },
  { path: "/user/growth", Page: GrowthPage, guarded: true },
  { path: "/user/introduce", Page: PlaceholderPage, guarded: true },
  { path: "/user/wish", Page: CommunicationCentrePage, guarded: true },
  { path: "/user/cdKey", Page: GiftCodePage, guarded: true },
  { path: "/user/exchangeLog", Page: ExchangeLogPage, guarded: true },
  { path: "/user/gameRes", Page: TransferRewardPage, guarded: true },
  { path: "/user/collect", Page: FavouritesPage, guarded: true },
  { path: "/user/tools", Page: ToolsPage, guarded: true },
];

/** The route that draws `pathname`, with the parameters it reads from it. */
function matchRoute(pathname: string) {
  for (const route of routeTable) {
    const match = matchPath(route.path, pathname);
    if (match) return { route, params: match.params };
  }
}

// The location whose first requests were last sent (each navigation brings a location of its own).
let preloaded: Location | undefined;

/**
 * Sends a page's first requests as soon as its location is known: they are answered while the page
 * is drawn instead of after it. Once per location; a member page's only for a member, whom the
 * login guard lets in. (The title bar's member request is left to the bar: the member it
 * refreshes is shown already, and its answer would only add work before the page's first frame.)
 */
function preloadOnce(location: Location, route: (typeof routeTable)[number], params: Params) {
  if (preloaded === location) return;
  preloaded = location;
  if (route.guarded && !isLoggedIn()) return;
  (route.preload ?? chunks.get(route.Page)?.loaded?.preload)?.(params);
}

/**
 * The location the routes draw. A change of page is drawn in the turn of the press that leads to
 * it, with the page's effects (its data requests) run before the next frame; a page whose chunk is
 * still to come is drawn once it is in, and the page shown stays until then.
 */
function useDrawableLocation(): Location {
  const location = useLocation();
  const matched = matchRoute(location.pathname);
  if (matched) preloadOnce(location, matched.route, matched.params);
  const chunk = matched && chunks.get(matched.route.Page);
  const fetch = chunk && !chunk.loaded ? chunk.fetch : undefined;
  const [drawn, setDrawn] = useState(location);
  if (!fetch && drawn !== location) setDrawn(location);
  useEffect(() => {
    if (!fetch) return;
    let current = true;
    // A chunk that fails is left to the page's own load, which shows the failure.
    const draw = () => current && setDrawn(location);
    fetch().then(draw, draw);
    return () => {
      current = false;
    };
  }, [fetch, location]);
  return fetch ? drawn : location;
}

/** A page that fails outside its content shows the notice below the title bar. */
function PageBoundary({ children }: { children: ReactNode }) {
  const { pathname } = useLocation();
  return (
    <ErrorBoundary
      resetKey={pathname}
      fallback={(retry) => (
        <PageLayout>
          <FailureNotice onRetry={retry} />
        </PageLayout>
      )}
    >
      {children}
    </ErrorBoundary>
  );
}

export function AppRoutes() {
  const location = useDrawableLocation();
  return (
    <Routes location={location}>
      <Route element={<PageFrame />}>
        {routeTable.map(({ path, Page, guarded }) => (
          <Route
            key={path}
            path={path}
            element={
              <PageBoundary>
                {guarded ? (
                  <RequireLogin>
                    <Page />
                  </RequireLogin>
                ) : (
                  <Page />
                )}
              </PageBoundary>
            }
          />
        ))}
      </Route>
    </Routes>
  );
}

/** The box that holds the routes; once the first page has painted, the other pages are fetched. */
export function AppRoot() {
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => void prefetchPages());
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, []);
  return (
    <div className="app">
      <AppRoutes />
    </div>
  );
}

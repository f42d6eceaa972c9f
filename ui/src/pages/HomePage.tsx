import { useEffect } from "react";
import { GameList } from "@/features/games/GameList";
import { HomeCarousel } from "@/features/games/HomeCarousel";
import { PageLayout } from "@/layout/PageLayout";
import { useRefresh } from "@/state/refresh";
import { loadSiteConfig } from "@/state/siteConfig";
import { WithDialogs } from "./dialogSlots";
import { loadCarousel, loadGames } from "@/features/games/api";

export function preload() {
  loadCarousel.start();
  loadGames.start();
}

export function HomePage() {
  const { pageRefreshKey } = useRefresh();
  useEffect(() => {
    void loadSiteConfig();
  }, [pageRefreshKey]);
  return (
    <PageLayout>
      <WithDialogs>
        <div className="mx-auto flex w-full flex-col gap-6">
          <HomeCarousel />
          <GameList model={1} />
        </div>
      </WithDialogs>
    </PageLayout>
  );
}

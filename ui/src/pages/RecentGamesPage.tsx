import { GameList } from "@/features/games/GameList";
import { PageLayout } from "@/layout/PageLayout";
import { WithDialogs } from "./dialogSlots";
import { loadGames, loadRecentGames } from "@/features/games/api";

export function preload() {
  loadGames.start();
  loadRecentGames.start();
}

export function RecentGamesPage() {
  return (
    <PageLayout>
      <WithDialogs>
        <div className="mx-auto flex w-full flex-col">
          <GameList model={3} />
        </div>
      </WithDialogs>
    </PageLayout>
  );
}

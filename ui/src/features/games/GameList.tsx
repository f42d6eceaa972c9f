import { useCallback, useEffect, useState } from "react";
import { Tab, Tabs } from "@heroui/react";
import { EmptyState } from "@/components/EmptyState";
import { SiteConfig } from "@/state/siteConfig";
import { loadGames, loadRecentGames } from "./api";
import { GameGrid } from "./GameGrid";
import { GameSearchBox } from "./GameSearchBox";
import { gameTabs, listedGames, recentGames, searchGames, tabGames, type GameRecord, type GameTab } from "./gameRecords";

/** The service's games listed on the home page, loaded once when the list mounts. */
function useListedGames() {
  const [full, setFull] = useState<GameRecord[]>([]);
  const [loading, setLoading] = useState(true);
  useEffect(() => {
    let current = true;
    void loadGames().then((result) => {
      if (!current) return;
      try {
        if (result.code === 0 && Array.isArray(result.data)) setFull(listedGames(result.data, SiteConfig.links.BaseUrl));
      } catch {
        // Nothing listed: the empty state stands under every tab.
      }
      setLoading(false);
    });
    return () => {
      current = false;
    };
  }, []);
  return { full, loading };
}

function Shown({ games, loading }: { games: GameRecord[]; loading: boolean }) {
  return games.length > 0 ? <GameGrid games={games} loading={loading} /> : <EmptyState />;
}

/**
 * The game list: models 1 and 2 with the three tabs and the search over the full list; model 3
 * the installed games of the full list, searched among themselves.
 */
export function GameList({ model = 1 }: { model?: 1 | 2 | 3 }) {
  const { full, loading } = useListedGames();
  const [shown, setShown] = useState<GameRecord[]>([]);
  const [tab, setTab] = useState<GameTab>("allGame");
  const [recent, setRecent] = useState<GameRecord[]>([]);

  // Once at mount (while the list is still empty) and again whenever the full list changes.
  useEffect(() => {
    if (model !== 3) return;
    let current = true;
    void loadRecentGames().then((result) => {
      if (!current || result.code !== 0) return;
      const installed = recentGames(full, result.data);
      setRecent(installed);
      setShown(installed);
    });
    return () => {
      current = false;
    };
  }, [model, full]);

  // The search box calls this with its settled text whenever either changes, so a list that
  // arrives is shown through the current search.
  const searched = model === 3 ? recent : full;
  const onSearch = useCallback((text: string) => setShown(searchGames(searched, text)), [searched]);

  if (model === 3) {
    return (
      <div className="flex flex-col">
        <GameSearchBox onSearch={onSearch} />
        <div className="mt-12">
          <Shown games={shown} loading={loading} />
        </div>
      </div>
    );
  }

  return (
    <div className="relative flex flex-col">
      <div className="absolute right-0 top-0 z-10">
        <GameSearchBox onSearch={onSearch} />
      </div>
      <Tabs
        aria-label="game-tabs"
        color="primary"
        size="lg"
        radius={model === 2 ? "full" : "md"}
        selectedKey={tab}
        onSelectionChange={(key) => {
          const next = String(key) as GameTab;
          setTab(next);
          setShown(tabGames(full, next));
        }}
      >
        {gameTabs.map(({ key, title }) => (
          <Tab key={key} title={title}>
            <Shown games={shown} loading={loading} />
          </Tab>
        ))}
      </Tabs>
    </div>
  );
}

import { useEffect, useState } from "react";
import { callBackend, CommandNames } from "@/api";
import { EmptyState } from "@/components/EmptyState";
import { SectionCard } from "@/components/SectionCard";
import { toast } from "@/lib/toast";
import { getToken } from "@/state/member";
import { useRefresh } from "@/state/refresh";
import { SiteConfig } from "@/state/siteConfig";
import { GameGrid } from "./GameGrid";
import type { GameRecord } from "./gameRecords";

/** The member's favourite games, loaded at mount and at every page refresh. */
export function FavouriteGames() {
  const { pageRefreshKey } = useRefresh();
  const [games, setGames] = useState<GameRecord[]>([]);
  // Loading until the answer for the current refresh has been handled.
  const [loadedFor, setLoadedFor] = useState<number | null>(null);
  const loading = loadedFor !== pageRefreshKey;

  useEffect(() => {
    let current = true;
    (async () => {
      try {
        const result = await callBackend<GameRecord[]>(CommandNames.user.getUserFavorites, { token: await getToken() });
        if (!current) return;
        if (result.code === 0) {
          setGames(result.data.map((game) => ({ ...game, thumbnail: SiteConfig.links.BaseUrl + (game.thumbnail ?? "") })));
        } else {
          toast.error(result.msg);
        }
      } catch {
        toast.error("数据获取失败，请稍后再试");
      } finally {
        if (current) setLoadedFor(pageRefreshKey);
      }
    })();
    return () => {
      current = false;
    };
  }, [pageRefreshKey]);

  return (
    <SectionCard title="我收藏的游戏">{games.length > 0 ? <GameGrid games={games} loading={loading} /> : <EmptyState />}</SectionCard>
  );
}

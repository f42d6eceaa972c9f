import { EmptyState } from "@/components/EmptyState";
import { SectionCard } from "@/components/SectionCard";
import { SiteConfig } from "@/state/siteConfig";
import { useRefreshedList } from "@/state/useRefreshedList";
import { loadFavourites } from "./api";
import { GameGrid } from "./GameGrid";
import { readGame, type GameRecord } from "./gameRecords";

const withCover = (value: unknown): GameRecord | null => {
  const game = readGame(value);
  return game && { ...game, thumbnail: SiteConfig.links.BaseUrl + game.thumbnail };
};

/** The member's favourite games, loaded at mount and at every page refresh. */
export function FavouriteGames() {
  const { items: games, loading } = useRefreshedList(loadFavourites, withCover, "数据获取失败，请稍后再试");
  return <SectionCard title="我收藏的游戏">{games.length > 0 ? <GameGrid games={games} loading={loading} /> : <EmptyState />}</SectionCard>;
}

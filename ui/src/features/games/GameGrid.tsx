import { useState } from "react";
import { CardGrid } from "@/components/CardGrid";
import { useDialogSlots, useRearmedOpen } from "@/components/DialogSlots";
import { toast } from "@/lib/toast";
import { hasToken } from "@/state/serviceCall";
import { loadGame } from "./api";
import { GameCard, type GameCardActions } from "./GameCard";
import { GameDrawer, useGameDrawer } from "./GameDrawer";
import { LOGIN_FIRST, requireLogin } from "./loginFirst";
import { useOpenTimeTicker } from "./useOpenTimeTicker";
import { readGame, type GameRecord } from "./gameRecords";

/** A list of games as cards, each action behind the login test, with the dialogs they open. */
export function GameGrid({ games, loading = false, className }: { games: GameRecord[]; loading?: boolean; className?: string }) {
  const { LoginDialog, DownloadDialog, ExchangeDialog } = useDialogSlots();
  const badgesFilled = useOpenTimeTicker();
  const [loginOpen, setLoginOpen] = useState(false);
  const [exchange, setExchange] = useState<{ isOpen: boolean; games: GameRecord[] }>({ isOpen: false, games: [] });
  const { open: openDrawer, drawer } = useGameDrawer();
  const download = useRearmedOpen<GameRecord>({ gamelist_id: 0 });
  const openLogin = () => setLoginOpen(true);

  const actions: GameCardActions = {
    onDetails: (game) => {
      if (requireLogin(openLogin)) openDrawer(Number(game.gamelist_id));
    },
    onStart: (game) => {
      if (requireLogin(openLogin)) download.open(game);
    },
    onExchange: async (game) => {
      if (!requireLogin(openLogin)) return;
      if (!(await hasToken())) {
        toast.error(LOGIN_FIRST);
        openLogin();
        return;
      }
      const result = await loadGame(game.gamelist_id);
      const detail = readGame(result.data);
      if (result.code === 0 && detail) setExchange({ isOpen: true, games: [detail] });
      else toast.error("获取游戏信息失败，请重试");
    },
  };

  return (
    <>
      <CardGrid loading={loading} className={className}>
        {games.map((game) => (
          <GameCard key={String(game.gamelist_id)} game={game} badgesFilled={badgesFilled} actions={actions} />
        ))}
      </CardGrid>
      <LoginDialog isOpen={loginOpen} onOpenChange={setLoginOpen} />
      {ExchangeDialog && (
        <ExchangeDialog
          model={1}
          games={exchange.games}
          isOpen={exchange.isOpen}
          onOpenChange={(isOpen) => setExchange(isOpen ? (current) => ({ ...current, isOpen }) : { isOpen: false, games: [] })}
        />
      )}
      <GameDrawer {...drawer} />
      <DownloadDialog model={1} data={download.subject} isOpen={download.isOpen} onOpenChange={download.onOpenChange} />
    </>
  );
}

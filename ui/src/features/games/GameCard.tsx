import { Button } from "@heroui/react";
import { GooglePlusOutlined, TransactionOutlined } from "@ant-design/icons";
import { CoverCard } from "@/components/CardGrid";
import { mergeClasses } from "@/lib/mergeClasses";
import { pictureUrl } from "@/state/siteConfig";
import { OpenTimeBadge } from "./OpenTimeBadge";
import { cornerTag, type GameRecord } from "./gameRecords";

export interface GameCardActions {
  onDetails: (game: GameRecord) => void;
  onStart: (game: GameRecord) => void;
  onExchange: (game: GameRecord) => void;
}

/** The details icon of the sprite put into the document at start. */
export function ViewIcon() {
  return (
    <svg aria-hidden className="h-[1.125rem] w-[1.125rem]">
      <use href="#icon-view" />
    </svg>
  );
}

/** One game of the grid: its cover, name and description, opening badge, corner tag and actions. */
export function GameCard({ game, badgesFilled, actions }: { game: GameRecord; badgesFilled: boolean; actions: GameCardActions }) {
  const tag = cornerTag(game);
  return (
    <CoverCard
      data-game-card={game.gamelist_id}
      picture={game.thumbnail}
      alt={game.name}
      onPress={() => actions.onDetails(game)}
      footer={
        <div className="flex min-w-0 flex-col">
          <p className="truncate text-white/60">{game.name}</p>
          <p className="truncate text-small text-white/60">{game.yxms}</p>
        </div>
      }
    >
      {game.showtime == 1 && (
        <OpenTimeBadge
          otime={game.otime}
          // A card scrolled into a long grid shows its text at once, not at the next tick.
          writeAtOnce={badgesFilled}
          className={mergeClasses("bottom-[60px] left-[5px] group-hover:translate-y-2 group-hover:opacity-0", badgesFilled ? "opacity-100" : "opacity-0")}
        />
      )}
      {tag && (
        <img
          src={pictureUrl(tag)}
          alt="R tag"
          className="absolute right-0 top-0 transition-all duration-300 group-hover:-translate-y-2 group-hover:translate-x-2 group-hover:opacity-0"
        />
      )}
      {/* A press on the bar beside its buttons is the card's own: it shows the details. */}
      <div className="absolute inset-x-1 bottom-16 flex translate-y-full items-center justify-around rounded-lg border border-white/20 bg-black/50 py-1.5 opacity-0 transition-all duration-500 group-hover:translate-y-0 group-hover:opacity-100">
        <Button size="sm" color="danger" radius="full" startContent={<TransactionOutlined />} onPress={() => actions.onExchange(game)}>
          兑换充值
        </Button>
        <Button size="sm" radius="full" startContent={<ViewIcon />} onPress={() => actions.onDetails(game)}>
          详情介绍
        </Button>
        <Button size="sm" color="warning" startContent={<GooglePlusOutlined />} onPress={() => actions.onStart(game)}>
          启动游戏
        </Button>
      </div>
    </CoverCard>
  );
}

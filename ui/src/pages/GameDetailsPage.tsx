import type { Params } from "react-router";
import { loadGame } from "@/features/games/api";
import { GameDetails, useGameDetails } from "@/features/games/GameDetails";
import { PageLayout } from "@/layout/PageLayout";
import { WithDialogs } from "./dialogSlots";

// As the page asks: through a number and back.
export const preload = ({ id }: Params) => loadGame.start(Number(id));

export function GameDetailsPage() {
  // Held outside the content: a content refresh shows the record again without a request.
  const details = useGameDetails();
  return (
    <PageLayout>
      <WithDialogs>
        <GameDetails {...details} />
      </WithDialogs>
    </PageLayout>
  );
}

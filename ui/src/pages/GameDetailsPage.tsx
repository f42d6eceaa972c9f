import { GameDetails, useGameDetails } from "@/features/games/GameDetails";
import { PageLayout } from "@/layout/PageLayout";
import { WithDialogs } from "./dialogSlots";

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

import { FavouriteGames } from "@/features/games/FavouriteGames";
import { PageLayout } from "@/layout/PageLayout";
import { WithDialogs } from "./dialogSlots";

export function FavouritesPage() {
  return (
    <PageLayout>
      <WithDialogs>
        <FavouriteGames />
      </WithDialogs>
    </PageLayout>
  );
}

import { FavouriteGames } from "@/features/games/FavouriteGames";
import { PageLayout } from "@/layout/PageLayout";
import { WithDialogs } from "./dialogSlots";
import { loadFavourites } from "@/features/games/api";

export const preload = () => loadFavourites.start();

export function FavouritesPage() {
  return (
    <PageLayout>
      <WithDialogs>
        <FavouriteGames />
      </WithDialogs>
    </PageLayout>
  );
}

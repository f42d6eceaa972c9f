import { PageLayout } from "@/layout/PageLayout";

export function FavouritesPage() {
  return <PageLayout />;
}

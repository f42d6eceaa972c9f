import { PageLayout } from "@/layout/PageLayout";

export function RecentGamesPage() {
  return <PageLayout />;
}

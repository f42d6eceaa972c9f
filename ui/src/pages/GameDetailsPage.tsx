import { PageLayout } from "@/layout/PageLayout";

export function GameDetailsPage() {
  return <PageLayout />;
}

import { PageLayout } from "@/layout/PageLayout";

export function HomePage() {
  return <PageLayout />;
}

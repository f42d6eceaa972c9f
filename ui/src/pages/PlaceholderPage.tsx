import { PageLayout } from "@/layout/PageLayout";

export function PlaceholderPage() {
  return <PageLayout />;
}

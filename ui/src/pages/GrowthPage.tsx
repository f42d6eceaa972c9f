import { PageLayout } from "@/layout/PageLayout";

export function GrowthPage() {
  return <PageLayout />;
}

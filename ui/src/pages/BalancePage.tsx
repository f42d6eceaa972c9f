import { PageLayout } from "@/layout/PageLayout";

export function BalancePage() {
  return <PageLayout />;
}

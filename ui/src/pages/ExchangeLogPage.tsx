import { PageLayout } from "@/layout/PageLayout";

export function ExchangeLogPage() {
  return <PageLayout />;
}

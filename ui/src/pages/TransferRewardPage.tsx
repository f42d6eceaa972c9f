import { PageLayout } from "@/layout/PageLayout";

export function TransferRewardPage() {
  return <PageLayout />;
}

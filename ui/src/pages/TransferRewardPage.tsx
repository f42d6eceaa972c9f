import { RecordPage } from "@/features/records/RecordPage";
import { PageLayout } from "@/layout/PageLayout";

export function TransferRewardPage() {
  return (
    <PageLayout>
      <RecordPage kind="gameRes" />
    </PageLayout>
  );
}

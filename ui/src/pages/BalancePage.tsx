import { RecordPage } from "@/features/records/RecordPage";
import { PageLayout } from "@/layout/PageLayout";

export function BalancePage() {
  return (
    <PageLayout>
      <RecordPage kind="balance" />
    </PageLayout>
  );
}

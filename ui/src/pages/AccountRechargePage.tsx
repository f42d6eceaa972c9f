import { RecordPage } from "@/features/records/RecordPage";
import { PageLayout } from "@/layout/PageLayout";

export function AccountRechargePage() {
  return (
    <PageLayout>
      <RecordPage kind="accountRecharge" />
    </PageLayout>
  );
}

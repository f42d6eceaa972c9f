import { loadRecords } from "@/features/records/api";
import { RecordPage } from "@/features/records/RecordPage";
import { PageLayout } from "@/layout/PageLayout";

const kind = "accountRecharge";

export const preload = () => loadRecords.start(kind);

export function AccountRechargePage() {
  return (
    <PageLayout>
      <RecordPage kind={kind} />
    </PageLayout>
  );
}

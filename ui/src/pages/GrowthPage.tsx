import { loadRecords } from "@/features/records/api";
import { RecordPage } from "@/features/records/RecordPage";
import { PageLayout } from "@/layout/PageLayout";

const kind = "growth";

export const preload = () => loadRecords.start(kind);

export function GrowthPage() {
  return (
    <PageLayout>
      <RecordPage kind={kind} />
    </PageLayout>
  );
}

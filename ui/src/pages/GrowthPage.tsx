import { RecordPage } from "@/features/records/RecordPage";
import { PageLayout } from "@/layout/PageLayout";

export function GrowthPage() {
  return (
    <PageLayout>
      <RecordPage kind="growth" />
    </PageLayout>
  );
}

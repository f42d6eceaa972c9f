import { RecordPage } from "@/features/records/RecordPage";
import { PageLayout } from "@/layout/PageLayout";

export function ExchangeLogPage() {
  return (
    <PageLayout>
      <RecordPage kind="gameRecharge" />
    </PageLayout>
  );
}

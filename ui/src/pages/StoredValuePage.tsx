import { StoredValue } from "@/features/payment/StoredValue";
import { PageLayout } from "@/layout/PageLayout";

export function StoredValuePage() {
  return (
    <PageLayout>
      <StoredValue />
    </PageLayout>
  );
}

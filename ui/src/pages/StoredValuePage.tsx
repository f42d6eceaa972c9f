import { StoredValue } from "@/features/payment/StoredValue";
import { PageLayout } from "@/layout/PageLayout";
import { loadTiers } from "@/features/payment/api";

export const preload = () => loadTiers.start();

export function StoredValuePage() {
  return (
    <PageLayout>
      <StoredValue />
    </PageLayout>
  );
}

import { PageLayout } from "@/layout/PageLayout";

export function StoredValuePage() {
  return <PageLayout />;
}

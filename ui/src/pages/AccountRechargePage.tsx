import { PageLayout } from "@/layout/PageLayout";

export function AccountRechargePage() {
  return <PageLayout />;
}

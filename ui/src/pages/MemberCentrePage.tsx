import { PageLayout } from "@/layout/PageLayout";

export function MemberCentrePage() {
  return <PageLayout />;
}

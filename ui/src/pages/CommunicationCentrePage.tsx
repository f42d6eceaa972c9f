import { PageLayout } from "@/layout/PageLayout";

export function CommunicationCentrePage() {
  return <PageLayout />;
}

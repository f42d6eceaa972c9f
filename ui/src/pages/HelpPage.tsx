import { PageLayout } from "@/layout/PageLayout";

export function HelpPage() {
  return <PageLayout />;
}

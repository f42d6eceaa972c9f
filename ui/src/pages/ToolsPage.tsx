import { PageLayout } from "@/layout/PageLayout";

export function ToolsPage() {
  return <PageLayout />;
}

import { ToolsList } from "@/features/tools/ToolsList";
import { PageLayout } from "@/layout/PageLayout";
import { WithDialogs } from "./dialogSlots";
import { loadTools } from "@/features/tools/api";

export const preload = () => loadTools.start();

export function ToolsPage() {
  return (
    <PageLayout>
      <WithDialogs>
        <ToolsList />
      </WithDialogs>
    </PageLayout>
  );
}

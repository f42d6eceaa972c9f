import { ToolsList } from "@/features/tools/ToolsList";
import { PageLayout } from "@/layout/PageLayout";
import { WithDialogs } from "./dialogSlots";

export function ToolsPage() {
  return (
    <PageLayout>
      <WithDialogs>
        <ToolsList />
      </WithDialogs>
    </PageLayout>
  );
}

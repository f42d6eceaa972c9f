import { HelpContent } from "@/features/forms/HelpContent";
import { PageLayout } from "@/layout/PageLayout";

export function HelpPage() {
  return (
    <PageLayout>
      <HelpContent />
    </PageLayout>
  );
}

import { UnderConstruction } from "@/features/forms/UnderConstruction";
import { PageLayout } from "@/layout/PageLayout";

export function PlaceholderPage() {
  return (
    <PageLayout>
      <UnderConstruction />
    </PageLayout>
  );
}

import { GiftCodeForm } from "@/features/forms/GiftCodeForm";
import { PageLayout } from "@/layout/PageLayout";

export function GiftCodePage() {
  return (
    <PageLayout>
      <GiftCodeForm />
    </PageLayout>
  );
}

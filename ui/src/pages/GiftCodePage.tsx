import { PageLayout } from "@/layout/PageLayout";

export function GiftCodePage() {
  return <PageLayout />;
}

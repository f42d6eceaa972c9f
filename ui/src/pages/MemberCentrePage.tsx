import { MemberCentre } from "@/features/member/MemberCentre";
import { PageLayout } from "@/layout/PageLayout";
import { WithDialogs } from "./dialogSlots";

export function MemberCentrePage() {
  return (
    <PageLayout>
      <WithDialogs>
        <MemberCentre />
      </WithDialogs>
    </PageLayout>
  );
}

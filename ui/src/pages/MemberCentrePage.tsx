import { MemberCentre } from "@/features/member/MemberCentre";
import { PageLayout } from "@/layout/PageLayout";
import { WithDialogs } from "./dialogSlots";
import { loadSignInfo } from "@/features/member/api";

export const preload = () => loadSignInfo.start();

export function MemberCentrePage() {
  return (
    <PageLayout>
      <WithDialogs>
        <MemberCentre />
      </WithDialogs>
    </PageLayout>
  );
}

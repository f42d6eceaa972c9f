import { CommunicationCentre } from "@/features/forms/CommunicationCentre";
import { useCommunicationCentre } from "@/features/forms/useCommunicationCentre";
import { PageLayout } from "@/layout/PageLayout";
import { loadUserIp } from "@/features/forms/api";

export const preload = () => loadUserIp.start();

export function CommunicationCentrePage() {
  // Held outside the content: the tab and the emptied forms outlast the rebuild after a submission.
  const centre = useCommunicationCentre();
  return (
    <PageLayout>
      <CommunicationCentre {...centre} />
    </PageLayout>
  );
}

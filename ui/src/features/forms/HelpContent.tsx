import { useState } from "react";
import { Divider } from "@heroui/react";
import { ServiceHtml } from "@/components/ServiceHtml";
import { useRefresh } from "@/state/refresh";
import { SiteConfig } from "@/state/siteConfig";
import { PageTitle } from "./PageTitle";

/**
 * The help text of the site configuration as it stood at mount or at the last page refresh:
 * a configuration that arrives later shows only after the next refresh.
 */
export function HelpContent() {
  const { pageRefreshKey } = useRefresh();
  const [held, setHeld] = useState(() => ({ key: pageRefreshKey, help: SiteConfig.help ?? "" }));
  if (held.key !== pageRefreshKey) setHeld({ key: pageRefreshKey, help: SiteConfig.help ?? "" });
  return (
    <div className="px-4">
      <div className="mx-auto max-w-[56rem]">
        <PageTitle violet>帮助中心</PageTitle>
        <Divider className="my-4" />
        {held.help !== "" && <ServiceHtml html={held.help} className="w-full" />}
      </div>
    </div>
  );
}

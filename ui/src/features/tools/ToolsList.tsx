import { useEffect, useState } from "react";
import { callBackend, CommandNames } from "@/api";
import { EmptyState } from "@/components/EmptyState";
import { SectionCard } from "@/components/SectionCard";
import { toast } from "@/lib/toast";
import { useRefresh } from "@/state/refresh";
import { SiteConfig } from "@/state/siteConfig";
import { ToolGrid } from "./ToolGrid";
import type { ToolRecord } from "./toolRecords";

/** The service's game tools, loaded at mount and at every page refresh. */
export function ToolsList() {
  const { pageRefreshKey } = useRefresh();
  const [tools, setTools] = useState<ToolRecord[]>([]);
  // Loading until the answer for the current refresh has been handled.
  const [loadedFor, setLoadedFor] = useState<number | null>(null);
  const loading = loadedFor !== pageRefreshKey;

  useEffect(() => {
    let current = true;
    (async () => {
      try {
        const result = await callBackend<ToolRecord[]>(CommandNames.app.getGameToolList);
        if (!current) return;
        if (result.code === 0) setTools(result.data.map((tool) => ({ ...tool, img: SiteConfig.links.BaseUrl + (tool.img ?? "") })));
        else toast.error(result.msg);
      } catch {
        toast.error("游戏工具数据获取失败，请稍后再试");
      } finally {
        if (current) setLoadedFor(pageRefreshKey);
      }
    })();
    return () => {
      current = false;
    };
  }, [pageRefreshKey]);

  return <SectionCard title="游戏工具">{tools.length > 0 ? <ToolGrid data={tools} loading={loading} /> : <EmptyState />}</SectionCard>;
}

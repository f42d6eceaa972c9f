import { EmptyState } from "@/components/EmptyState";
import { SectionCard } from "@/components/SectionCard";
import { SiteConfig } from "@/state/siteConfig";
import { useRefreshedList } from "@/state/useRefreshedList";
import { loadTools } from "./api";
import { ToolGrid } from "./ToolGrid";
import { readTool, type ToolRecord } from "./toolRecords";

const withPicture = (value: unknown): ToolRecord | null => {
  const tool = readTool(value);
  return tool && { ...tool, img: SiteConfig.links.BaseUrl + tool.img };
};

/** The service's game tools, loaded at mount and at every page refresh. */
export function ToolsList() {
  const { items: tools, loading } = useRefreshedList(loadTools, withPicture, "游戏工具数据获取失败，请稍后再试");
  return <SectionCard title="游戏工具">{tools.length > 0 ? <ToolGrid data={tools} loading={loading} /> : <EmptyState />}</SectionCard>;
}

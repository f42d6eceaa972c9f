import { useState } from "react";
import { Button } from "@heroui/react";
import { CloudDownloadOutlined } from "@ant-design/icons";
import { CardGrid, CoverCard } from "@/components/CardGrid";
import { useDialogSlots, useRearmedOpen } from "@/components/DialogSlots";
import { useRefresh } from "@/state/refresh";
import { countInstall, viewTool } from "./api";
import { ToolDrawer } from "./ToolDrawer";
import type { ToolRecord } from "./toolRecords";

const NO_TOOL: ToolRecord = { tool_id: 0 };

/** The tools as cards: a press opens the quick view, "安装" downloads and starts the tool. */
export function ToolGrid({ data = [], loading = false, className }: { data?: ToolRecord[]; loading?: boolean; className?: string }) {
  const { DownloadDialog } = useDialogSlots();
  const { refreshContent } = useRefresh();
  const [selected, setSelected] = useState<ToolRecord | null>(null);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const download = useRearmedOpen<ToolRecord>({ tool_id: 0 });

  const install = (tool: ToolRecord) => {
    // Counts the install on the service; the answer is not needed.
    void countInstall(tool.tool_id);
    setSelected(tool);
    download.open(tool);
  };

  return (
    <>
      <CardGrid loading={loading} className={className}>
        {data.map((tool) => (
          <CoverCard
            key={String(tool.tool_id)}
            data-tool-card={tool.tool_id}
            picture={tool.img}
            alt={tool.title}
            onPress={() => {
              // The drawer shows its record once the view is counted: counted from the press on.
              if (tool.tool_id) viewTool.start(tool.tool_id);
              setSelected(tool);
              setDrawerOpen(true);
            }}
            footer={
              <div className="flex w-full items-center justify-between gap-2">
                <p className="truncate text-lg text-white/80">{tool.title}</p>
                <Button size="sm" color="primary" startContent={<CloudDownloadOutlined />} onPress={() => install(tool)}>
                  安装
                </Button>
              </div>
            }
          />
        ))}
      </CardGrid>
      <ToolDrawer
        toolInfo={selected ?? NO_TOOL}
        isOpen={drawerOpen}
        onOpenChange={(open) => {
          setDrawerOpen(open);
          if (!open) {
            setSelected(null);
            refreshContent();
          }
        }}
      />
      <DownloadDialog model={2} data={download.subject} isOpen={download.isOpen} onOpenChange={download.onOpenChange} />
    </>
  );
}

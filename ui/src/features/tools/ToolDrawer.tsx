import { useEffect, useState, type ReactNode } from "react";
import { Button, Drawer, DrawerBody, DrawerContent, DrawerFooter, DrawerHeader, Image } from "@heroui/react";
import { CloudDownloadOutlined, FundViewOutlined } from "@ant-design/icons";
import { useDialogSlots, useRearmedOpen } from "@/components/DialogSlots";
import { EmptyState } from "@/components/EmptyState";
import { boundedDialog } from "@/components/ErrorBoundary";
import { DateBlock, QuickViewClose, QuickViewSkeleton, quickViewFrame } from "@/components/QuickView";
import { ServiceHtml } from "@/components/ServiceHtml";
import { closeSoon } from "@/lib/closeSoon";
import { countInstall, viewTool } from "./api";
import type { ToolRecord } from "./toolRecords";
import { noScrollLock } from "@/lib/overlays";

function Count({ icon, value, label }: { icon: ReactNode; value: unknown; label: string }) {
  return (
    <div className="flex items-center gap-2">
      <span className="flex h-[45px] w-[44px] items-center justify-center rounded-lg border border-default-200 text-xl">{icon}</span>
      <div className="flex flex-col">
        <span className="font-semibold">{String(value ?? "")}</span>
        <span className="text-tiny text-default-500">{label}</span>
      </div>
    </div>
  );
}

/** The quick view of a tool: everything shown comes from the record the grid passed in. */
function ToolDrawerView({ toolInfo, isOpen, onOpenChange }: { toolInfo: ToolRecord; isOpen: boolean; onOpenChange: (open: boolean) => void }) {
  const { DownloadDialog } = useDialogSlots();
  // The tool whose view request has ended; loading while it is not the one shown.
  const [loadedFor, setLoadedFor] = useState<ToolRecord | null>(null);
  const loading = isOpen && loadedFor !== toolInfo;
  const download = useRearmedOpen<ToolRecord>({ tool_id: 0 });

  // Counts the view on the service; the answer is not read.
  useEffect(() => {
    if (!isOpen || !toolInfo.tool_id) return;
    let current = true;
    void viewTool(toolInfo.tool_id).then(() => current && setLoadedFor(toolInfo));
    return () => {
      current = false;
    };
  }, [isOpen, toolInfo]);

  const close = () => closeSoon(onOpenChange);
  const time = Number(toolInfo.time);

  return (
    <>
      <Drawer {...quickViewFrame} {...noScrollLock} isOpen={isOpen} onOpenChange={(open) => !open && close()}>
        <DrawerContent>
          <DrawerHeader>
            <QuickViewClose onClose={close} />
          </DrawerHeader>
          <DrawerBody className="pt-0">
            <Image
              isBlurred
              isZoomed
              isLoading={loading}
              src={toolInfo.img}
              alt={toolInfo.title}
              classNames={{ wrapper: "w-full !max-w-full", img: "h-[240px] w-full object-cover" }}
            />
            {loading ? (
              <QuickViewSkeleton />
            ) : (
              <div className="flex flex-col gap-3">
                <h2 className="text-2xl font-bold">{toolInfo.title}</h2>
                <div className="flex items-center justify-between">
                  {/* A tool without a date shows none rather than 1970. */}
                  {time > 0 ? <DateBlock seconds={time} /> : <span />}
                  <Count icon={<FundViewOutlined />} value={toolInfo.viewcount} label="浏览次数" />
                  <Count icon={<CloudDownloadOutlined />} value={toolInfo.downcount} label="安装次数" />
                </div>
                <h3 className="text-lg font-bold">详情介绍</h3>
                <hr className="border-default-200" />
                {toolInfo.details ? <ServiceHtml html={toolInfo.details} /> : <EmptyState />}
              </div>
            )}
          </DrawerBody>
          {!loading && (
            <DrawerFooter className="justify-start">
              <Button
                color="primary"
                startContent={<CloudDownloadOutlined />}
                onPress={() => {
                  void countInstall(toolInfo.tool_id).then((answer) => console.log(answer));
                  download.open(toolInfo);
                }}
              >
                立即安装
              </Button>
            </DrawerFooter>
          )}
        </DrawerContent>
      </Drawer>
      <DownloadDialog model={2} data={download.subject} isOpen={download.isOpen} onOpenChange={download.onOpenChange} />
    </>
  );
}

export const ToolDrawer = boundedDialog(ToolDrawerView);

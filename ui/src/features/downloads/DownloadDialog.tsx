import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { Modal, ModalContent } from "@heroui/react";
import type { MotionProps } from "framer-motion";
import { Channel, exceptionText, failureText, nativeFailureText } from "@/api";
import { closeSoon } from "@/lib/closeSoon";
import { toast } from "@/lib/toast";
import { modalMotion } from "@/lib/motion";
import downBg from "@/assets/pictures/down-bg.svg";
import barFrame from "@/assets/pictures/startProgressBar3.svg";
import barFill from "@/assets/pictures/startProgressBar.svg";
import { DialogBody } from "@/components/DialogBody";
import { startDownload, startProgram } from "./api";
import { downloadTarget, progressLabel, type DownloadModel, type DownloadRecord } from "./downloadTarget";
import { noScrollLock } from "@/lib/overlays";

export interface DownloadDialogProps {
  model: DownloadModel;
  data: DownloadRecord;
  isOpen: boolean;
  onOpenChange: (open: boolean) => void;
}

type DownloadEvent =
  | { event: "downloadStarted"; data: { contentLengthMb: number } }
  | { event: "downloadProgress"; data: { downloadedMb: number; totalMb: number } }
  | { event: "downloadFinished"; data: { savePath: string } }
  | { event: "error"; data: { message: string } }
  | { event: string; data: Record<string, unknown> };

// Files being fetched right now, by kind and name: a second start of one of them before its
// first has ended is ignored (the native side would make it wait for the first anyway).
const inFlight = new Set<string>();

const FAILED = "加载错误,错误信息:";

/** How long a shown download may go without bytes before its label says that it waits. */
export const STALL_MS = 5000;

/**
 * Fetches a game or a tool into the game directory when the host turns isOpen on, shows the
 * progress while bytes arrive, and starts the program once the file is complete.
 */
export function DownloadDialog({ model, data, isOpen, onOpenChange }: DownloadDialogProps) {
  const [shown, setShown] = useState(false);
  const [totalMb, setTotalMb] = useState(0);
  const [progress, setProgress] = useState({ percent: 0, downloaded: 0 });
  const [waiting, setWaiting] = useState(false);
  const stallTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(stallTimer.current), []);
  const host = useRef(onOpenChange);
  useLayoutEffect(() => {
    host.current = onOpenChange;
  });
  const wasOpen = useRef(false);

  useEffect(() => {
    const turnedOn = isOpen && !wasOpen.current;
    wasOpen.current = isOpen;
    if (!turnedOn) return;

    const target = downloadTarget(model, data);
    if (!target) return;
    const tellHost = () => closeSoon((open) => host.current(open));
    if ("error" in target) {
      toast.error(FAILED + target.error);
      tellHost();
      return;
    }
    const key = `${model}/${target.file}`;
    if (inFlight.has(key)) return;
    inFlight.add(key);

    // Every start and every piece of bytes begins the wait for the next anew.
    const bytesCame = () => {
      clearTimeout(stallTimer.current);
      setWaiting(false);
      stallTimer.current = setTimeout(() => setWaiting(true), STALL_MS);
    };
    const closeAndReset = () => {
      inFlight.delete(key);
      channel.close();
      clearTimeout(stallTimer.current);
      setWaiting(false);
      setShown(false);
      setTotalMb(0);
      setProgress({ percent: 0, downloaded: 0 });
      tellHost();
    };
    const startFile = async (path: string) => {
      const result = await startProgram(path);
      if (result.code === 0) toast.success(result.msg, 1000);
      else toast.error(failureText(result));
      tellHost();
    };
    const channel = new Channel<DownloadEvent>((message: DownloadEvent) => {
      const fields = message.data as Record<string, unknown>;
      switch (message.event) {
        case "downloadStarted":
          setShown(true);
          setTotalMb(Number(fields.contentLengthMb) || 0);
          bytesCame();
          break;
        case "downloadProgress": {
          const total = Number(fields.totalMb) || 0;
          const downloaded = Number(fields.downloadedMb) || 0;
          setProgress({ percent: total > 0 ? Math.min(100, (downloaded / total) * 100) : 0, downloaded });
          bytesCame();
          break;
        }
        case "downloadFinished":
          closeAndReset();
          void startFile(String(fields.savePath));
          toast.success("数据加载完成,正在启动中,请稍等.", 2500);
          break;
        case "error":
          closeAndReset();
          toast.error(FAILED + nativeFailureText(String(fields.message)));
          break;
      }
    });
    startDownload(target, model, channel).catch((reason: unknown) => {
      // Refused by the bridge: no event will come.
      closeAndReset();
      toast.error(FAILED + exceptionText(reason, "bridge"));
    });
  }, [isOpen, model, data]);

  return (
    <Modal
      {...noScrollLock}
      isOpen={shown}
      placement="center"
      hideCloseButton
      isDismissable={false}
      isKeyboardDismissDisabled
      backdrop="blur"
      motionProps={modalMotion as MotionProps}
      classNames={{
        backdrop: "bg-black/50 flat:bg-black/65",
        // As high as its background picture, which shows whole.
        base: "h-[596px] w-[600px] max-w-[600px] border border-[#292f46] shadow-none",
      }}
    >
      <ModalContent
        style={{
          backgroundImage: `url(${downBg})`,
          backgroundPosition: "left top",
          backgroundRepeat: "no-repeat",
          backgroundSize: "auto",
          boxShadow: "0 6px 16px #0003,0 3px 6px -4px #0000001f,0 9px 28px 8px #0000000d",
        }}
      >
        {/* The 578 px bar centred in the 598 px inside the border. */}
        <DialogBody className="px-[10px] pb-8">
          <DownloadProgress totalMb={totalMb} percent={progress.percent} downloadedMb={progress.downloaded} waiting={waiting} />
        </DialogBody>
      </ModalContent>
    </Modal>
  );
}

function DownloadProgress({ totalMb, percent, downloadedMb, waiting }: { totalMb: number; percent: number; downloadedMb: number; waiting: boolean }) {
  const sized = totalMb > 0;
  return (
    <>
      <div className="relative mt-[180px] h-10">
        <img src={barFrame} alt="" width={578} height={32} className="absolute left-0 top-0 h-[32px] w-[578px] max-w-none" />
        <div
          role="progressbar"
          aria-label="下载进度"
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={sized ? Math.round(percent) : undefined}
          className="absolute left-[47px] top-[11px] h-[13px] w-[457px] overflow-hidden"
        >
          {sized ? (
            <div data-testid="download-fill" className="h-full overflow-hidden" style={{ width: `${percent}%` }}>
              <img src={barFill} alt="" className="h-[13px] w-[457px] max-w-none" />
            </div>
          ) : (
            // No size announced: a segment that keeps moving instead of a share (by transform, in
            // the style sheet, so that no script runs for its frames).
            <div data-testid="download-fill" className="animate-download-sweep h-full w-1/4 overflow-hidden">
              <img src={barFill} alt="" className="h-[13px] w-[457px] max-w-none" />
            </div>
          )}
        </div>
      </div>
      <p className="mt-[15px] text-center text-[20px] font-bold text-[#E9E6E1]" style={{ textShadow: "2px 3px 5px #000000" }}>
        {progressLabel(totalMb, downloadedMb, waiting)}
      </p>
    </>
  );
}

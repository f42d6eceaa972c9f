import { Button, Skeleton, Tooltip } from "@heroui/react";
import { ChevronsRight } from "lucide-react";
import dayjs from "dayjs";
import type { MotionProps } from "framer-motion";
import { drawerMotion } from "@/lib/motion";

/** The frame both quick views share: a drawer from the right edge, below the title bar. */
export const quickViewFrame = {
  size: "xl" as const,
  placement: "right" as const,
  motionProps: drawerMotion as MotionProps,
  hideCloseButton: true,
  classNames: { base: "top-[65px] h-[calc(100vh-80px)] rounded-l-xl", header: "sticky top-0 z-10 bg-background/60 backdrop-blur-md flat:bg-background/90" },
};

export function QuickViewClose({ onClose }: { onClose: () => void }) {
  return (
    <Tooltip content="关闭">
      <Button isIconOnly size="sm" variant="light" aria-label="关闭" onPress={onClose}>
        <ChevronsRight size={20} />
      </Button>
    </Tooltip>
  );
}

/** A calendar leaf (month over day) and beside it the date and the time, in local time. */
export function DateBlock({ seconds }: { seconds: number }) {
  const at = dayjs.unix(seconds);
  return (
    <div className="flex items-center gap-3">
      <div className="w-11 overflow-hidden rounded-lg border border-default-200 text-center">
        <div className="bg-default-200 text-tiny">{at.format("M月")}</div>
        <div className="text-lg font-bold">{at.format("DD")}</div>
      </div>
      <div className="flex flex-col">
        <span className="font-semibold">{at.format("M月DD号")}</span>
        <span className="text-small text-default-500">{at.format("HH:mm:ss")}</span>
      </div>
    </div>
  );
}

/** The grey bars of a quick view while its record loads. */
export function QuickViewSkeleton() {
  return (
    <div className="flex flex-col gap-3">
      <Skeleton className="h-10 w-full rounded-lg" />
      {Array.from({ length: 8 }, (_, n) => (
        <Skeleton key={n} className="h-5 w-2/5 rounded-lg" />
      ))}
    </div>
  );
}

import { Skeleton } from "@heroui/react";

const heights = ["h-10", "h-5", "h-5", "h-5", "h-5", "h-8", "h-3", "h-2", "h-2"];

/** What a form shows while its tiers load. */
export function PlaceholderBars() {
  return (
    <div className="flex flex-col gap-3" data-testid="tiers-loading">
      {heights.map((height, index) => (
        <Skeleton key={index} className={`${height} w-4/5 rounded-lg`} />
      ))}
    </div>
  );
}

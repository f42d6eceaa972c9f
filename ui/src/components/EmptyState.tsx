import emptyTray from "@/assets/pictures/empty-state.svg";

/** An empty tray with a speech bubble above "暂无数据", centred in its container. */
export function EmptyState() {
  return (
    <div className="flex h-full w-full flex-col items-center justify-center">
      <img src={emptyTray} alt="" width={135} height={152} draggable={false} />
      <p className="mt-2 text-small text-default-400">暂无数据</p>
    </div>
  );
}

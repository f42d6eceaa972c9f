// What a download fetches and the name it is saved under, from the record of a game or a tool.

export type DownloadModel = 1 | 2;

/** The part of a record the download reads: a game's client address, or a tool's. */
export interface DownloadRecord {
  downs?: unknown;
  down?: unknown;
  [field: string]: unknown;
}

type DownloadTarget = { url: string; file: string } | { error: string };

export function downloadTarget(model: number, record: DownloadRecord | null | undefined): DownloadTarget | null {
  const address = model === 1 ? record?.downs : model === 2 ? record?.down : undefined;
  if (model !== 1 && model !== 2) return null;
  if (typeof address !== "string" || address.trim() === "") return { error: "没有可用的下载地址" };
  const last = address.slice(address.lastIndexOf("/") + 1);
  if (last === "") return { error: "下载地址没有文件名: " + address };
  try {
    return { url: address, file: decodeURIComponent(last) };
  } catch {
    // Never half-decoded: a name the native side would save under a garbled folder.
    return { error: "下载地址的文件名编码无效: " + last };
  }
}

/** Sizes in MB as the label writes them: plain decimals with at most two places. */
function megabytes(value: number): number {
  return Math.max(0, Math.round(value * 100) / 100);
}

/**
 * The label under the bar: what is still to come, or, with no size announced, what has come; a
 * download whose bytes have stopped coming for a while says that it waits for them.
 */
export function progressLabel(totalMb: number, downloadedMb: number, waiting = false): string {
  const doing = waiting ? "正在等待数据" : "正在加载数据";
  if (totalMb > 0) return `${doing}，剩余 ${megabytes(totalMb - downloadedMb)} MB/${megabytes(totalMb)} MB`;
  return `${doing}，已加载 ${megabytes(downloadedMb)} MB`;
}

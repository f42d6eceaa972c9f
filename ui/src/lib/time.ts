import dayjs from "dayjs";

const pad = (n: number) => (n < 10 ? "0" + n : String(n));

/** Unix seconds (a numeric text too) in local time as "YYYY-MM-DD HH:mm:ss"; "" for none or 0. */
export function formatTime(seconds: number | string | null | undefined): string {
  const value = Number(seconds);
  if (!seconds || !Number.isFinite(value) || value === 0) return "";
  return dayjs.unix(value).format("YYYY-MM-DD HH:mm:ss");
}

/** The opening text of a game's first server: opened, a countdown, or the opening date. */
export function openTimeText(seconds: number | string): string {
  const value = Number(seconds);
  if (!(value > 0)) return "已开服";
  const now = Math.floor(Date.now() / 1000);
  if (value <= now) return dayjs.unix(value).format("MM月DD日HH时mm分首区开放.");
  const d = Math.floor(value - now);
  const days = pad(Math.floor(d / 86400));
  const hours = pad(Math.floor(d / 3600) % 24);
  const minutes = pad(Math.floor(d / 60) % 60);
  const secs = pad(d % 60);
  let text = "距离开服还有";
  if (days !== "00") text += days + "天";
  if (hours !== "00") text += hours + "时";
  if (minutes !== "00") text += minutes + "分";
  return text + secs + "秒.";
}

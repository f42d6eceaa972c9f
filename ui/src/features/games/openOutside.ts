import { exceptionText } from "@/api";
import { toast } from "@/lib/toast";
import { openInBrowser } from "./api";

/** Opens a game's guide or site with the desktop's browser; only web addresses are opened. */
export function openOutside(address: unknown) {
  let url: URL | null;
  try {
    url = typeof address === "string" ? new URL(address) : null;
  } catch {
    url = null;
  }
  if (!url || (url.protocol !== "http:" && url.protocol !== "https:")) {
    toast.error("链接地址无效，无法打开");
    return;
  }
  openInBrowser(url.href).catch((reason: unknown) => toast.error(exceptionText(reason, "linkHandler")));
}

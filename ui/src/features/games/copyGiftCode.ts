import { toast } from "@/lib/toast";

/** Puts a game's gift code on the system clipboard, with the toasts of either outcome. */
export async function copyGiftCode(code: string | undefined) {
  if (!code) {
    toast.info("暂无礼包码");
    return;
  }
  try {
    await navigator.clipboard.writeText(code);
    toast.success("礼包码已复制到剪贴板");
  } catch {
    toast.error("复制失败，请重试");
  }
}

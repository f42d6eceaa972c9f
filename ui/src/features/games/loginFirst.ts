import { toast } from "@/lib/toast";
import { isLoggedIn } from "@/state/member";

export const LOGIN_FIRST = "您还没有登录,请先登录账号";

/** True when a member is logged in; otherwise tells so and asks the host to open the QR login. */
export function requireLogin(openLogin: () => void): boolean {
  if (isLoggedIn()) return true;
  toast.error(LOGIN_FIRST);
  openLogin();
  return false;
}

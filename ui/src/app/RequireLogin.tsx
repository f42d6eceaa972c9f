import { useEffect, useRef, type ReactNode } from "react";
import { Navigate } from "react-router";
import { toast } from "@/lib/toast";
import { isLoggedIn } from "@/state/member";

// Once per entry, also where strict mode runs the effect twice.
function LoginRequiredToast() {
  const shown = useRef(false);
  useEffect(() => {
    if (shown.current) return;
    shown.current = true;
    toast.error("您还没有登录,请先完成登录后前往.");
  }, []);
  return null;
}

/** Shows the member pages only to a logged-in member; anyone else goes to "/". */
export function RequireLogin({ children }: { children: ReactNode }) {
  // Read at this render on purpose: a later login or logout counts from the next render.
  if (isLoggedIn()) return children;
  return (
    <>
      <LoginRequiredToast />
      <Navigate to="/" />
    </>
  );
}

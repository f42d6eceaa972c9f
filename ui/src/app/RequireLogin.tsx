import { Fragment, useEffect, useRef, type ReactNode } from "react";
import { Navigate } from "react-router";
import { toast } from "@/lib/toast";
import { useMemberId } from "@/state/member";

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

/**
 * Shows the member pages only to a logged-in member; anyone else goes to "/", also a member who
 * logs out while on one. The pages are built afresh for each member, so that nothing of one
 * member's page (its forms, its loaded entries) acts for the next.
 */
export function RequireLogin({ children }: { children: ReactNode }) {
  const memberId = useMemberId();
  if (memberId > 0) return <Fragment key={memberId}>{children}</Fragment>;
  return (
    <>
      <LoginRequiredToast />
      <Navigate to="/" />
    </>
  );
}

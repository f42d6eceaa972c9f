import { useCallback, useEffect, useRef, useState } from "react";
import { answered, exceptionText, failureText, type CallResult } from "@/api";
import { toast } from "@/lib/toast";
import { readObject, readText } from "@/lib/types";
import { loginWithToken, saveToken, useUserStore } from "@/state/member";
import { askLoginStatus, requestQrCode } from "./api";

const pollInterval = 1500;
/** How long the spinner waits for a QR code before it gives way to the refresh state. */
const qrWaitLimit = 10_000;
const qrSlowText = "二维码加载超时,请点击刷新二维码";
export const qrFailedText = "二维码获取失败,请点击刷新二维码";

interface LoginStatus {
  token?: unknown;
  auth?: unknown;
}

/**
 * The QR login's state: loads a code and ticket when opened, polls the ticket every 1,500 ms
 * without waiting for earlier answers, and logs the member in once the service says so.
 */
export function useQrLogin(isOpen: boolean, onOpenChange: (open: boolean) => void) {
  const [loading, setLoading] = useState(false);
  const [qrUrl, setQrUrl] = useState("");
  const [ticket, setTicket] = useState("");
  const [polling, setPolling] = useState(false);
  // The refresh state's text, after a load failed or took too long; and the service's last word on the ticket.
  const [failure, setFailure] = useState("");
  const [notice, setNotice] = useState("");
  const timer = useRef<ReturnType<typeof setInterval>>(undefined);
  // Bumped when polling ends for good (authorised or closed), so that answers still under way
  // from before cannot log in twice or toast into a closed dialog.
  const round = useRef(0);
  const host = useRef(onOpenChange);
  useEffect(() => {
    host.current = onOpenChange;
  }, [onOpenChange]);

  const stopTimer = () => {
    clearInterval(timer.current);
    timer.current = undefined;
  };

  // Loading starts with the opening itself, and so does the request: the effect that handles its
  // answer runs only once the dialog has been drawn.
  const [wasOpen, setWasOpen] = useState(false);
  if (isOpen !== wasOpen) {
    setWasOpen(isOpen);
    if (isOpen) {
      requestQrCode.start();
      setLoading(true);
      setFailure("");
    }
  }

  // A ticket that is no text cannot be polled: the load counts as failed, and the dialog shows its
  // refresh state.
  const applyQrCode = useCallback((result: CallResult) => {
    const code = readObject(result.data);
    if (result.code !== 0 || typeof code.token !== "string") {
      setFailure(result.code !== 0 ? failureText(result) : qrFailedText);
      setLoading(false);
      return;
    }
    setFailure("");
    setNotice("");
    setQrUrl(readText(code.url));
    setTicket(code.token);
    setLoading(false);
    setPolling(true);
  }, []);

  const refresh = useCallback(() => {
    setLoading(true);
    setFailure("");
    void requestQrCode().then(applyQrCode);
  }, [applyQrCode]);

  const close = useCallback(() => {
    round.current++;
    stopTimer();
    setPolling(false);
    setLoading(false);
    setQrUrl("");
    setFailure("");
    setNotice("");
    host.current(false);
  }, []);

  const finishLogin = useCallback(
    async (memberToken: string) => {
      try {
        await loginWithToken(memberToken);
        await saveToken(memberToken);
      } catch (error) {
        toast.error("登录错误,错误信息:" + exceptionText(error), 3000);
        return;
      }
      toast.success("登录成功,欢迎回来" + useUserStore.getState().userData.username, 3000);
      // A dialog that closes itself tells its host a moment later.
      setTimeout(close, 1);
    },
    [close],
  );

  const poll = useCallback(
    async (pollTicket: string) => {
      const asked = round.current;
      const result = await askLoginStatus(pollTicket);
      if (asked !== round.current) return;
      // Not confirmed yet; what the service says of the ticket (waiting, expired) shows under it.
      if (result.code !== 0) {
        const said = readObject(result.data).msg;
        if (answered(result) && typeof said === "string") setNotice(said);
        return;
      }
      const status: LoginStatus = readObject(result.data);
      if (status.auth === 1) {
        // A member token that is no text is not one: not confirmed yet, and polling goes on.
        if (typeof status.token !== "string") return;
        round.current++;
        stopTimer();
        setPolling(false);
        await finishLogin(status.token);
      } else {
        toast.error("登录失败,当前账号已被禁用.", 3000);
      }
    },
    [finishLogin],
  );

  useEffect(() => {
    if (isOpen) void requestQrCode().then(applyQrCode);
  }, [isOpen, applyQrCode]);

  // No spinner outlives its limit: a code that has not come by then leaves the refresh state.
  useEffect(() => {
    if (!loading) return;
    const limit = setTimeout(() => {
      setLoading(false);
      setFailure(qrSlowText);
    }, qrWaitLimit);
    return () => clearTimeout(limit);
  }, [loading]);

  useEffect(() => {
    if (!(ticket && isOpen && polling)) return;
    const id = setInterval(() => {
      if (ticket) void poll(ticket);
    }, pollInterval);
    timer.current = id;
    return () => clearInterval(id);
  }, [ticket, isOpen, polling, poll]);

  return { loading, qrUrl, failure, notice, refresh, close };
}

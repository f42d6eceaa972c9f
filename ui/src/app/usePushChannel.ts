import { useEffect } from "react";
import { connectPushChannel, showKickNotice, type PushListener } from "@/state/pushChannel";

/** Starts the push channel when its component first mounts; it lives as long as the page. */
export function usePushChannel(listener: PushListener) {
  useEffect(() => {
    connectPushChannel(listener);
    showKickNotice();
    // Started once; the listener of the first mount stays.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
}

import { useCallback, useEffect, useRef, useState } from "react";

/** Seconds counting down once a second from `from` to 1; at 0 it stops and shows `from` again. */
export function useCountdown(from = 60) {
  const [seconds, setSeconds] = useState(from);
  const [running, setRunning] = useState(false);
  const timer = useRef<ReturnType<typeof setInterval>>(undefined);

  const stop = useCallback(() => {
    clearInterval(timer.current);
    timer.current = undefined;
  }, []);

  const start = useCallback(() => {
    stop();
    setSeconds(from);
    setRunning(true);
    let left = from;
    timer.current = setInterval(() => {
      left -= 1;
      if (left > 0) {
        setSeconds(left);
        return;
      }
      stop();
      setSeconds(from);
      setRunning(false);
    }, 1000);
  }, [from, stop]);

  useEffect(() => stop, [stop]);
  return { seconds, running, start };
}

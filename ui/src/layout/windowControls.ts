// The frameless window's own controls: its commands, its drag region and whether it fills the screen.
import { useEffect, useState } from "react";
import { CommandNames, invoke } from "@/api";

/** A press on a window button runs its command, which answers nothing (a failure of it is not shown). */
export const windowCommand = (name: string) => () => void invoke(name).catch(() => {});

export const toggleMaximized = windowCommand(CommandNames.system.maximizedWindow);

/** Whether a press on `target` drags the window: the nearest element marked either way decides. */
export function inDragRegion(target: EventTarget | null): boolean {
  const marked = target instanceof Element ? target.closest(".draggable, .non-draggable") : null;
  return marked?.classList.contains("draggable") ?? false;
}

// The window covers the screen's work area only while maximised: the frameless window has no
// border of its own to tell it apart.
const fillsScreen = () => window.outerWidth >= screen.availWidth && window.outerHeight >= screen.availHeight;

/** Whether the window is maximised, followed as its size changes. */
export function useWindowMaximized(): boolean {
  const [maximized, setMaximized] = useState(fillsScreen);
  useEffect(() => {
    const update = () => setMaximized(fillsScreen());
    window.addEventListener("resize", update);
    return () => window.removeEventListener("resize", update);
  }, []);
  return maximized;
}

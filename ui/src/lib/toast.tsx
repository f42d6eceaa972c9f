import { addToast } from "@heroui/react";
import { CloseCircleFilled } from "@ant-design/icons";

type Kind = "default" | "info" | "secondary" | "success" | "warning" | "error";
type KitColor = "default" | "primary" | "secondary" | "success" | "warning" | "danger";

const kitColor: Record<Kind, KitColor> = {
  default: "default",
  info: "primary",
  secondary: "secondary",
  success: "success",
  warning: "warning",
  error: "danger",
};

let shown = 0;

// A toast slides in from above across the title bar: it takes no press until it has arrived,
// so a press meant for the bar is the bar's (the style sheet's rule on "toast-arriving"). It has
// arrived once the kit's slide has left it untransformed; watched every 30 ms for 2 s at most,
// as the kit loads its animations late and tells of no end that can be relied on.
function markArrival(mark: string, checks = 66) {
  // The document may have been torn down while a check was pending.
  if (typeof document === "undefined") return;
  const element = document.querySelector(`.${mark}`);
  const transform = element && getComputedStyle(element).transform;
  if (element && (transform === "none" || transform === "matrix(1, 0, 0, 1, 0, 0)")) {
    element.setAttribute("data-arrived", "");
  } else if (checks > 0) {
    setTimeout(() => markArrival(mark, checks - 1), 30);
  } else {
    element?.setAttribute("data-arrived", "");
  }
}

function show(kind: Kind, text: string, timeout = 3000) {
  const mark = `toast-${++shown}`;
  addToast({
    title: text,
    color: kitColor[kind],
    timeout,
    radius: "md",
    // Sized to its content within the bounds, in place of the kit's fixed width.
    classNames: {
      base: "sm:w-auto sm:min-w-[200px] sm:max-w-[800px]",
      title: "text-lg",
      icon: "text-lg",
      motionDiv: `toast-arriving ${mark}`,
    },
    icon: kind === "error" ? <CloseCircleFilled style={{ fontSize: "1.3rem" }} /> : undefined,
  });
  setTimeout(() => markArrival(mark), 30);
}

type Show = (text: string, timeout?: number) => void;

/** Every message to the user goes through one of these; the display time defaults to 3,000 ms. */
export const toast = Object.fromEntries(
  (Object.keys(kitColor) as Kind[]).map((kind): [Kind, Show] => [kind, (text, timeout) => show(kind, text, timeout)]),
) as Record<Kind, Show>;

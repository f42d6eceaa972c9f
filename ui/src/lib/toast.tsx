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

/** 10 px a character, within 200 to 800 px. */
export function toastWidth(text: string): number {
  return Math.min(800, Math.max(200, Array.from(text).length * 10));
}

function show(kind: Kind, text: string, timeout = 3000) {
  addToast({
    title: text,
    color: kitColor[kind],
    timeout,
    radius: "md",
    // The worked-out width is a class made at run time with no rule behind it: within the
    // bounds the kit sizes the toast to its content.
    classNames: {
      base: `sm:min-w-[200px] sm:max-w-[800px] w-[${toastWidth(text)}px]`,
      title: "text-lg",
      icon: "text-lg",
    },
    icon: kind === "error" ? <CloseCircleFilled style={{ fontSize: "1.3rem" }} /> : undefined,
  });
}

type Show = (text: string, timeout?: number) => void;

/** Every message to the user goes through one of these; the display time defaults to 3,000 ms. */
export const toast = Object.fromEntries(
  (Object.keys(kitColor) as Kind[]).map((kind): [Kind, Show] => [kind, (text, timeout) => show(kind, text, timeout)]),
) as Record<Kind, Show>;

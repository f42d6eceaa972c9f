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

function show(kind: Kind, text: string, timeout = 3000) {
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
    },
    icon: kind === "error" ? <CloseCircleFilled style={{ fontSize: "1.3rem" }} /> : undefined,
  });
}

type Show = (text: string, timeout?: number) => void;

/** Every message to the user goes through one of these; the display time defaults to 3,000 ms. */
export const toast = Object.fromEntries(
  (Object.keys(kitColor) as Kind[]).map((kind): [Kind, Show] => [kind, (text, timeout) => show(kind, text, timeout)]),
) as Record<Kind, Show>;

import type { ButtonHTMLAttributes } from "react";
import { CloseOutlined } from "@ant-design/icons";

// The kit names its own close button "Close" and overrides any name handed in with its props,
// so the button given to it in its place sets the Chinese one last.
function ChineseCloseButton(props: ButtonHTMLAttributes<HTMLButtonElement>) {
  return (
    <button type="button" {...props} aria-label="关闭">
      <CloseOutlined />
    </button>
  );
}

/** For a kit modal's `closeButton`: its close button, named in Chinese for screen readers. */
export const modalCloseButton = <ChineseCloseButton />;

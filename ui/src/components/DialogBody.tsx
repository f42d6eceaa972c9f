import type { ReactNode } from "react";
import { ModalBody } from "@heroui/react";
import { mergeClasses } from "@/lib/mergeClasses";

/**
 * The kit's modal body without its own 12 px gap between children: the dialogs set their
 * spacing themselves, and the kit's gap would come on top of it.
 */
export function DialogBody({ className, children }: { className?: string; children: ReactNode }) {
  return <ModalBody className={mergeClasses("gap-0", className)}>{children}</ModalBody>;
}

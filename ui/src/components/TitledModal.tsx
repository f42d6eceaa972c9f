import type { ReactNode } from "react";
import { Modal, ModalContent, ModalFooter, ModalHeader } from "@heroui/react";
import type { MotionProps } from "framer-motion";
import titleBackground from "@/assets/pictures/dialog-title_bg.svg";
import { mergeClasses } from "@/lib/mergeClasses";
import { DialogBoundary } from "./ErrorBoundary";
import { modalCloseButton } from "@/components/ModalCloseButton";
import { DialogBody } from "@/components/DialogBody";
import { noScrollLock } from "@/lib/overlays";

interface TitledModalProps {
  title: ReactNode;
  isOpen: boolean;
  /** Called when the close button or the Escape key closes the dialog. */
  onClose: () => void;
  width: number;
  motion: MotionProps;
  /** Draws the title over the dialog title picture. */
  titleBackdrop?: boolean;
  footer?: ReactNode;
  className?: string;
  children: ReactNode;
}

/** The dialogs of the member pages: centred over a blurred dark backdrop, closed only by their own controls. */
export function TitledModal({ title, isOpen, onClose, width, motion, titleBackdrop = false, footer, className, children }: TitledModalProps) {
  return (
    <Modal
      {...noScrollLock}
      closeButton={modalCloseButton}
      isOpen={isOpen}
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
      isDismissable={false}
      placement="center"
      backdrop="blur"
      motionProps={motion}
      classNames={{ backdrop: "bg-black/50 flat:bg-black/65", base: mergeClasses("max-w-none", className) }}
      style={{ width }}
    >
      <ModalContent>
        <ModalHeader
          className={mergeClasses(
            "justify-center border-b border-[#e3e3e3] text-large font-bold text-primary-600 dark:border-[#404040]",
            // The picture only tints the header, so the title keeps the shade of every other one.
            titleBackdrop && "bg-cover bg-left-top bg-no-repeat",
          )}
          style={titleBackdrop ? { backgroundImage: `url(${titleBackground})` } : undefined}
        >
          {title}
        </ModalHeader>
        <DialogBoundary isOpen={isOpen}>
          <DialogBody className="bg-background py-6">{children}</DialogBody>
          {footer && <ModalFooter className="bg-background">{footer}</ModalFooter>}
        </DialogBoundary>
      </ModalContent>
    </Modal>
  );
}

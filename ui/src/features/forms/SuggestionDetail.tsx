import type { ReactNode } from "react";
import { Modal, ModalBody, ModalContent, ModalHeader } from "@heroui/react";
import { EmptyState } from "@/components/EmptyState";
import { boundedDialog } from "@/components/ErrorBoundary";
import { scaleMotion } from "@/lib/motion";
import type { ListRecord } from "./useCommunicationCentre";
import { modalCloseButton } from "@/components/ModalCloseButton";
import { noScrollLock } from "@/lib/overlays";

interface SuggestionDetailProps {
  suggestion: ListRecord | null;
  isOpen: boolean;
  onOpenChange: (open: boolean) => void;
}

function Block({ label, time, children }: { label: string; time: unknown; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-1">
      <p className="text-tiny text-default-400">{label}</p>
      {children}
      <p className="text-tiny text-default-400">提交时间: {String(time ?? "")}</p>
    </section>
  );
}

/** One suggestion with the official reply; closes by its button, Escape or a click outside. */
function SuggestionDetailView({ suggestion, isOpen, onOpenChange }: SuggestionDetailProps) {
  return (
    <Modal {...noScrollLock} isOpen={isOpen} onOpenChange={onOpenChange} motionProps={scaleMotion} isDismissable closeButton={modalCloseButton}>
      <ModalContent>
        <ModalHeader>建议详情</ModalHeader>
        <ModalBody className="pb-6">
          <Block label="我的建议" time={suggestion?.addTime}>
            <p className="whitespace-pre-wrap break-words">{suggestion?.content}</p>
          </Block>
          <Block label="官方回复" time={suggestion?.reqTime}>
            {suggestion?.req ? <p className="whitespace-pre-wrap break-words">{suggestion.req}</p> : <EmptyState />}
          </Block>
        </ModalBody>
      </ModalContent>
    </Modal>
  );
}

export const SuggestionDetail = boundedDialog(SuggestionDetailView);

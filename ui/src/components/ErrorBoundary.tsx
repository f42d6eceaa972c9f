import { Component, type ComponentType, type ErrorInfo, type ReactNode } from "react";
import { Button, Modal, ModalBody, ModalContent, ModalHeader } from "@heroui/react";
import { modalCloseButton } from "./ModalCloseButton";
import { noScrollLock } from "@/lib/overlays";

// A piece that fails to draw (an answer of a shape nobody expected, say) takes down only its own
// part of the window: the title bar, the window buttons and the other parts stay in use.

export const failureText = "内容显示出错了，请重试。";

/** The notice in place of a part that failed, with the button that draws it again. */
export function FailureNotice({ onRetry }: { onRetry: () => void }) {
  return (
    <div role="alert" className="flex w-full flex-col items-center justify-center gap-3 py-10">
      <p className="text-default-500">{failureText}</p>
      <Button color="primary" variant="flat" onPress={onRetry}>
        重试
      </Button>
    </div>
  );
}

interface ErrorBoundaryProps {
  children?: ReactNode;
  /** A change of the key (a route, an opening) draws the children afresh. */
  resetKey?: unknown;
  /** What stands in for the children; the notice by default. */
  fallback?: (retry: () => void) => ReactNode;
}

interface ErrorBoundaryState {
  failed: boolean;
  resetKey: unknown;
}

export class ErrorBoundary extends Component<ErrorBoundaryProps, ErrorBoundaryState> {
  state: ErrorBoundaryState = { failed: false, resetKey: this.props.resetKey };

  static getDerivedStateFromError(): Partial<ErrorBoundaryState> {
    return { failed: true };
  }

  static getDerivedStateFromProps(props: ErrorBoundaryProps, state: ErrorBoundaryState): Partial<ErrorBoundaryState> | null {
    return Object.is(props.resetKey, state.resetKey) ? null : { failed: false, resetKey: props.resetKey };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error("显示出错:", error, info.componentStack);
  }

  retry = () => this.setState({ failed: false });

  render() {
    if (!this.state.failed) return this.props.children;
    return this.props.fallback ? this.props.fallback(this.retry) : <FailureNotice onRetry={this.retry} />;
  }
}

/** The body of an open dialog or drawer, drawn afresh at each opening. */
export function DialogBoundary({ isOpen, children }: { isOpen: boolean; children: ReactNode }) {
  return (
    <ErrorBoundary
      resetKey={isOpen}
      fallback={(retry) => (
        <ModalBody>
          <FailureNotice onRetry={retry} />
        </ModalBody>
      )}
    >
      {children}
    </ErrorBoundary>
  );
}

interface OpenState {
  isOpen: boolean;
  onOpenChange: (open: boolean) => void;
}

/**
 * A dialog component that stands in its host as a whole: when the dialog itself fails, an open
 * one is replaced by a plain dialog with the notice, which its close button closes.
 */
export function boundedDialog<P extends OpenState>(Dialog: ComponentType<P>) {
  function Bounded(props: P) {
    return (
      <ErrorBoundary
        resetKey={props.isOpen}
        fallback={(retry) => (
          <Modal
            {...noScrollLock}
            isOpen={props.isOpen}
            onOpenChange={props.onOpenChange}
            isDismissable={false}
            placement="center"
            backdrop="blur"
            closeButton={modalCloseButton}
          >
            <ModalContent>
              <ModalHeader />
              <ModalBody>
                <FailureNotice onRetry={retry} />
              </ModalBody>
            </ModalContent>
          </Modal>
        )}
      >
        <Dialog {...props} />
      </ErrorBoundary>
    );
  }
  Bounded.displayName = `Bounded(${Dialog.displayName ?? Dialog.name})`;
  return Bounded;
}

import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { useState, type ReactNode } from "react";
import { TitledModal } from "@/components/TitledModal";
import { RechargeExchangeDialog } from "@/features/exchange/RechargeExchangeDialog";
import { RealNameDialog } from "@/features/member/RealNameDialog";
import { ServiceDialog } from "@/layout/ServiceDialog";
import { installFakeShell } from "@/test/fakeShell";
import { renderForMember } from "@/test/pageHarness";
import { keepFocusInDialogs } from "./dialogFocus";
import { modalMotion } from "@/lib/motion";

vi.mock("@/lib/toast", () => import("@/test/toastRecorder"));

let undo: () => void;
beforeAll(() => {
  undo = keepFocusInDialogs();
});
afterAll(() => undo());
afterEach(cleanup);

const focusable = "[tabindex], button, input, select, textarea, a[href]";

/** A press as the web view makes it: unless the page prevents it, the focus goes to the nearest focusable element. */
function press(element: Element) {
  if (fireEvent.mouseDown(element)) (element.closest(focusable) as HTMLElement | null)?.focus();
  fireEvent.mouseUp(element);
  fireEvent.click(element);
}

/** A host that holds the dialog's open flag, as the pages do. */
function Host({ dialog }: { dialog: (isOpen: boolean, onOpenChange: (open: boolean) => void) => ReactNode }) {
  const [isOpen, setOpen] = useState(true);
  return dialog(isOpen, setOpen);
}

// Each dialog as its host opens it, with a text that only the open dialog shows.
const dialogs: [string, ReactNode, string, (() => Promise<void>)?][] = [
  [
    "a titled member dialog",
    <Host
      key="titled"
      dialog={(isOpen, onOpenChange) => (
        <TitledModal title="标题" isOpen={isOpen} onClose={() => onOpenChange(false)} width={400} motion={modalMotion}>
          <input aria-label="field" />
        </TitledModal>
      )}
    />,
    "标题",
  ],
  [
    "the exchange dialog",
    <Host key="exchange" dialog={(isOpen, onOpenChange) => <RechargeExchangeDialog model={2} games={[]} isOpen={isOpen} onOpenChange={onOpenChange} />} />,
    "充值兑换",
  ],
  [
    "the real-name form",
    <Host key="real-name" dialog={(isOpen, onOpenChange) => <RealNameDialog isOpen={isOpen} onOpenChange={onOpenChange} />} />,
    "防沉迷认证",
    async () => {
      fireEvent.click(screen.getByRole("button", { name: "去认证" }));
      await waitFor(() => expect(screen.queryByText("实名提示")).toBeNull(), { timeout: 5000 });
    },
  ],
  [
    "the customer-service dialog",
    <Host key="service" dialog={(isOpen, onOpenChange) => <ServiceDialog isOpen={isOpen} onOpenChange={onOpenChange} />} />,
    "微信扫描二维码即可联系在线客服",
  ],
];

describe("a press on a dialog's backdrop", () => {
  it.each(dialogs)("leaves the Escape key closing %s", async (_, ui, shown, reach) => {
    installFakeShell();
    renderForMember(ui);
    await reach?.();
    const dialog = (await screen.findByText(shown)).closest("[role=dialog]")!;
    await act(async () => {});
    expect(dialog.contains(document.activeElement)).toBe(true);

    const wrapper = dialog.closest('[data-slot="wrapper"]')!;
    press(wrapper);
    press(wrapper.previousElementSibling!); // the backdrop itself, under the wrapper
    expect(screen.getByText(shown)).toBeTruthy();
    expect(dialog.contains(document.activeElement)).toBe(true);

    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    await waitFor(() => expect(screen.queryByText(shown)).toBeNull(), { timeout: 5000 });
  });

  it("inside the dialog, the focus goes where the press was", async () => {
    renderForMember(dialogs[0][1]);
    const field = await screen.findByRole("textbox", { name: "field" });
    press(field);
    expect(document.activeElement).toBe(field);
  });
});

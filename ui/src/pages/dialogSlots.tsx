import type { ReactNode } from "react";
import { DialogSlotsProvider, type DialogSlots } from "@/components/DialogSlots";
import { boundedDialog } from "@/components/ErrorBoundary";
import { DownloadDialog } from "@/features/downloads/DownloadDialog";
import { RechargeExchangeDialog } from "@/features/exchange/RechargeExchangeDialog";
import { QrLoginDialog } from "@/features/login";

// The dialogs that game and tool pieces open, from the areas that own them; one that fails leaves
// the page in use.
const slots: DialogSlots = {
  LoginDialog: QrLoginDialog,
  DownloadDialog: boundedDialog(DownloadDialog),
  ExchangeDialog: boundedDialog(RechargeExchangeDialog),
};

export function WithDialogs({ children }: { children: ReactNode }) {
  return <DialogSlotsProvider slots={slots}>{children}</DialogSlotsProvider>;
}

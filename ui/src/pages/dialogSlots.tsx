import type { ReactNode } from "react";
import { DialogSlotsProvider, type DialogSlots } from "@/components/DialogSlots";
import { DownloadDialog } from "@/features/downloads/DownloadDialog";
import { RechargeExchangeDialog } from "@/features/exchange/RechargeExchangeDialog";
import { QrLoginDialog } from "@/features/login";

// The dialogs that game and tool pieces open, from the areas that own them.
const slots: DialogSlots = {
  LoginDialog: QrLoginDialog,
  DownloadDialog,
  ExchangeDialog: RechargeExchangeDialog,
};

export function WithDialogs({ children }: { children: ReactNode }) {
  return <DialogSlotsProvider slots={slots}>{children}</DialogSlotsProvider>;
}

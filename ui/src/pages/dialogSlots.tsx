import type { ComponentProps, ReactNode } from "react";
import { DialogSlotsProvider, type DialogSlots } from "@/components/DialogSlots";
import { boundedDialog } from "@/components/ErrorBoundary";
import { DownloadDialog } from "@/features/downloads/DownloadDialog";
import { RechargeExchangeDialog } from "@/features/exchange/RechargeExchangeDialog";
import { QrLoginDialog } from "@/features/login";
import { useMemberId } from "@/state/member";

// The exchange shows the member's balances and acts for the member: built afresh for each one.
function MemberExchangeDialog(props: ComponentProps<typeof RechargeExchangeDialog>) {
  return <RechargeExchangeDialog key={useMemberId()} {...props} />;
}

// The dialogs that game and tool pieces open, from the areas that own them; one that fails leaves
// the page in use.
const slots: DialogSlots = {
  LoginDialog: QrLoginDialog,
  DownloadDialog: boundedDialog(DownloadDialog),
  ExchangeDialog: boundedDialog(MemberExchangeDialog),
};

export function WithDialogs({ children }: { children: ReactNode }) {
  return <DialogSlotsProvider slots={slots}>{children}</DialogSlotsProvider>;
}

import { useUserStore } from "@/state/member";

/** The current member's id, for the forms that name the member instead of sending a token. */
export const currentMemberId = () => useUserStore.getState().userData.memberlist_id;

/** Passes a close to the host 1 ms later, as the dialogs' own controls do. */
export const closeSoon = (onOpenChange: (open: boolean) => void) => setTimeout(() => onOpenChange(false), 1);

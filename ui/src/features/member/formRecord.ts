/** Passes a close to the host 1 ms later, as the dialogs' own controls do. */
export const closeSoon = (onOpenChange: (open: boolean) => void) => setTimeout(() => onOpenChange(false), 1);

/** Passes a close to the host 1 ms later, as the kit's own controls do, so that the kit ends its own close first. */
export const closeSoon = (onOpenChange: (open: boolean) => void) => setTimeout(() => onOpenChange(false), 1);

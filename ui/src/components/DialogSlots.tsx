import { createContext, useCallback, useContext, useEffect, useRef, useState, type ComponentType, type ReactNode } from "react";

// Game and tool pieces host dialogs of other areas (login, download, exchange). The pages hand
// those in here, so that no area imports another.

export interface OpenState {
  isOpen: boolean;
  onOpenChange: (open: boolean) => void;
}

export interface DialogSlots {
  LoginDialog: ComponentType<OpenState>;
  DownloadDialog: ComponentType<OpenState & { model: 1 | 2; data: Record<string, unknown> }>;
  /** Optional, so that game pieces can be shown without it. */
  ExchangeDialog?: ComponentType<OpenState & { games: Record<string, unknown>[]; model: 1 | 2 }>;
}

const SlotsContext = createContext<DialogSlots | null>(null);

export function DialogSlotsProvider({ slots, children }: { slots: DialogSlots; children: ReactNode }) {
  return <SlotsContext.Provider value={slots}>{children}</SlotsContext.Provider>;
}

export function useDialogSlots(): DialogSlots {
  const slots = useContext(SlotsContext);
  if (!slots) throw new Error("useDialogSlots needs a DialogSlotsProvider");
  return slots;
}

/**
 * The open flag of a dialog that starts its work each time the flag turns on (the download
 * dialog): every `open` sets it off and, 50 ms later, on again, whatever state it was left in.
 */
export function useRearmedOpen<T>(initial: T) {
  const [subject, setSubject] = useState<T>(initial);
  const [isOpen, setOpen] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const open = useCallback((next: T) => {
    setSubject(next);
    setOpen(false);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setOpen(true), 50);
  }, []);
  return { subject, isOpen, open, onOpenChange: setOpen };
}

// A stand-in for the toast module that records what would have been shown:
// vi.mock("@/lib/toast", () => import("@/test/toastRecorder")).
const kinds = ["default", "info", "secondary", "success", "warning", "error"] as const;

/** The toasts shown, as [kind, text], oldest first; tests empty it between cases. */
export const toasts: [string, string][] = [];

export const toast = Object.fromEntries(kinds.map((kind) => [kind, (text: string) => void toasts.push([kind, text])])) as Record<
  (typeof kinds)[number],
  (text: string, timeout?: number) => void
>;

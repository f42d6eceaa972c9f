// A stand-in for the toast module: every toast is recorded as [kind, text].
// In a test file: vi.mock("@/lib/toast", () => import("@/test/toasts"));
export const shownToasts: [string, string][] = [];

export const toast = Object.fromEntries(
  ["default", "info", "secondary", "success", "warning", "error"].map((kind) => [kind, (text: string) => void shownToasts.push([kind, text])]),
) as Record<"default" | "info" | "secondary" | "success" | "warning" | "error", (text: string) => void>;

import { afterEach, beforeEach, vi, type MockInstance } from "vitest";

/**
 * A part that draws what `broken.value` holds: an object is no React child, so it fails as a
 * service answer of the wrong type would. Each test starts broken, with console.error recorded.
 */
export const broken = { value: {} as unknown };
export function Drawn() {
  return <p>{broken.value as string}</p>;
}

/** Installs the hooks; the errors React and the boundaries log are in `logged.current`. */
export function withFailingPart() {
  const logged = { current: undefined as unknown as MockInstance<typeof console.error> };
  beforeEach(() => {
    broken.value = { name: "an object" };
    logged.current = vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => logged.current.mockRestore());
  return logged;
}

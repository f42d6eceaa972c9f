import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { setVisibility, setWindowShown } from "@/test/visibility";
import { usePageVisible } from "./pageVisible";

function Probe() {
  return <span data-testid="shown">{usePageVisible() ? "shown" : "resting"}</span>;
}

const ways = [
  { how: "minimised (the document hidden)", hide: () => setVisibility("hidden"), show: () => setVisibility("visible") },
  { how: "covered or unmapped (the shell's mark)", hide: () => setWindowShown(false), show: () => setWindowShown(true) },
];

describe("usePageVisible", () => {
  afterEach(() => {
    cleanup();
    setVisibility("visible");
    setWindowShown(true);
  });

  it.each(ways)("rests while the window is $how, and wakes when it shows the page again", ({ hide, show }) => {
    render(<Probe />);
    expect(screen.getByTestId("shown").textContent).toBe("shown");
    act(hide);
    expect(screen.getByTestId("shown").textContent).toBe("resting");
    act(show);
    expect(screen.getByTestId("shown").textContent).toBe("shown");
  });

  it("stays resting while either way still hides the page", () => {
    render(<Probe />);
    act(() => {
      setVisibility("hidden");
      setWindowShown(false);
    });
    act(() => setVisibility("visible"));
    expect(screen.getByTestId("shown").textContent).toBe("resting");
    act(() => setWindowShown(true));
    expect(screen.getByTestId("shown").textContent).toBe("shown");
  });
});

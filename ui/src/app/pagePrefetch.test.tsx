import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, render, screen } from "@testing-library/react";
import { HeroUIProvider } from "@heroui/react";
import { MemoryRouter } from "react-router";
import { RefreshProvider } from "@/state/refresh";
import { AppRoutes, prefetchPages } from "./routes";

vi.mock("@/state/pushChannel", () => ({ emit: vi.fn(), connectPushChannel: vi.fn() }));

// Its own file: the pages' chunks must not have been drawn by an earlier test.
function openAt(entry: string) {
  render(
    <MemoryRouter initialEntries={[entry]}>
      <HeroUIProvider>
        <RefreshProvider>
          <AppRoutes />
        </RefreshProvider>
      </HeroUIProvider>
    </MemoryRouter>,
  );
}

afterEach(cleanup);

describe("page chunks", () => {
  it("a page whose chunk is not in yet is drawn one load later, under the title bar shown at once", async () => {
    openAt("/game/lately");
    expect(screen.getByRole("navigation")).toBeTruthy();
    expect(screen.queryByRole("main")).toBeNull();
    expect(await screen.findByRole("main", {}, { timeout: 20_000 })).toBeTruthy();
  });

  it("once fetched, a page is drawn in the same turn as the change that leads to it", async () => {
    await prefetchPages();
    openAt("/help");
    expect(screen.getByText("帮助中心")).toBeTruthy();
  });
});

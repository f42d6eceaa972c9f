import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import { closeAll, HeroUIProvider, ToastProvider } from "@heroui/react";
import { MemoryRouter, useLocation } from "react-router";
import { RefreshProvider } from "@/state/refresh";
import { defaultUserData, setUser } from "@/state/member";
import { AppRoot, routeTable } from "./routes";

vi.mock("@/state/pushChannel", () => ({ emit: vi.fn(), connectPushChannel: vi.fn() }));

function WhereAmI() {
  return <output data-testid="path">{useLocation().pathname}</output>;
}
const pathShown = () => screen.getByTestId("path").textContent;

function openAt(entry: string) {
  return render(
    <MemoryRouter initialEntries={[entry]}>
      <HeroUIProvider>
        <ToastProvider disableAnimation />
        <RefreshProvider>
          <AppRoot />
          <WhereAmI />
        </RefreshProvider>
      </HeroUIProvider>
    </MemoryRouter>,
  );
}

// A page's chunk can take a while on a busy machine.
const lazyLoad = { timeout: 20_000 };
const guardText = "您还没有登录,请先完成登录后前往.";

beforeEach(() => setUser(defaultUserData));
afterEach(() => {
  act(() => closeAll());
  cleanup();
});

describe("routes", () => {
  it("has the 17 paths, the member ones guarded", () => {
    expect(routeTable.filter((r) => r.guarded).map((r) => r.path)).toEqual([
      "/user",
      "/user/stored",
      "/user/member",
      "/user/accountRecharge",
      "/user/balance",
      "/user/growth",
      "/user/introduce",
      "/user/wish",
      "/user/cdKey",
      "/user/exchangeLog",
      "/user/gameRes",
      "/user/collect",
      "/user/tools",
    ]);
    expect(routeTable.filter((r) => !r.guarded).map((r) => r.path)).toEqual(["/", "/help", "/game/lately", "/game/details/:id"]);
  });

  it.each(["/user", "/user/member", "/user/tools", "/user/cdKey"])("sends a guest from %s to the home page with the toast, once", async (entry) => {
    openAt(entry);
    await vi.waitFor(() => expect(pathShown()).toBe("/"), lazyLoad);
    expect(screen.getAllByText(guardText)).toHaveLength(1);
    expect(document.querySelector(".app main")).not.toBeNull();
  });

  it.each(["/", "/help", "/game/lately", "/game/details/17"])("shows %s to a guest", async (entry) => {
    openAt(entry);
    await vi.waitFor(() => expect(document.querySelector(".app main")).not.toBeNull(), lazyLoad);
    expect(pathShown()).toBe(entry);
    expect(screen.queryByText(guardText)).toBeNull();
  });

  it.each(routeTable.filter((r) => r.guarded).map((r) => r.path))("shows %s to a member", async (entry) => {
    setUser({ ...defaultUserData, memberlist_id: 8 });
    openAt(entry);
    await vi.waitFor(() => expect(document.querySelector(".app main")).not.toBeNull(), lazyLoad);
    expect(pathShown()).toBe(entry);
    expect(screen.queryByText(guardText)).toBeNull();
  });

  it("renders nothing inside the app box for an unknown path", async () => {
    openAt("/nowhere");
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(document.querySelector(".app")!.childElementCount).toBe(0);
    expect(pathShown()).toBe("/nowhere");
  });
});

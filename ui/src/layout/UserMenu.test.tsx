import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter, useLocation } from "react-router";
import { HeroUIProvider } from "@heroui/react";
import { installFakeShell, storePlugin } from "@/test/fakeShell";
import { defaultUserData, useUserStore } from "@/state/member";
import { RefreshProvider } from "@/state/refresh";
import { UserMenu } from "./UserMenu";

afterEach(() => {
  cleanup();
  useUserStore.getState().setUserData(defaultUserData);
});

function Where() {
  return <output data-testid="path">{useLocation().pathname}</output>;
}

describe("UserMenu", () => {
  it("the avatar row of the menu leads to the member centre", async () => {
    installFakeShell(storePlugin());
    useUserStore.getState().setUserData({ ...defaultUserData, memberlist_id: 10086, username: "yunxiao88" });
    render(
      <MemoryRouter>
        <HeroUIProvider>
          <RefreshProvider>
            <UserMenu />
            <Where />
          </RefreshProvider>
        </HeroUIProvider>
      </MemoryRouter>,
    );
    await act(async () => {});
    fireEvent.click(screen.getByRole("button", { name: /ID：10086/ }));
    const menu = await screen.findByRole("menu");
    fireEvent.click(within(menu).getAllByRole("menuitem")[0]);
    await act(async () => {});
    expect(screen.getByTestId("path").textContent).toBe("/user/member");
  });
});

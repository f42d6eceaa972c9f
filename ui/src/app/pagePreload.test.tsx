import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import { closeAll, HeroUIProvider, ToastProvider } from "@heroui/react";
import { MemoryRouter, useNavigate } from "react-router";
import { RefreshProvider } from "@/state/refresh";
import { defaultUserData, saveToken, setUser } from "@/state/member";
import { installFakeShell, storePlugin } from "@/test/fakeShell";
import { AppRoutes, prefetchPages } from "./routes";

vi.mock("@/state/pushChannel", () => ({ emit: vi.fn(), connectPushChannel: vi.fn() }));

const ok = (data: unknown) => JSON.stringify({ status: 200, data, msg: "" });
const member = { memberlist_id: 8, username: "m" };
// Every command a page asks first, answered; what is not listed never answers.
const replies = {
  get_user_info: ok(member),
  get_game_list: ok([]),
  get_recent_game: ok([]),
  get_carousel_list: ok([]),
  get_game_detail: ok({ gamelist_id: 17, name: "g" }),
  get_sign_info: ok([]),
  get_recharge_list: JSON.stringify({ status: 200, czzs: [], vips: [] }),
  get_user_data: ok([]),
  get_user_favorites: ok([]),
  get_game_tools: ok([]),
  get_user_ip: JSON.stringify({ status: 200, data: { ip: "127.0.0.1" } }),
};

function GoTo({ to }: { to: string }) {
  const navigate = useNavigate();
  return <button onClick={() => void navigate(to)}>go</button>;
}

beforeEach(async () => {
  await prefetchPages();
  setUser({ ...defaultUserData, ...member });
});
afterEach(() => {
  act(() => closeAll());
  cleanup();
});

describe("a page's first requests, sent as the press names the page", () => {
  it.each([
    ["/", ["get_carousel_list", "get_game_list"]],
    ["/game/lately", ["get_game_list"]],
    ["/game/details/17", ["get_game_detail"]],
    ["/user/member", ["get_sign_info"]],
    ["/user/stored", ["get_recharge_list"]],
    ["/user/accountRecharge", ["get_user_data"]],
    ["/user/balance", ["get_user_data"]],
    ["/user/growth", ["get_user_data"]],
    ["/user/exchangeLog", ["get_user_data"]],
    ["/user/gameRes", ["get_user_data"]],
    ["/user/wish", ["get_user_ip"]],
    ["/user/collect", ["get_user_favorites"]],
    ["/user/tools", ["get_game_tools"]],
  ])("go out once each for %s, the page taking the answers sent ahead", async (path, first) => {
    const shell = installFakeShell({ ...storePlugin(), ...replies });
    await saveToken("T-8");
    render(
      <MemoryRouter initialEntries={["/help"]}>
        <HeroUIProvider>
          <ToastProvider disableAnimation />
          <RefreshProvider>
            <GoTo to={path} />
            <AppRoutes />
          </RefreshProvider>
        </HeroUIProvider>
      </MemoryRouter>,
    );
    await vi.waitFor(() => expect(document.querySelector("main")).not.toBeNull(), { timeout: 20_000 });
    // The page shown first has asked for its member.
    await vi.waitFor(() => expect(shell.argsOf("get_user_info")).toHaveLength(1));
    const before = shell.calls.length;
    await act(async () => screen.getByText("go").click());
    await act(() => new Promise((resolve) => setTimeout(resolve, 100)));
    const sent = shell.calls.slice(before).map(({ cmd }) => cmd);
    for (const command of ["get_user_info", ...first])
      expect(
        sent.filter((cmd) => cmd === command),
        command,
      ).toHaveLength(1);
  });
});

import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import { HeroUIProvider } from "@heroui/react";
import { BrowserRouter, useNavigate } from "react-router";
import { RefreshProvider } from "@/state/refresh";
import { AppRoutes, prefetchPages } from "./routes";

vi.mock("@/state/pushChannel", () => ({ emit: vi.fn(), connectPushChannel: vi.fn() }));
// The help page's chunk comes when the test lets it.
const chunk = vi.hoisted(() => {
  let release = () => {};
  const arrived = new Promise<void>((resolve) => (release = resolve));
  return { arrived, release: () => release() };
});
vi.mock("@/pages/HelpPage", async (load) => {
  await chunk.arrived;
  return load();
});

function GoTo({ to }: { to: string }) {
  const navigate = useNavigate();
  return <button onClick={() => void navigate(to)}>go</button>;
}

// Its own file: the pages' chunks must not have been fetched by an earlier test.
function openAt(path: string, to: string) {
  window.history.replaceState(null, "", path);
  render(
    <BrowserRouter useTransitions={false}>
      <HeroUIProvider>
        <RefreshProvider>
          <GoTo to={to} />
          <AppRoutes />
        </RefreshProvider>
      </HeroUIProvider>
    </BrowserRouter>,
  );
}

// React hides a page that a fallback stands in for, and keeps it in the document.
const shown = (text: string) => screen.queryAllByText(text).some((element) => !element.closest('[style*="display: none"]'));

// React schedules as in the web view, not through act's queue, which renders what it holds at once.
async function outsideAct(body: () => Promise<void>) {
  const scope = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
  const before = scope.IS_REACT_ACT_ENVIRONMENT;
  scope.IS_REACT_ACT_ENVIRONMENT = false;
  try {
    await body();
  } finally {
    scope.IS_REACT_ACT_ENVIRONMENT = before;
  }
}

afterEach(cleanup);

describe("page changes", () => {
  it("keeps the page shown while the next page's chunk is still to come", async () => {
    openAt("/", "/help");
    expect(screen.getByText("全部游戏")).toBeTruthy();
    let blank = false;
    const watch = new MutationObserver(() => {
      if (!shown("全部游戏") && !shown("帮助中心")) blank = true;
    });
    watch.observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });
    await outsideAct(async () => {
      screen.getByText("go").click();
      await new Promise((resolve) => setTimeout(resolve, 100));
      expect(shown("全部游戏")).toBe(true);
      chunk.release();
      await waitFor(() => expect(screen.getByText("帮助中心")).toBeTruthy(), { timeout: 20_000 });
    });
    watch.disconnect();
    expect(screen.queryByText("全部游戏")).toBeNull();
    expect(blank).toBe(false);
  });

  it("draws a fetched page in the turn of the press, not in a later task", async () => {
    chunk.release();
    await prefetchPages();
    openAt("/game/lately", "/help");
    await act(async () => {});
    await outsideAct(async () => {
      screen.getByText("go").click();
      await Promise.resolve();
      // A transition would still wait for the scheduler's next task here.
      expect(screen.queryByText("帮助中心")).not.toBeNull();
    });
  });
});

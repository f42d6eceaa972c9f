import type { ReactNode } from "react";
import { render } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { HeroUIProvider } from "@heroui/react";
import { RefreshProvider, useRefresh } from "@/state/refresh";

function Content({ children }: { children: ReactNode }) {
  const { contentRefreshKey, pageRefreshKey } = useRefresh();
  return (
    <>
      <output data-testid="page-refresh">{pageRefreshKey}</output>
      <main key={contentRefreshKey}>{children}</main>
    </>
  );
}

/** Renders a form page's content as the page layout holds it: rebuilt on every content refresh. */
export function renderPage(page: ReactNode) {
  return render(
    <MemoryRouter>
      <HeroUIProvider>
        <RefreshProvider>{page}</RefreshProvider>
      </HeroUIProvider>
    </MemoryRouter>,
  );
}

export { Content as RebuiltContent };

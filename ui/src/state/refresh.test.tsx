import { describe, expect, it } from "vitest";
import { act, render, renderHook } from "@testing-library/react";
import { useEffect } from "react";
import { RefreshProvider, useRefresh } from "./refresh";

describe("refresh context", () => {
  it("fails outside its provider with its message", () => {
    expect(() => renderHook(() => useRefresh())).toThrow("useRefresh 必须在 RefreshProvider 中使用");
  });

  it("raises both counters by one a call, and a child keyed by the content key is built anew", () => {
    let mounts = 0;
    let seen = { contentRefreshKey: -1, pageRefreshKey: -1, refreshContent: () => {} };
    function Child() {
      useEffect(() => {
        mounts++;
      }, []);
      return null;
    }
    function Page() {
      seen = useRefresh();
      return <Child key={seen.contentRefreshKey} />;
    }
    render(
      <RefreshProvider>
        <Page />
      </RefreshProvider>,
    );
    expect(seen).toMatchObject({ contentRefreshKey: 0, pageRefreshKey: 0 });
    expect(mounts).toBe(1);
    act(() => {
      seen.refreshContent();
      seen.refreshContent();
    });
    expect(seen).toMatchObject({ contentRefreshKey: 2, pageRefreshKey: 2 });
    expect(mounts).toBe(2);
  });
});

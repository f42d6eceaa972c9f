import { useEffect, type ReactNode } from "react";
import { render } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { DialogSlotsProvider, type DialogSlots } from "@/components/DialogSlots";
import { defaultUserData, useUserStore, type MemberRecord } from "@/state/member";
import { RefreshProvider, useRefresh } from "@/state/refresh";

const noDialog = () => null;

function RefreshCounter({ onRefresh }: { onRefresh: (count: number) => void }) {
  const { contentRefreshKey } = useRefresh();
  useEffect(() => {
    if (contentRefreshKey > 0) onRefresh(contentRefreshKey);
  }, [contentRefreshKey, onRefresh]);
  return null;
}

/**
 * Renders member-page pieces as the pages host them: a logged-in member (fields over the default
 * record), the refresh context (its content refreshes counted), a router and dialog slots.
 */
export function renderForMember(ui: ReactNode, { member = {}, slots = {} }: { member?: Partial<MemberRecord>; slots?: Partial<DialogSlots> } = {}) {
  // Straight into the store: the push channel has nothing to do with these pieces.
  useUserStore.getState().setUserData({ ...defaultUserData, memberlist_id: 10086, username: "yunxiao88", ...member });
  const refreshes = { count: 0 };
  const counted = (count: number) => (refreshes.count = count);
  const wrap = (inner: ReactNode) => (
    <MemoryRouter>
      <RefreshProvider>
        <DialogSlotsProvider slots={{ LoginDialog: noDialog, DownloadDialog: noDialog, ...slots }}>{inner}</DialogSlotsProvider>
        <RefreshCounter onRefresh={counted} />
      </RefreshProvider>
    </MemoryRouter>
  );
  const view = render(wrap(ui));
  /** Renders the pieces again with new properties, inside the same providers. */
  const rerender = (next: ReactNode) => view.rerender(wrap(next));
  return { ...view, rerender, refreshes };
}

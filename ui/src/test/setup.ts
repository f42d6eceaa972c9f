import { afterEach } from "vitest";
import { dropStartedCalls } from "@/api/startAhead";

// jsdom lacks a few browser interfaces that the component kit and the carousel call on mount.
class NoopObserver {
  observe() {}
  unobserve() {}
  disconnect() {}
  takeRecords() {
    return [];
  }
}

globalThis.ResizeObserver ??= NoopObserver as unknown as typeof ResizeObserver;
globalThis.IntersectionObserver ??= NoopObserver as unknown as typeof IntersectionObserver;

if (!globalThis.CSS?.escape) {
  (globalThis as { CSS?: unknown }).CSS = {
    ...(globalThis.CSS ?? {}),
    escape: (value: string) => value.replace(/[^a-zA-Z0-9_-]/g, (c) => "\\" + c),
  };
}

window.matchMedia ??= (query: string) =>
  ({
    matches: false,
    media: query,
    onchange: null,
    addListener() {},
    removeListener() {},
    addEventListener() {},
    removeEventListener() {},
    dispatchEvent: () => false,
  }) as MediaQueryList;

// An answer a page's route sent ahead belongs to that test's shell.
afterEach(() => dropStartedCalls());

// A page's first requests go out as soon as a press names the page, while the page is still
// being drawn: drawing a member page takes longer than the service takes to answer, so the
// answer is in by the time the page asks for it.

/** A loader whose call can be sent ahead of the one who will make it. */
export type StartableLoader<A extends unknown[], R> = ((...args: A) => Promise<R>) & {
  /** Sends the call now; the next call with the same arguments takes its answer. */
  start: (...args: A) => void;
};

// An answer started ahead waits this long for its caller; later, the caller asks afresh.
const heldMs = 3000;

type Held = { answer: Promise<unknown>; until: number };
const loaders = new Set<Map<string, Held>>();

/** `load` made startable: an answer held for the same arguments is taken once, fresh or not at all. */
export function startable<A extends unknown[], R>(load: (...args: A) => Promise<R>): StartableLoader<A, R> {
  const held = new Map<string, Held>();
  loaders.add(held);
  const fresh = (key: string) => {
    const entry = held.get(key);
    return entry && entry.until >= performance.now() ? (entry.answer as Promise<R>) : undefined;
  };
  const take = (key: string) => {
    const answer = fresh(key);
    held.delete(key);
    return answer;
  };
  const loader = (...args: A) => take(JSON.stringify(args)) ?? load(...args);
  loader.start = (...args: A) => {
    const key = JSON.stringify(args);
    if (fresh(key)) return;
    const answer = load(...args);
    // A failure is its caller's to handle, once it asks.
    answer.catch(() => {});
    held.set(key, { answer, until: performance.now() + heldMs });
  };
  return loader;
}

/** Drops every answer held: the member they were asked for is no longer the one logged in. */
export function dropStartedCalls(): void {
  for (const held of loaders) held.clear();
}

import { afterEach, describe, expect, it, vi } from "vitest";
import { dropStartedCalls, startable } from "./startAhead";

afterEach(() => vi.useRealTimers());

function counted() {
  let sent = 0;
  const load = startable(async (kind: string) => `${kind} #${++sent}`);
  return { load, sent: () => sent };
}

describe("a loader started ahead", () => {
  it.each([
    ["the next call takes the answer started", (l: ReturnType<typeof counted>["load"]) => l.start("a"), ["a", "a"], ["a #1", "a #2"], 2],
    ["two starts send one call", (l: ReturnType<typeof counted>["load"]) => (l.start("a"), l.start("a")), ["a"], ["a #1"], 1],
    ["other arguments are not shared", (l: ReturnType<typeof counted>["load"]) => l.start("a"), ["b", "a"], ["b #2", "a #1"], 2],
    ["nothing started: each call sends", () => {}, ["a", "a"], ["a #1", "a #2"], 2],
    ["a drop forgets what was started", (l: ReturnType<typeof counted>["load"]) => (l.start("a"), dropStartedCalls()), ["a"], ["a #2"], 2],
  ])("%s", async (_name, before, calls, answers, sent) => {
    const loader = counted();
    before(loader.load);
    const got = [];
    for (const kind of calls) got.push(await loader.load(kind));
    expect(got).toEqual(answers);
    expect(loader.sent()).toBe(sent);
  });

  it("asks afresh once the answer started has waited too long", async () => {
    vi.useFakeTimers();
    const loader = counted();
    loader.load.start("a");
    vi.advanceTimersByTime(3001);
    expect(await loader.load("a")).toBe("a #2");
  });

  it("holds a failure for its caller as it came", async () => {
    const load = startable(() => Promise.reject(new Error("refused")));
    load.start();
    await expect(load()).rejects.toThrow("refused");
  });
});

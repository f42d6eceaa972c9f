import { describe, expect, it } from "vitest";
import { canSignToday, readSignInEntry, streakRewards, weekDays, type SignInEntry } from "./signIn";

const entry = (is_complete: number | string, is_today: number | string, day = 1): SignInEntry => ({
  is_complete,
  is_today,
  continuous_days: day,
  type: "福利金",
  num: 2,
});

describe("the week strip from the service's entries", () => {
  it.each([
    ["a signed first day: no connector", [entry(1, 0)], 0, [["signed", "check", "none"]]],
    [
      "signed days after the first: amber connectors",
      [entry(1, 0), entry("1", 0)],
      0,
      [
        ["signed", "check", "none"],
        ["signed", "check", "amber"],
      ],
    ],
    [
      "today not signed yet",
      [entry(1, 0), entry(0, 1)],
      0,
      [
        ["signed", "check", "none"],
        ["toSign", "dot", "grey"],
      ],
    ],
    ["today signed (isign not 0): grey tile, grey connector", [entry(0, 1)], 1, [["signed", "check", "grey"]]],
    ["isign as the text 0 counts as not signed for the tile", [entry(0, "1")], "0", [["toSign", "dot", "grey"]]],
    ["a day to come", [entry(0, 0)], 0, [["toSign", "dot", "grey"]]],
    ["an empty list", [], 0, []],
  ] as const)("%s", (_, entries, isign, rows) => {
    expect(weekDays([...entries], isign).map((d) => [d.tile, d.mark, d.connector])).toEqual(rows);
  });

  it("shows at most seven days, and entries 8 to 12 as streak rewards", () => {
    const twelveAndMore = Array.from({ length: 14 }, (_, i) => entry(0, 0, i + 1));
    expect(weekDays(twelveAndMore, 0)).toHaveLength(7);
    expect(streakRewards(twelveAndMore).map((e) => e.continuous_days)).toEqual([8, 9, 10, 11, 12]);
    expect(streakRewards(twelveAndMore.slice(0, 7))).toEqual([]);
  });

  it.each([
    [0, true],
    ["0", false],
    [1, false],
  ])("the sign button for isign %j: %s", (isign, offered) => {
    expect(canSignToday(isign)).toBe(offered);
  });
});

describe("reading a sign-in entry", () => {
  const huge = "签".repeat(300_000);
  it.each([
    ["an object", { n: 1 }, "", 0],
    ["a list", [1], "", 0],
    ["null", null, "", 0],
    ["a huge text", huge, huge, huge],
    ["a number", 2, "2", 2],
  ])("%s in every field", (_name, value, text, code) => {
    expect(readSignInEntry({ is_complete: value, is_today: value, continuous_days: value, type: value, num: value })).toEqual({
      is_complete: code,
      is_today: code,
      continuous_days: code,
      type: text,
      num: code,
    });
  });

  it.each([null, 3, "day", [{ type: "x" }]])("no entry for %j", (value) => {
    expect(readSignInEntry(value)).toBeNull();
  });
});

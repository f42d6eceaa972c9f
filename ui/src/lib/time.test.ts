import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { formatTime, openTimeText } from "./time";

// The test run's time zone is Asia/Shanghai (UTC+8, no daylight saving).
const now = Date.UTC(2024, 2, 5, 1, 7, 1) / 1000; // 2024-03-05 09:07:01 local

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(now * 1000 + 400); // a fraction of a second past, which is dropped
});

afterEach(() => {
  vi.useRealTimers();
});

describe("formatTime", () => {
  it.each([
    [0, ""],
    ["", ""],
    ["0", ""],
    [undefined, ""],
    [null, ""],
    ["abc", ""],
    [now, "2024-03-05 09:07:01"],
    [String(now), "2024-03-05 09:07:01"],
    [1, "1970-01-01 08:00:01"],
  ])("%j gives %j", (value, text) => {
    expect(formatTime(value)).toBe(text);
  });
});

describe("openTimeText", () => {
  it.each([
    ["0", 0, "已开服"],
    ["negative", -5, "已开服"],
    ["the empty text", "", "已开服"],
    ["one day ahead", now + 86_400, "距离开服还有01天00秒."],
    ["a day, an hour, a minute and a second ahead", now + 90_061, "距离开服还有01天01时01分01秒."],
    ["an hour ahead", now + 3_600, "距离开服还有01时00秒."],
    ["59 s ahead", now + 59, "距离开服还有59秒."],
    ["123 days ahead", now + 123 * 86_400 + 10, "距离开服还有123天10秒."],
    ["a numeric text ahead", String(now + 61), "距离开服还有01分01秒."],
    ["now", now, "03月05日09时07分首区开放."],
    ["10 s ago", now - 10, "03月05日09时06分首区开放."],
    ["an opening on another day", Date.UTC(2024, 2, 5, 2, 0, 0) / 1000 - 86_400, "03月04日10时00分首区开放."],
  ])("%s", (_name, value, text) => {
    expect(openTimeText(value)).toBe(text);
  });
});

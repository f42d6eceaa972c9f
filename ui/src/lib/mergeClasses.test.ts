import { describe, expect, it } from "vitest";
import { mergeClasses } from "./mergeClasses";

describe("mergeClasses", () => {
  it.each([
    [["px-2", false, null, undefined, "", 0], "px-2"],
    [["px-2 py-1", "px-4"], "py-1 px-4"],
    [[["text-sm", { "text-lg": true, hidden: false }]], "text-lg"],
    [["bg-primary/10", "bg-primary/5"], "bg-primary/5"],
    [["w-[210px] h-[32px]", "w-[110px]"], "h-[32px] w-[110px]"],
  ])("%j gives %j", (inputs, expected) => {
    expect(mergeClasses(...inputs)).toBe(expected);
  });
});

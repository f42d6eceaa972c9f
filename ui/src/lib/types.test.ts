import { describe, expect, it } from "vitest";
import { isJsonObjectText, isObject, readCode, readFlatRecord, readList, readObject, readText } from "./types";

const huge = "长".repeat(300_000);

// What a broken or hostile service may put in any field, and what each reader makes of it.
describe("field readers", () => {
  it.each([
    ["a text", "龙城", "龙城", "龙城", {}],
    ["the empty text", "", "", "", {}],
    ["a huge text", huge, huge, huge, {}],
    ["a number", 12, "12", 12, {}],
    ["NaN", NaN, "", 0, {}],
    ["Infinity", Infinity, "", 0, {}],
    ["an object", { zh: "龙城" }, "", 0, { zh: "龙城" }],
    ["a list", ["龙城"], "", 0, {}],
    ["null", null, "", 0, {}],
    ["missing", undefined, "", 0, {}],
    ["true", true, "", 0, {}],
  ])("%s: as a text, a code and an object", (_name, value, text, code, object) => {
    expect(readText(value)).toBe(text);
    expect(readCode(value)).toBe(code);
    expect(readObject(value)).toEqual(object);
  });

  it("texts and codes fall back to the empty value they are given", () => {
    expect(readText(null, "0")).toBe("0");
    expect(readText("", "0")).toBe("");
    expect(readCode({}, "")).toBe("");
  });

  it.each([
    ["a list: every element read, those read as none left out", [1, "x", 2, null], [1, 2]],
    ["an empty list", [], []],
    ["an object", { 0: 1 }, []],
    ["a text", "1,2", []],
    ["a number", 3, []],
    ["null", null, []],
  ])("readList of %s", (_name, value, expected) => {
    expect(readList(value, (element) => (typeof element === "number" ? element : null))).toEqual(expected);
  });

  it("a flat record keeps texts and numbers and empties the rest; no record for what is no object", () => {
    expect(readFlatRecord({ id: 7, info: "签到", num: { n: 1 }, type: [1], time: null, ok: true, big: huge, bad: NaN })).toEqual({
      id: 7,
      info: "签到",
      num: "",
      type: "",
      time: "",
      ok: "",
      big: huge,
      bad: 0,
    });
    for (const value of [null, [], "row", 5]) expect(readFlatRecord(value)).toBeNull();
  });
});

describe("isJsonObjectText", () => {
  it.each([
    ["[1]", true],
    ["{}", true],
    ['{"event":"ping"}', true],
    [" [] ", true],
    ["null", false],
    ["5", false],
    ['"text"', false],
    ["true", false],
    ["{", false],
    ["", false],
  ])("%j gives %s", (text, expected) => {
    expect(isJsonObjectText(text)).toBe(expected);
  });
});

describe("isObject", () => {
  it.each([
    [{}, true],
    [Object.create(null), true],
    [JSON.parse('{"a":1}'), true],
    [[], false],
    [null, false],
    [new Date(0), false],
    [new Map(), false],
    [5, false],
    ["5", false],
    [undefined, false],
  ])("%o: object %s", (value, object) => {
    expect(isObject(value)).toBe(object);
  });
});

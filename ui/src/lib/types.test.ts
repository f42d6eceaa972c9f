import { describe, expect, it } from "vitest";
import { isJsonObjectText, isNumber, isObject } from "./types";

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

describe("isObject and isNumber", () => {
  it.each([
    [{}, true, false],
    [Object.create(null), true, false],
    [JSON.parse('{"a":1}'), true, false],
    [[], false, false],
    [null, false, false],
    [new Date(0), false, false],
    [new Map(), false, false],
    [5, false, true],
    [NaN, false, true],
    ["5", false, false],
    [undefined, false, false],
  ])("%o: object %s, number %s", (value, object, number) => {
    expect(isObject(value)).toBe(object);
    expect(isNumber(value)).toBe(number);
  });
});

import { describe, expect, it } from "vitest";
import { maskMobile, maskQq } from "./masking";

describe("masked numbers", () => {
  it.each([
    ["eleven digits", "13812345678", "138****5678"],
    ["a country prefix: the first run of eleven digits, the rest unchanged", "+8613812345678", "+861****345678"],
    ["twelve digits: the digit after the run shown", "138123456789", "138****56789"],
    ["no run of eleven digits", "1381234567", "1381234567"],
    ["digits broken by a hyphen", "138-1234-5678", "138-1234-5678"],
    ["nothing bound", "", ""],
  ])("mobile, %s", (_, mobile, shown) => {
    expect(maskMobile(mobile)).toBe(shown);
  });

  it.each([
    ["a long number", "12345678", "123******"],
    ["fewer than three characters: whole, then the asterisks", "12", "12******"],
    ["exactly three", "123", "123******"],
    ["none", "", ""],
  ])("QQ, %s", (_, qq, shown) => {
    expect(maskQq(qq)).toBe(shown);
  });
});

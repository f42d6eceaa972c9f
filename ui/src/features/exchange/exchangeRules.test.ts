import { describe, expect, it } from "vitest";
import { fieldError, gameCurrencies, paymentTypes } from "./exchangeRules";

const names = [
  { type: "1", name: "苍穹币" },
  { type: 3, name: "会员币" },
];

describe("the exchange's options from the game record", () => {
  it.each([
    [
      "1,7,3: types outside 1 to 5 left out, order kept",
      "1,7,3",
      [
        ["1", "苍穹币"],
        ["3", "会员币"],
      ],
    ],
    ["1, 3: the part with a space is no type", "1, 3", [["1", "苍穹币"]]],
    [
      "5,4: a type without a name has an empty one",
      "5,4",
      [
        ["5", ""],
        ["4", ""],
      ],
    ],
    ["no text", undefined, []],
    ["toString is no type", "toString,2", [["2", ""]]],
  ])("zftype %s", (_, zftype, offered) => {
    expect(paymentTypes({ gamelist_id: 1, zftype, gamezftype: names }).map((t) => [t.type, t.name])).toEqual(offered);
  });

  it.each([
    ["htype 2 offers both currencies", 2, ["1", "2"]],
    ["htype as the text 2 likewise", "2", ["1", "2"]],
    ["htype 1 only the first", 1, ["1"]],
    ["no htype only the first", undefined, ["1"]],
  ])("%s", (_, htype, values) => {
    expect(gameCurrencies({ h1name: "元宝", h2name: "绑定元宝", htype }).map((c) => c.value)).toEqual(values);
  });

  it.each([
    ["one ideograph among 12 characters: the first rule wins", "abc中defghijk", "账号不能包含汉字"],
    ["3 characters", "abc", "账号长度不能小于4位"],
    ["exactly 4", "abcd", undefined],
    ["exactly 10", "abcdefghij", undefined],
    ["11 characters", "abcdefghijk", "账号长度不能超过10位"],
  ])("account, %s", (_, account, error) => {
    expect(fieldError("account", account)).toBe(error);
  });

  it("only the account has rules", () => {
    expect(fieldError("h1amount", "中")).toBeUndefined();
  });
});

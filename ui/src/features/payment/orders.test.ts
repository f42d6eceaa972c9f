import { describe, expect, it } from "vitest";
import {
  creditedTotal,
  membershipOrder,
  orderForTier,
  tierAction,
  tierButtonText,
  topUpOrder,
  withAmount,
  withMethod,
  type MembershipTier,
  type TopUpTier,
} from "./orders";

const tier = (buy?: MembershipTier["buy"]): MembershipTier => ({
  membervips_id: 2,
  name: "黄金会员",
  img: "/i.svg",
  mark: "/m.svg",
  bg: "gold",
  price: "98",
  youxiaoqi: "30",
  buy,
});
const tiers: TopUpTier[] = [
  { membercz_id: 1, num: "30", sum: "300", zs: "15", zsye: "15" },
  { membercz_id: 2, num: 100, sum: "1000", zs: "80", zsye: "" },
];

describe("the tier card's button", () => {
  it.each([
    ["a non-member, whatever buy says", 0, { status: 1, price: "68" }, "open", "开通会员"],
    ["membervips_id below 0 counts as none", -1, undefined, "open", "开通会员"],
    ["a member, buy.status the number 1", 1, { status: 1, price: "68" }, "upgrade", "升级会员（补差价 68 元）"],
    ["a member, buy.status the number 2", 1, { status: 2, price: "98" }, "renew", "续费会员"],
    ["a member, buy.status the text 1", 1, { status: "1", price: "68" }, undefined, undefined],
    ["a member, buy.status 0", "1", { status: 0 }, undefined, undefined],
    ["a member, no buy", 1, undefined, undefined, undefined],
  ] as const)("%s", (_, vipsId, buy, action, text) => {
    const t = tier(buy as MembershipTier["buy"]);
    expect(tierAction(vipsId, t)).toBe(action);
    if (action) expect(tierButtonText(action, t)).toBe(text);
  });
});

describe("the order records", () => {
  it("a top-up order: membervips_id 0, empty bg, name and mark, paytype 1, Alipay at first, and the tier's credit", () => {
    const order = withAmount(topUpOrder(10086), "30", tiers);
    expect(JSON.stringify(order)).toBe(
      '{"memberlist_id":10086,"membervips_id":0,"sum":"30","bg":"","name":"","mark":"","type":4,"paytype":1,"qq":"","typename":"支付宝","zsye":"15","sj":"300"}',
    );
    expect(creditedTotal(order)).toBe(315);
  });

  it("an amount matched loosely takes its tier's values, an empty bonus and no tier give 0", () => {
    expect(withAmount(topUpOrder(1), "100", tiers)).toMatchObject({ sum: "100", zsye: 0, sj: "1000" });
    expect(withAmount(topUpOrder(1), "77", tiers)).toMatchObject({ sum: "77", zsye: 0, sj: 0 });
  });

  it("the credited total is 0 before an amount is chosen", () => {
    expect(creditedTotal(topUpOrder(1))).toBe(0);
  });

  it.each([
    ["3", 3, "微信"],
    ["4", 4, "支付宝"],
  ])("the method %s sets type and typename", (code, type, typename) => {
    expect(withMethod(topUpOrder(1), code)).toMatchObject({ type, typename });
  });

  it.each([
    ["open", "98"],
    ["renew", "98"],
    ["upgrade", "68"],
  ] as const)("a membership order for %s carries sum %s, qq null, paytype 2, zsye and sj 0", (action, sum) => {
    const order = orderForTier(withMethod(membershipOrder(10086), "3"), tier({ status: 1, price: "68" }), action);
    expect(JSON.stringify(order)).toBe(
      `{"memberlist_id":10086,"membervips_id":2,"sum":"${sum}","bg":"gold","name":"黄金会员","mark":"/m.svg","type":3,"paytype":2,"qq":"null","typename":"微信","zsye":0,"sj":0}`,
    );
  });
});

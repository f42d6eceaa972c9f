import { looseNumber } from "@/lib/types";

/** One entry of the service's `czzs` list. */
export interface TopUpTier {
  membercz_id?: number | string;
  num: number | string;
  sum: number | string;
  zs?: number | string;
  zsye?: number | string;
}

/** One entry of the service's `vips` list. */
export interface MembershipTier {
  membervips_id: number | string;
  name: string;
  img?: string;
  mark?: string;
  bg?: string;
  price: number | string;
  youxiaoqi?: number | string;
  zsye?: number | string;
  lqye?: number | string;
  gold?: number | string;
  qdccz?: number | string;
  czed?: number | string;
  dc?: string;
  buy?: { status?: unknown; price?: number | string };
}

/** The record `create_order` takes, its fields in the order the service reads them. */
export interface OrderRecord {
  memberlist_id: number;
  membervips_id: number | string;
  sum: number | string;
  bg: string;
  name: string;
  mark: string;
  type: number | string;
  paytype: number;
  qq: string;
  typename: string;
  zsye: number | string;
  sj: number | string;
}

export const topUpOrder = (memberId: number): OrderRecord => ({
  memberlist_id: memberId,
  membervips_id: 0,
  sum: 0,
  bg: "",
  name: "",
  mark: "",
  type: 4,
  paytype: 1,
  qq: "",
  typename: "支付宝",
  zsye: 0,
  sj: 0,
});

export const membershipOrder = (memberId: number): OrderRecord => ({ ...topUpOrder(memberId), paytype: 2, qq: "null" });

/** The two payment methods: code, name, and the pay label handed to the payment dialog. */
export const payMethods = [
  { code: "3", typename: "微信", payType: "微信扫码" },
  { code: "4", typename: "支付宝", payType: "支付宝扫码" },
] as const;

export const payTypeOf = (order: Pick<OrderRecord, "typename">) => order.typename + "扫码";

/** The order with a payment method chosen. */
export function withMethod(order: OrderRecord, code: string): OrderRecord {
  const method = payMethods.find((m) => m.code === code);
  return method ? { ...order, type: Number(code), typename: method.typename } : order;
}

/** The top-up order with an amount chosen: the credit and bonus of the first tier of that amount. */
export function withAmount(order: OrderRecord, value: string, tiers: TopUpTier[]): OrderRecord {
  const tier = tiers.find((t) => looseNumber(t.num) === looseNumber(value));
  const orZero = (v: unknown) => (v === undefined || v === null || v === "" ? 0 : (v as number | string));
  return { ...order, sum: value, zsye: orZero(tier?.zsye), sj: orZero(tier?.sum) };
}

/** What the member is credited: the chosen tier's sum and bonus, added as numbers. */
export const creditedTotal = (order: OrderRecord) => (looseNumber(order.sj) || 0) + (looseNumber(order.zsye) || 0);

type TierAction = "open" | "upgrade" | "renew";

/** The one action a tier card offers the member, if any; `buy.status` counts only as the number 1 or 2. */
export function tierAction(memberVipsId: unknown, tier: MembershipTier): TierAction | undefined {
  if (!(looseNumber(memberVipsId) > 0)) return "open";
  if (tier.buy?.status === 1) return "upgrade";
  if (tier.buy?.status === 2) return "renew";
  return undefined;
}

export const tierButtonText = (action: TierAction, tier: MembershipTier) =>
  action === "open" ? "开通会员" : action === "renew" ? "续费会员" : `升级会员（补差价 ${String(tier.buy?.price ?? "")} 元）`;

/** The membership order for a tier and action; the payment method chosen earlier stays. */
export function orderForTier(order: OrderRecord, tier: MembershipTier, action: TierAction): OrderRecord {
  return {
    ...order,
    membervips_id: tier.membervips_id,
    bg: tier.bg ?? "",
    name: tier.name,
    mark: tier.mark ?? "",
    qq: "null",
    sum: action === "upgrade" ? (tier.buy?.price ?? "") : tier.price,
  };
}

/** The benefits listed on a tier card, in their order. */
export function tierBenefits(tier: MembershipTier): string[] {
  const positive = (v: unknown) => looseNumber(v) > 0;
  const lines: string[] = [];
  if (positive(tier.zsye)) lines.push(`直接获得 福利金 ${tier.zsye}`);
  if (positive(tier.lqye)) lines.push(`每日可领取 会员币 ${tier.lqye}`);
  if (positive(tier.gold)) lines.push(`每日可领取 福利币 ${tier.gold}`);
  if (positive(tier.qdccz)) lines.push(`每日签到多送 成长值 ${tier.qdccz}`);
  if (positive(tier.czed)) lines.push(`充值游戏额外获得${tier.czed}%`);
  lines.push("会员自带补签功能，不会遗漏");
  return lines;
}

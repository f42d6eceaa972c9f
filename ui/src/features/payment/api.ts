// The stored-value page's service calls; each resolves to the command's result record.
import { callBackend, CommandNames, startable } from "@/api";
import { currentMemberId } from "@/state/member";
import { callAsMember } from "@/state/serviceCall";
import type { MembershipTier, OrderRecord, TopUpTier } from "./orders";
import type { OrderInfo } from "./PaymentDialog";

export const loadTiers = startable(() => callAsMember<{ czzs?: TopUpTier[]; vips?: MembershipTier[] }>(CommandNames.user.getRechargeList));

/** The order is for the member logged in as it is sent, whoever the form was first shown to. */
export const createOrder = (order: OrderRecord) =>
  callBackend<OrderInfo>(CommandNames.user.createOrder, { data: JSON.stringify({ ...order, memberlist_id: currentMemberId() }) });

/** `data` is the order's number as the service reads it, already JSON. */
export const checkOrder = (data: string) => callBackend(CommandNames.user.getOrderStatus, { data });

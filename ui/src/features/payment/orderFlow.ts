import { useState } from "react";
import { callBackend, CommandNames, failureText } from "@/api";
import { toast } from "@/lib/toast";
import { currentMemberId } from "@/state/member";
import type { OrderInfo } from "./PaymentDialog";
import type { OrderRecord } from "./orders";

/** Creates an order and holds what the payment dialog shows for it. */
export function useOrderFlow() {
  const [creating, setCreating] = useState(false);
  const [payment, setPayment] = useState<{ isOpen: boolean; orderInfo?: OrderInfo; payType: string }>({ isOpen: false, payType: "支付宝扫码" });

  /** True when the order was created and its payment dialog opened. */
  const create = async (order: OrderRecord, payType: string): Promise<boolean> => {
    setCreating(true);
    try {
      // The order is for the member logged in as it is sent, whoever the form was first shown to.
      const data = JSON.stringify({ ...order, memberlist_id: currentMemberId() });
      const result = await callBackend<OrderInfo>(CommandNames.user.createOrder, { data });
      if (result.code !== 0) {
        toast.error(failureText(result));
        return false;
      }
      setPayment({ isOpen: true, orderInfo: result.data, payType });
      toast.success(result.msg);
      return true;
    } catch {
      toast.error("订单创建失败，请稍后再试");
      return false;
    } finally {
      setCreating(false);
    }
  };

  const setPaymentOpen = (isOpen: boolean) => setPayment((p) => ({ ...p, isOpen }));
  return { creating, payment, create, setPaymentOpen };
}

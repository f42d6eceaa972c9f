import { useState } from "react";
import { failureText } from "@/api";
import { toast } from "@/lib/toast";
import { createOrder } from "./api";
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
      const result = await createOrder(order);
      if (result.code !== 0) {
        toast.error(failureText(result));
        return false;
      }
      setPayment({ isOpen: true, orderInfo: result.data, payType });
      toast.success(result.msg);
      return true;
    } finally {
      setCreating(false);
    }
  };

  const setPaymentOpen = (isOpen: boolean) => setPayment((p) => ({ ...p, isOpen }));
  return { creating, payment, create, setPaymentOpen };
}

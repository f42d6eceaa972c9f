import { useEffect, useRef } from "react";
import { TitledModal } from "@/components/TitledModal";
import { scaleMotion } from "@/lib/motion";
import { toast } from "@/lib/toast";
import { useRefresh } from "@/state/refresh";
import { checkOrder } from "./api";
import { AlipayMark, WechatMark } from "./PayMarks";

/** The data of a `create_order` answer. */
export interface OrderInfo {
  outTradeNo?: string;
  payAmount?: string | number;
  QrCode?: string;
}

interface PaymentDialogProps {
  orderInfo: OrderInfo | undefined;
  /** "微信扫码" or "支付宝扫码". */
  payType: string;
  isOpen: boolean;
  onOpenChange: (open: boolean) => void;
}

/** The payment QR code of a new order, asking once a second whether the order has been paid. */
export function PaymentDialog({ orderInfo, payType, isOpen, onOpenChange }: PaymentDialogProps) {
  const { refreshContent } = useRefresh();
  const timer = useRef<ReturnType<typeof setInterval>>(undefined);
  // The latest handlers, so that answers arriving after a close are still handled.
  const handlers = useRef({ onOpenChange, refreshContent });
  useEffect(() => {
    handlers.current = { onOpenChange, refreshContent };
  }, [onOpenChange, refreshContent]);
  const outTradeNo = orderInfo?.outTradeNo;

  useEffect(() => {
    if (!isOpen) return;
    const data = JSON.stringify(outTradeNo === undefined ? {} : { outTradeNo });
    // Each tick asks anew, whether or not earlier questions have been answered.
    timer.current = setInterval(() => {
      void checkOrder(data).then((result) => {
        if (result.code !== 0) return;
        toast.success(result.msg);
        clearInterval(timer.current);
        handlers.current.onOpenChange(false);
        handlers.current.refreshContent();
      });
    }, 1000);
    return () => clearInterval(timer.current);
  }, [isOpen, outTradeNo]);

  const close = () => {
    clearInterval(timer.current);
    onOpenChange(false);
  };

  return (
    <TitledModal title="支付界面" titleBackdrop isOpen={isOpen} onClose={close} width={410} motion={scaleMotion}>
      <div className="flex items-center justify-center gap-1">
        {payType === "微信扫码" ? <WechatMark /> : <AlipayMark />}
        <span>请使用 {payType}，支付</span>
        <span className="text-4xl font-bold text-red-800 dark:text-red-400" data-testid="pay-amount">
          {String(orderInfo?.payAmount ?? "")}
        </span>
        <span>元</span>
      </div>
      <div className="mx-auto flex h-[246px] w-[246px] items-center justify-center">
        {orderInfo?.QrCode && <img src={orderInfo.QrCode} alt="支付二维码" className="h-full w-full" />}
      </div>
      <p className="text-center">充值出现任何问题请联系客服处理</p>
    </TitledModal>
  );
}

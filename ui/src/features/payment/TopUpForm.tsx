import { useState } from "react";
import { Button, Form, Input, RadioGroup } from "@heroui/react";
import coinPicture from "@/assets/pictures/coin-u.svg";
import { RadioCardAmount } from "@/components/RadioCard";
import { ShimmerText } from "@/components/template/ShimmerText";
import { validationText } from "@/lib/validationText";
import type { MemberRecord } from "@/state/member";
import { creditedTotal, payTypeOf, topUpOrder, withAmount, withMethod, type TopUpTier } from "./orders";
import { useOrderFlow } from "./orderFlow";
import { PaymentDialog } from "./PaymentDialog";
import { payMethodOptions } from "./PayMethodOptions";
import { PlaceholderBars } from "./PlaceholderBars";
import { whiteShimmer } from "./whiteShimmer";

const groupClasses = { label: "text-foreground", wrapper: "gap-3" };

/** Account top-ups in the service's fixed amounts. */
export function TopUpForm({ Data, loading, user }: { Data: TopUpTier[]; loading: boolean; user: MemberRecord }) {
  const [order, setOrder] = useState(() => topUpOrder(user.memberlist_id));
  const flow = useOrderFlow();
  if (loading) return <PlaceholderBars />;

  return (
    <>
      <Form
        id="change-form"
        validationBehavior="native"
        className="gap-5"
        onSubmit={(event) => {
          event.preventDefault();
          if (Data.length > 0) void flow.create(order, payTypeOf(order));
        }}
      >
        <RadioGroup
          label="充值金额："
          orientation="horizontal"
          isRequired
          errorMessage={validationText}
          value={String(order.sum)}
          onValueChange={(value) => setOrder((o) => withAmount(o, value, Data))}
          classNames={groupClasses}
        >
          {Data.map((tier, index) => (
            <RadioCardAmount key={index} value={String(tier.num)}>
              <span className="flex w-full flex-col gap-1 py-1">
                <span className="flex items-start justify-between">
                  <span className="relative">
                    <img src={coinPicture} alt="" width={40} />
                    <span className="absolute left-0 top-0 text-tiny font-bold text-white">{Number(tier.sum) + Number(tier.zs)}</span>
                  </span>
                  <span className="w-[150px] rounded-full border border-[#ffb82c] px-2 text-center text-small">
                    {String(tier.sum)} <ShimmerText className={`text-[#cf7013] ${whiteShimmer}`}>+{String(tier.zs)}赠送</ShimmerText>
                  </span>
                </span>
                <span className="text-large font-bold text-primary">¥ {String(tier.num)}元</span>
              </span>
            </RadioCardAmount>
          ))}
        </RadioGroup>
        <RadioGroup
          label="支付方式："
          orientation="horizontal"
          isRequired
          errorMessage={validationText}
          value={String(order.type)}
          onValueChange={(value) => setOrder((o) => withMethod(o, value))}
          classNames={groupClasses}
        >
          {payMethodOptions()}
        </RadioGroup>
        <div className="flex items-center gap-2">
          <span>实际到账：</span>
          <img src={coinPicture} alt="" width={45} />
          <span className="text-large font-bold text-danger" data-testid="credited-total">
            {creditedTotal(order)}
          </span>
        </div>
        <Input
          label="联系QQ："
          labelPlacement="outside-left"
          isRequired
          errorMessage={validationText}
          isClearable
          placeholder="请输入联系QQ"
          value={order.qq}
          onValueChange={(qq) => setOrder((o) => ({ ...o, qq }))}
          onClear={() => setOrder((o) => ({ ...o, qq: "" }))}
          classNames={{ mainWrapper: "w-[365px]" }}
        />
        <Button type="submit" color="primary" variant="ghost" radius="full" className="h-[41px] w-[155px]" isLoading={flow.creating} isDisabled={Data.length === 0}>
          {flow.creating ? "订单创建中..." : "立即充值"}
        </Button>
      </Form>
      <PaymentDialog orderInfo={flow.payment.orderInfo} payType={flow.payment.payType} isOpen={flow.payment.isOpen} onOpenChange={flow.setPaymentOpen} />
    </>
  );
}

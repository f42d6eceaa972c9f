import { useState } from "react";
import { Button, RadioGroup } from "@heroui/react";
import { ShimmerText } from "@/components/template/ShimmerText";
import { TitledModal } from "@/components/TitledModal";
import { scaleMotion } from "@/lib/motion";
import type { MemberRecord } from "@/state/member";
import { pictureUrl } from "@/state/siteConfig";
import { membershipOrder, orderForTier, payTypeOf, tierAction, tierBenefits, tierButtonText, withMethod, type MembershipTier } from "./orders";
import { useOrderFlow } from "./orderFlow";
import { PaymentDialog } from "./PaymentDialog";
import { payMethodOptions } from "./PayMethodOptions";
import { PlaceholderBars } from "./PlaceholderBars";
import { whiteShimmer } from "./whiteShimmer";

function Banner({ tier, amount, height, badge }: { tier: MembershipTier; amount: string; height: number; badge: [number, number] }) {
  return (
    <div className="relative bg-cover bg-center" style={{ height, backgroundImage: `url(${pictureUrl(tier.img)})` }}>
      <div className="absolute left-[35px] top-1/2 z-10 flex -translate-y-1/2 flex-col">
        <ShimmerText className={`text-[22px] font-black italic text-primary ${whiteShimmer}`}>{tier.name}</ShimmerText>
        <span className="text-[18px] italic text-primary">{amount}</span>
        <ShimmerText className={`text-[#A8836B] ${whiteShimmer}`}>开通即可获得相应权益{String(tier.youxiaoqi ?? "")}天</ShimmerText>
      </div>
      {/* Sized by style: the base style's height:auto would draw the badge at its picture's own ratio. */}
      <img
        src={pictureUrl(tier.mark)}
        alt=""
        width={badge[0]}
        height={badge[1]}
        style={{ width: badge[0], height: badge[1] }}
        className="absolute -top-[35px] right-0 max-w-none"
        data-testid="tier-badge"
      />
    </div>
  );
}

/** The membership tiers as cards, each with the one action it offers, and the dialog that buys it. */
export function MembershipTiers({ Data, loading, user }: { Data: MembershipTier[]; loading: boolean; user: MemberRecord }) {
  const [order, setOrder] = useState(() => membershipOrder(user.memberlist_id));
  const [selected, setSelected] = useState<MembershipTier | undefined>(undefined);
  const [dialogOpen, setDialogOpen] = useState(false);
  const flow = useOrderFlow();
  if (loading) return <PlaceholderBars />;

  const pick = (tier: MembershipTier, action: NonNullable<ReturnType<typeof tierAction>>) => {
    setSelected(tier);
    setOrder((o) => orderForTier(o, tier, action));
    setDialogOpen(true);
  };

  const pay = async () => {
    if (await flow.create(order, payTypeOf(order))) setDialogOpen(false);
  };

  return (
    <>
      <div className="grid grid-cols-3 gap-4 pt-[35px]">
        {Data.map((tier, index) => {
          const action = tierAction(user.membervips_id, tier);
          return (
            <div key={index} className="rounded-small border border-default-300 bg-[#f3f3f3] shadow-small" data-tier-card={String(tier.membervips_id)}>
              <Banner tier={tier} amount={`${String(tier.price)} 元 ${String(tier.youxiaoqi ?? "")} 天`} height={154} badge={[240, 160]} />
              <div className="flex items-center justify-center gap-2 py-2 text-[#664630]">
                <span className="h-px w-[70px] bg-[#ebc8b2]" />
                会员权益
                <span className="h-px w-[70px] bg-[#ebc8b2]" />
              </div>
              <div className="h-[170px] overflow-y-auto px-4 text-small text-[#664630]">
                {tierBenefits(tier).map((line) => (
                  <p key={line}>{line}</p>
                ))}
                <p className="whitespace-pre-line">{tier.dc}</p>
              </div>
              {action && (
                <div className="p-3">
                  <Button fullWidth radius="full" color="primary" variant="ghost" className="h-[41px] bg-[#fff9ef]" onPress={() => pick(tier, action)}>
                    {tierButtonText(action, tier)}
                  </Button>
                </div>
              )}
            </div>
          );
        })}
      </div>
      <TitledModal title="开通会员" titleBackdrop isOpen={dialogOpen} onClose={() => setDialogOpen(false)} width={395} motion={scaleMotion}>
        {selected && (
          <div className="flex flex-col items-center gap-3">
            <div className="w-full overflow-hidden rounded-small">
              <Banner tier={selected} amount={`${String(order.sum)} 元`} height={154} badge={[160, 110]} />
            </div>
            <p className="self-start font-bold">支付方式</p>
            <RadioGroup
              aria-label="支付方式"
              orientation="horizontal"
              value={String(order.type)}
              onValueChange={(value) => setOrder((o) => withMethod(o, value))}
              classNames={{ wrapper: "gap-3" }}
            >
              {payMethodOptions("w-[145px]")}
            </RadioGroup>
            <Button color="primary" className="h-[40px] w-[300px]" isLoading={flow.creating} isDisabled={!Data.includes(selected)} onPress={pay}>
              {flow.creating ? "订单创建中..." : "确定支付"}
            </Button>
            <p className="text-small text-default-400">注：到期时间后，不会自动续费，请重新购买。</p>
          </div>
        )}
      </TitledModal>
      <PaymentDialog orderInfo={flow.payment.orderInfo} payType={flow.payment.payType} isOpen={flow.payment.isOpen} onOpenChange={flow.setPaymentOpen} />
    </>
  );
}

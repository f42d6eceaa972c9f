import { useState, type ReactNode } from "react";
import { Button, Card, CardBody } from "@heroui/react";
import { CrownOutlined, LinkOutlined, RetweetOutlined, RightOutlined, TransactionOutlined } from "@ant-design/icons";
import { useNavigate } from "react-router";
import { failureText } from "@/api";
import { useDialogSlots } from "@/components/DialogSlots";
import { mergeClasses } from "@/lib/mergeClasses";
import { toast } from "@/lib/toast";
import { isObject, looseNumber, readList } from "@/lib/types";
import type { MemberRecord } from "@/state/member";
import { useRefresh } from "@/state/refresh";
import { SiteConfig } from "@/state/siteConfig";
import { useMemberAction } from "@/state/useMemberAction";
import { claimDailyGift, loadExchangeGames } from "./api";
import { InviteDialog } from "./InviteDialog";
import { cardFrame, MemberTooltip } from "./ProfileCard";

const balances: [keyof MemberRecord, string][] = [
  ["bal", "苍穹币"],
  ["gbal", "福利金"],
  ["integral", "会员币"],
  ["gold", "包区点"],
];

const pill = "h-[28px] w-[125px] rounded-full border-1 px-2 text-[15px] font-bold";
const enabledPill = "border-[#ffb82c] bg-[#fff9ef] text-[#cf7013]";
const disabledPill = "border-[#ccc] bg-[#f3f3f3] text-[#999] opacity-100";

function Pill({
  icon,
  children,
  disabled = false,
  loading = false,
  className,
  onPress,
}: {
  icon: ReactNode;
  children: ReactNode;
  disabled?: boolean;
  loading?: boolean;
  className?: string;
  onPress?: () => void;
}) {
  return (
    <Button
      className={mergeClasses(pill, disabled ? disabledPill : enabledPill, className)}
      startContent={loading ? undefined : <span className="text-[16px]">{icon}</span>}
      isDisabled={disabled}
      isLoading={loading}
      onPress={onPress}
    >
      {children}
    </Button>
  );
}

/** What gift button a member sees: claimable, claimed, or members only. */
export function dailyGiftState(user: Pick<MemberRecord, "membervips_id" | "daylq">): "claim" | "claimed" | "membersOnly" {
  if (!(looseNumber(user.membervips_id) > 0)) return "membersOnly";
  return looseNumber(user.daylq?.status) === 0 ? "claim" : "claimed";
}

interface CurrencyCardProps {
  user: MemberRecord;
  refreshStatus: boolean;
  setRefreshStatus: (busy: boolean) => void;
}

/** The member's four balances and what can be claimed or exchanged with them. */
export function CurrencyCard({ user, setRefreshStatus }: CurrencyCardProps) {
  const navigate = useNavigate();
  const { refreshContent } = useRefresh();
  const { ExchangeDialog } = useDialogSlots();
  const [inviteOpen, setInviteOpen] = useState(false);
  const [exchangeOpen, setExchangeOpen] = useState(false);
  const [games, setGames] = useState<Record<string, unknown>[]>([]);
  const [loadingGames, setLoadingGames] = useState(false);
  const { busy: claiming, run: claimGift } = useMemberAction(claimDailyGift);
  const gift = dailyGiftState(user);

  const reload = () => {
    setRefreshStatus(true);
    setTimeout(() => {
      refreshContent();
      setRefreshStatus(false);
    }, 1000);
  };

  const openExchange = async () => {
    setLoadingGames(true);
    const result = await loadExchangeGames();
    if (result.code === 0) {
      setGames(readList(result.data, (game) => (isObject(game) ? game : null)));
      setExchangeOpen(true);
    } else toast.error(failureText(result));
    setLoadingGames(false);
  };

  return (
    <Card className={cardFrame} shadow="md">
      <CardBody className="relative h-[270px] px-[15px] py-[11px]" data-testid="currency-card">
        <div className="flex items-center justify-between">
          <span className="flex items-center gap-2 text-xl font-bold text-[#664630]">
            我的货币
            <MemberTooltip content="点击此处可刷新货币信息">
              <button type="button" aria-label="刷新货币信息" className="cursor-pointer text-[#f07700]" onClick={reload}>
                <RetweetOutlined />
              </button>
            </MemberTooltip>
          </span>
          <span className="flex gap-4 text-default-500">
            <MemberTooltip content="点击可查看账户的所有储值记录">
              <button type="button" className="flex cursor-pointer items-center gap-1" onClick={() => navigate("/user/accountRecharge")}>
                储值记录 <RightOutlined />
              </button>
            </MemberTooltip>
            <MemberTooltip content="点击可查看所有货币记录">
              <button type="button" className="flex cursor-pointer items-center gap-1" onClick={() => navigate("/user/balance")}>
                货币记录 <RightOutlined />
              </button>
            </MemberTooltip>
          </span>
        </div>

        <div className="mt-[36px] grid grid-cols-4 text-center">
          {balances.map(([field, name]) => (
            <div key={field} data-balance={field}>
              <div className="text-[26px] font-bold text-[#f07700]">{String(user[field])}</div>
              <div className="text-[#333]">{name}</div>
            </div>
          ))}
        </div>

        <div className="mt-[32px] flex justify-around">
          <Pill icon={<TransactionOutlined />} loading={loadingGames} onPress={openExchange}>
            游戏兑换
          </Pill>
          {looseNumber(SiteConfig.dist?.open) === 1 &&
            (looseNumber(user.yqbdzt) === 1 ? (
              <Pill icon={<LinkOutlined />} disabled>
                已完成绑定
              </Pill>
            ) : (
              <Pill icon={<LinkOutlined />} onPress={() => setInviteOpen(true)}>
                绑定邀请码
              </Pill>
            ))}
          {gift === "claim" ? (
            <Pill icon={<CrownOutlined />} className="w-[135px]" loading={claiming} onPress={claimGift}>
              会员每日领取
            </Pill>
          ) : (
            <Pill icon={<CrownOutlined />} disabled>
              {gift === "claimed" ? "今日已领取" : "会员可领取"}
            </Pill>
          )}
        </div>

        <div className="absolute bottom-[15px] right-[22px] flex items-center gap-1">
          <span className="text-tiny text-default-500">累计已领数量</span>
          <span className="text-small text-[#f07700]" data-testid="daily-gift-count">
            {user.daylq?.num === undefined ? "" : String(user.daylq.num)}
          </span>
        </div>
      </CardBody>
      <InviteDialog isOpen={inviteOpen} onOpenChange={setInviteOpen} />
      {ExchangeDialog && <ExchangeDialog model={2} games={games} isOpen={exchangeOpen} onOpenChange={setExchangeOpen} />}
    </Card>
  );
}

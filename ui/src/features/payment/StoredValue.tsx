import { useEffect, useState, type ReactNode } from "react";
import { Card, CardBody, CardHeader, Divider, Link, Tooltip } from "@heroui/react";
import { ExportOutlined, RightOutlined } from "@ant-design/icons";
import { failureText } from "@/api";
import { tooltipMotion } from "@/lib/motion";
import { toast } from "@/lib/toast";
import { useUserStore } from "@/state/member";
import { useRefresh } from "@/state/refresh";
import { loadTiers } from "./api";
import { MembershipTiers } from "./MembershipTiers";
import type { MembershipTier, TopUpTier } from "./orders";
import { StoredValueRules } from "./StoredValueRules";
import { TopUpForm } from "./TopUpForm";

function PageCard({ title, extra, children }: { title: string; extra?: ReactNode; children: ReactNode }) {
  return (
    <Card shadow="none" className="w-full">
      <CardHeader className="flex justify-between bg-content2 text-lg font-bold text-primary">
        <span>{title}</span>
        {extra}
      </CardHeader>
      <Divider />
      <CardBody>{children}</CardBody>
    </Card>
  );
}

const noTiers = { czzs: [], vips: [] };

/** Account top-ups and memberships, loaded together with one request. */
export function StoredValue() {
  const { pageRefreshKey } = useRefresh();
  const user = useUserStore((s) => s.userData);
  const [loading, setLoading] = useState(true);
  const [tiers, setTiers] = useState<{ czzs: TopUpTier[]; vips: MembershipTier[] }>(noTiers);

  useEffect(() => {
    let live = true;
    (async () => {
      setLoading(true);
      const result = await loadTiers();
      if (!live) return;
      if (result.code === 0) setTiers({ czzs: result.data.czzs ?? [], vips: result.data.vips ?? [] });
      else {
        // No form offers tiers the service did not just confirm.
        setTiers(noTiers);
        toast.error(failureText(result));
      }
      setLoading(false);
    })();
    return () => {
      live = false;
    };
  }, [pageRefreshKey]);

  return (
    <div className="mx-auto flex w-full flex-col gap-4">
      <PageCard
        title="账户储值"
        extra={
          <span className="flex items-center gap-4 text-medium">
            <Link href="/user/member" className="gap-1 text-primary">
              返回玩家中心 <ExportOutlined />
            </Link>
            <Tooltip content="点击可查看账户的所有储值记录" color="primary" closeDelay={0} motionProps={tooltipMotion}>
              <Link href="/user/accountRecharge" className="gap-1 text-foreground">
                储值记录 <RightOutlined />
              </Link>
            </Tooltip>
          </span>
        }
      >
        <TopUpForm Data={tiers.czzs} loading={loading} user={user} />
      </PageCard>
      <PageCard title="开通会员（各类型会员不叠加，开通低级会员可补差价升级高级会员-根据剩余时间定位价格。）">
        <MembershipTiers Data={tiers.vips} loading={loading} user={user} />
      </PageCard>
      <PageCard title="详情说明">
        <StoredValueRules />
      </PageCard>
    </div>
  );
}

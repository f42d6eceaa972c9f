import { useEffect, useState } from "react";
import { Card, CardBody, CardHeader, Divider, Spinner } from "@heroui/react";
import { readList } from "@/lib/types";
import { useUserStore } from "@/state/member";
import { loadSignInfo } from "./api";
import { CurrencyCard } from "./CurrencyCard";
import { ProfileCard } from "./ProfileCard";
import { SignInStrip } from "./SignInStrip";
import { readSignInEntry, type SignInEntry } from "./signIn";

/** The member's home: profile and currencies side by side, the daily sign-in below. */
export function MemberCentre() {
  const user = useUserStore((s) => s.userData);
  const [refreshStatus, setRefreshStatus] = useState(false);
  const [signInfo, setSignInfo] = useState<SignInEntry[]>([]);

  useEffect(() => {
    let live = true;
    void loadSignInfo().then((result) => {
      if (live && result.code === 0) setSignInfo(readList(result.data, readSignInEntry));
    });
    return () => {
      live = false;
    };
  }, []);

  return (
    <section className="mx-auto w-full">
      <Card shadow="none">
        <CardHeader className="bg-content2 text-xl font-bold text-primary">会员中心</CardHeader>
        <Divider />
        <CardBody className="bg-content2">
          {refreshStatus ? (
            <div className="flex justify-center pt-20">
              <Spinner size="lg" label="数据加载中..." />
            </div>
          ) : (
            <>
              <div className="flex gap-3">
                <ProfileCard user={user} />
                <CurrencyCard user={user} refreshStatus={refreshStatus} setRefreshStatus={setRefreshStatus} />
              </div>
              <div className="mt-3 w-full rounded-medium bg-[#fff9ef] px-[15px] py-[11px] shadow-medium dark:bg-[#f5e6d3]">
                <h3 className="text-center text-xl font-bold text-[#664630]">每日福利签到</h3>
                <SignInStrip signInfo={signInfo} />
              </div>
            </>
          )}
        </CardBody>
      </Card>
    </section>
  );
}

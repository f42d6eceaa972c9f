import { useState, type ReactNode } from "react";
import { Button, Card, CardBody, Divider, Image, Progress, Tooltip } from "@heroui/react";
import { IdcardOutlined, MobileOutlined, QqOutlined } from "@ant-design/icons";
import { useNavigate } from "react-router";
import growthArrow from "@/assets/pictures/growth-arrow.svg";
import phoneIcon from "@/assets/pictures/phone.svg";
import privilegesPicture from "@/assets/pictures/privileges.svg";
import realNameIcon from "@/assets/pictures/real-name.svg";
import verifiedBadge from "@/assets/pictures/verified.svg";
import { tooltipMotion } from "@/lib/motion";
import { looseNumber } from "@/lib/types";
import type { MemberRecord } from "@/state/member";
import { pictureUrl } from "@/state/siteConfig";
import { maskMobile, maskQq } from "./masking";
import { MobileDialog } from "./MobileDialog";
import { RealNameDialog } from "./RealNameDialog";

export const cardFrame = "w-1/2 rounded-medium bg-[#fff9ef] shadow-medium dark:bg-[#f5e6d3]";

/** A tooltip of the member centre: at once in, at once out, in the primary colour. */
export function MemberTooltip({ content, children }: { content: string; children: ReactNode }) {
  return (
    <Tooltip content={content} color="primary" delay={0} closeDelay={0} motionProps={tooltipMotion}>
      {children}
    </Tooltip>
  );
}

function BindButton({ icon, alt, label, onPress }: { icon: string; alt: string; label: string; onPress: () => void }) {
  return (
    <Button
      size="sm"
      variant="light"
      className="h-[28px] w-[126px] border-1 border-[#d5bdac] text-[#bd9a71]"
      startContent={<img src={icon} alt={alt} className="h-[18px]" />}
      onPress={onPress}
    >
      {label}
    </Button>
  );
}

/** Who the member is: id, account, membership, verification, mobile and growth level. */
export function ProfileCard({ user }: { user: MemberRecord }) {
  const navigate = useNavigate();
  const [realNameOpen, setRealNameOpen] = useState(false);
  const [mobileOpen, setMobileOpen] = useState(false);
  const [mobileModel, setMobileModel] = useState(0);
  const openMobile = (model: number) => {
    setMobileModel(model);
    setMobileOpen(true);
  };

  return (
    <Card className={cardFrame} shadow="md">
      <CardBody className="relative h-[270px] overflow-visible px-[27px] pb-[13px] pt-[10px]" data-testid="profile-card">
        {looseNumber(user.membervips_id) > 0 ? (
          <div className="absolute right-0 top-[30px] flex h-[144px] w-[170px] flex-col items-center">
            <Image src={pictureUrl(user.mark)} alt="会员标识" width={160} height={110} isBlurred />
            <span className="text-default-500">会员权益</span>
            <span className="text-small font-bold text-danger">{String(user.etime)}</span>
          </div>
        ) : (
          <Button className="absolute right-[20px] top-[50px] h-[32px] w-[142px] rounded-full bg-[#ffb82c] px-2 text-white" onPress={() => navigate("/user/stored")}>
            开通会员<span className="text-tiny text-[#ff4c4c]">领取福利</span>
          </Button>
        )}

        {/* The card stays light in the dark theme: the dividers take the text's colour, not the theme's. */}
        <div className="flex w-[60%] justify-between text-xl font-bold text-[#664630]">
          <span className="flex h-6 items-center gap-2">
            ID
            <Divider orientation="vertical" className="bg-[#664630]/40" />
            {user.memberlist_id}
          </span>
          <span className="flex h-6 items-center gap-2">
            账号
            <Divider orientation="vertical" className="bg-[#664630]/40" />
            {user.username}
          </span>
        </div>

        <div className="mt-4 flex flex-col gap-2 text-[#664630]">
          {user.sfnum !== "" ? (
            <>
              <span className="flex items-center gap-2">
                <IdcardOutlined />
                {user.real_name}
                <img src={verifiedBadge} alt="认证" className="h-[18px]" />
              </span>
              <span className="flex items-center gap-2" data-testid="masked-qq">
                <QqOutlined />
                {maskQq(user.qq)}
              </span>
            </>
          ) : (
            <BindButton icon={realNameIcon} alt="实名" label="实名认证" onPress={() => setRealNameOpen(true)} />
          )}
          {user.mobile !== "" ? (
            <span className="flex items-center gap-2">
              <MobileOutlined />
              <span data-testid="masked-mobile">{maskMobile(user.mobile)}</span>
              <Button size="sm" variant="bordered" className="h-6 min-w-0 border-1 border-[#ffb82c] px-2 text-[#cf7013]" onPress={() => openMobile(1)}>
                换绑
              </Button>
            </span>
          ) : (
            <BindButton icon={phoneIcon} alt="手机" label="绑定手机" onPress={() => openMobile(0)} />
          )}
        </div>

        <div className="absolute inset-x-[27px] bottom-[13px] border-t border-[#eadcc4] pt-2">
          <div className="flex items-center justify-between">
            <span className="flex items-center gap-3">
              <span className="text-large italic text-[#a97835]">{user.name}</span>
              <MemberTooltip content="点击可查看成长值记录">
                <button type="button" className="flex cursor-pointer items-center gap-1 text-[#a97835]" onClick={() => navigate("/user/growth")}>
                  成长值
                  <img src={growthArrow} alt="" className="h-[9px]" />
                </button>
              </MemberTooltip>
            </span>
            <MemberTooltip content="点击可查看所有等级特权">
              <button type="button" className="cursor-pointer" onClick={() => navigate("/user/introduce")}>
                <img src={privilegesPicture} alt="特权" width={20} height={20} />
              </button>
            </MemberTooltip>
          </div>
          <Progress
            aria-label="成长值进度条"
            maxValue={100}
            value={looseNumber(user.dqbfjd) || 0}
            size="sm"
            classNames={{ indicator: "bg-gradient-to-r from-pink-500 to-yellow-500" }}
            className="my-1"
          />
          <p className="text-tiny text-[#ce9e5e]">
            还差 {user.sjsxccz} 成长值可升到 {user.xjname}
          </p>
        </div>
      </CardBody>
      <RealNameDialog isOpen={realNameOpen} onOpenChange={setRealNameOpen} />
      <MobileDialog
        model={mobileModel}
        isOpen={mobileOpen}
        onOpenChange={(open) => {
          setMobileOpen(open);
          if (!open) setMobileModel(0);
        }}
      />
    </Card>
  );
}

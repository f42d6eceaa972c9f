import { Fragment, useState } from "react";
import { Button, Tooltip } from "@heroui/react";
import checkMark from "@/assets/pictures/check-mark.svg";
import expandLess from "@/assets/pictures/expand-less.svg";
import expandMore from "@/assets/pictures/expand-more.svg";
import signPicture from "@/assets/pictures/sign.svg";
import streakIcon from "@/assets/pictures/streak.svg";
import separator from "@/assets/pictures/streak-separator.svg";
import { mergeClasses } from "@/lib/mergeClasses";
import { tooltipMotion } from "@/lib/motion";
import { useUserStore } from "@/state/member";
import { useMemberAction } from "@/state/useMemberAction";
import { signInToday } from "./api";
import { canSignToday, streakRewards, weekDays, type Connector, type SignInEntry } from "./signIn";

const connectorColour: Record<Exclude<Connector, "none">, string> = { amber: "bg-[#ffb82c]", grey: "bg-[#e6e6e6]" };
const row = "flex items-center justify-around";

function SignedTile() {
  return <div className="flex h-[66px] w-[66px] items-center justify-center rounded-[10px] bg-[#e3e3e3] text-small text-[#333]">已签到</div>;
}

/** The week's seven days, the streak rewards behind the expander, and the sign button. */
export function SignInStrip({ signInfo }: { signInfo: SignInEntry[] }) {
  const isign = useUserStore((s) => s.userData.isign);
  const [expanded, setExpanded] = useState(false);
  const days = weekDays(signInfo, isign);

  const { busy: signing, run: sign } = useMemberAction(signInToday);

  return (
    <div className="flex flex-col items-center py-[17px]" data-testid="sign-in-strip">
      <div className={mergeClasses(row, "w-[905px]")}>
        {days.map(({ tile }, index) => (
          <div key={index} className="flex h-[66px] w-[66px] items-center justify-center rounded-medium bg-[#fbebca]" data-day-tile={tile}>
            {tile === "signed" ? <SignedTile /> : <img src={signPicture} alt="" width={41} height={41} />}
          </div>
        ))}
      </div>
      <div className={mergeClasses(row, "w-[915px]")}>
        {days.map(({ entry }, index) => (
          <span key={index} className="flex h-[28px] items-center text-[13px] text-[#333]">
            {entry.type}+{String(entry.num)}
          </span>
        ))}
      </div>
      <div className={mergeClasses(row, "w-[905px]")}>
        {days.map(({ mark, connector }, index) => (
          <div key={index} className="relative flex h-[34px] w-[60px] items-center justify-center" data-progress={`${mark}-${connector}`}>
            {connector !== "none" && <span className={mergeClasses("absolute right-[33px] top-[15px] h-[5px] w-[130px]", connectorColour[connector])} />}
            {mark === "check" ? (
              <img src={checkMark} alt="" width={19} height={19} className="relative" />
            ) : (
              <span className="relative h-[19px] w-[19px] rounded-full bg-[#e6e6e6]" />
            )}
          </div>
        ))}
      </div>
      <div className={mergeClasses(row, "mt-4 w-[905px]")}>
        {days.map(({ entry }, index) => (
          <span key={index} className="flex h-[30px] w-[66px] items-center justify-center text-[#333]">
            第{String(entry.continuous_days)}天
          </span>
        ))}
      </div>

      <Tooltip content={expanded ? "点击收起查看更多" : "点击展开查看更多"} showArrow color="primary" closeDelay={0} delay={0} motionProps={tooltipMotion}>
        <span
          role="button"
          tabIndex={0}
          aria-pressed={expanded}
          aria-label={expanded ? "点击收起查看更多" : "点击展开查看更多"}
          className="mt-[14px] cursor-pointer"
          onClick={() => setExpanded((e) => !e)}
          onKeyDown={(event) => {
            if (event.key === "Enter" || event.key === " ") {
              event.preventDefault();
              setExpanded((e) => !e);
            }
          }}
        >
          <img src={expanded ? expandLess : expandMore} alt="" width={59} height={22} />
        </span>
      </Tooltip>

      {expanded && (
        <div className="flex h-[145px] w-full items-start justify-evenly" data-testid="streak-row">
          {streakRewards(signInfo).map((entry, index) => (
            <Fragment key={index}>
              <div className="mt-[45px] flex h-[145px] w-[107px] flex-col items-center gap-1 rounded-[10px] bg-[#e3e3e3] px-[12px] py-[21px]" data-streak-card>
                <img src={streakIcon} alt="" width={25} height={24} />
                <span className="text-[13px] text-[#333]">连续签到{String(entry.continuous_days)}天</span>
                <span className="w-[80px] text-center text-[14px] text-[#e51e0f]">
                  {entry.type}+{String(entry.num)}
                </span>
              </div>
              {index < 4 && (
                <span className="mt-[45px] flex h-[108px] w-[80px] items-center justify-center" data-streak-separator>
                  <img src={separator} alt="" width={9} height={15} />
                </span>
              )}
            </Fragment>
          ))}
        </div>
      )}

      <div className="mb-[25px] mt-[40px]">
        {canSignToday(isign) ? (
          <Button className="h-[41px] w-[155px] rounded-[21px] border border-[#ffb82c] bg-[#fff9ef] font-bold text-[#cf7013]" isLoading={signing} onPress={sign}>
            {signing ? "提交中.." : "立即签到"}
          </Button>
        ) : (
          <Button isDisabled className="h-[41px] w-[155px] rounded-[21px] border border-[#ccc] bg-[#f3f3f3] text-[#ccc]">
            今日已签到
          </Button>
        )}
      </div>
    </div>
  );
}

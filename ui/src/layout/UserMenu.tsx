import { useEffect, useState } from "react";
import { useNavigate } from "react-router";
import { Dropdown, DropdownItem, DropdownMenu, DropdownSection, DropdownTrigger, User } from "@heroui/react";
import { QrLoginDialog } from "@/features/login";
import { autoLogin, logout, useUserStore, type MemberRecord } from "@/state/member";
import { useRefresh } from "@/state/refresh";
import { pictureUrl } from "@/state/siteConfig";
import { LoginButton } from "./LoginButton";
import { noScrollLock } from "@/lib/overlays";

function MemberBadge({ member }: { member: MemberRecord }) {
  return (
    <User
      as="button"
      avatarProps={{ isBordered: true, size: "sm", color: "primary", src: pictureUrl(member.headimg) }}
      name={<span className="text-small">{"ID：" + member.memberlist_id}</span>}
      description={"账号：" + member.username}
    />
  );
}

// Texts of the membership lines; a level that is not a number counts as none.
function membershipTexts(vipsName: string | number) {
  const level = Number(vipsName);
  return {
    level: level > 0 ? String(vipsName) : "无",
    expired: level === 0 || Number.isNaN(level),
  };
}

/** The member's avatar menu, or the login button while nobody is logged in. */
export function UserMenu() {
  const navigate = useNavigate();
  const { pageRefreshKey } = useRefresh();
  const member = useUserStore((state) => state.userData);
  const loggedIn = Number(member.memberlist_id) > 0;
  const [loginOpen, setLoginOpen] = useState(false);

  // Built anew with each page: the member is asked for again on each, as each page shows what the
  // service holds now (balances after a payment, a membership that has run out).
  useEffect(() => {
    void autoLogin();
  }, [pageRefreshKey]);

  const { level, expired } = membershipTexts(member.vips_name);
  return (
    <>
      {loggedIn ? (
        <Dropdown {...noScrollLock} showArrow radius="sm" classNames={{ content: "p-0 border-small border-divider" }}>
          <DropdownTrigger>
            <div>
              <MemberBadge member={member} />
            </div>
          </DropdownTrigger>
          <DropdownMenu aria-label="Custom item styles" className="p-3" variant="solid">
            <DropdownSection key="avatar" showDivider>
              {/* Not the kit's read-only item: that one drops its handlers, and this row leads to the member centre. */}
              <DropdownItem key="profile" textValue={"ID：" + member.memberlist_id} className="h-14 gap-2 opacity-100" onPress={() => navigate("/user/member")}>
                <MemberBadge member={member} />
              </DropdownItem>
              <DropdownItem key="growth" className="text-danger">
                {"成长值: " + member.growthval}
              </DropdownItem>
              <DropdownItem key="grade">{"成长等级: " + member.name}</DropdownItem>
              <DropdownItem key="level">{"会员等级:" + " " + level}</DropdownItem>
              <DropdownItem key="expiry">{"会员到期:" + " " + (expired ? "已过期" : member.etime)}</DropdownItem>
            </DropdownSection>
            <DropdownSection key="curr" showDivider>
              <DropdownItem key="bal">{"苍穹币: " + member.bal}</DropdownItem>
              <DropdownItem key="gbal">{"福利金: " + member.gbal}</DropdownItem>
              <DropdownItem key="integral">{"会员币: " + member.integral}</DropdownItem>
              <DropdownItem key="bqd">{"包区点: " + member.bqd}</DropdownItem>
            </DropdownSection>
            <DropdownSection key="logout">
              <DropdownItem key="logout" onPress={logout}>
                退出登录
              </DropdownItem>
            </DropdownSection>
          </DropdownMenu>
        </Dropdown>
      ) : (
        <LoginButton onClick={() => setLoginOpen(true)} />
      )}
      <QrLoginDialog isOpen={loginOpen} onOpenChange={setLoginOpen} />
    </>
  );
}

import type { ComponentType } from "react";
import { useNavigate } from "react-router";
import { Button, Dropdown, DropdownItem, DropdownMenu, DropdownSection, DropdownTrigger } from "@heroui/react";
import {
  CrownFilled,
  GiftFilled,
  GoogleCircleFilled,
  HeartFilled,
  MoneyCollectFilled,
  PayCircleFilled,
  ToolFilled,
} from "@ant-design/icons";
import { ChevronDownIcon } from "@/components/ChevronDownIcon";
import type { NavItem } from "@/state/siteConfig";

// The colour each menu icon is drawn in; the rest of the look is shared.
const iconColour = new Map<ComponentType<any>, string>([
  [PayCircleFilled, "text-danger"],
  [CrownFilled, "text-warning"],
  [GiftFilled, "text-default-600"],
  [MoneyCollectFilled, "text-default-600"],
  [GoogleCircleFilled, "text-default-600"],
  [HeartFilled, "text-default-600"],
  [ToolFilled, "text-default-600"],
]);

/** The navigation's "玩家中心" entry: a menu of the member pages. */
export function MemberCentreMenu({ item }: { item: NavItem }) {
  const navigate = useNavigate();
  return (
    <Dropdown>
      <DropdownTrigger>
        <Button
          disableRipple
          variant="light"
          radius="sm"
          className="bg-transparent p-0 text-medium data-[hover=true]:bg-transparent"
          endContent={<ChevronDownIcon size={18} className="ml-[5px]" />}
        >
          {item.label}
        </Button>
      </DropdownTrigger>
      <DropdownMenu aria-label="Dropdown menu with description" variant="faded" onAction={(key) => navigate(String(key))}>
        <DropdownSection title="我的" showDivider>
          {(item.subItems ?? []).map(({ href, label, description, icon: Icon }) => (
            <DropdownItem
              key={href}
              description={description}
              startContent={<Icon style={{ fontSize: 20 }} className={iconColour.get(Icon) ?? "text-default-600"} />}
            >
              {label}
            </DropdownItem>
          ))}
        </DropdownSection>
      </DropdownMenu>
    </Dropdown>
  );
}

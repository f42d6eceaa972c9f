import type { ComponentType } from "react";
import { useNavigate } from "react-router";
import { Button, Dropdown, DropdownItem, DropdownMenu, DropdownSection, DropdownTrigger } from "@heroui/react";
import { CrownFilled, PayCircleFilled } from "@ant-design/icons";
import { ChevronDownIcon } from "@/components/ChevronDownIcon";
import type { NavItem } from "@/state/siteConfig";
import { noScrollLock } from "@/lib/overlays";

// The colour each menu icon is drawn in: two stand out, the others are grey. The icons' own
// unlayered ".anticon { color: inherit }" outranks any utility class on them, so the colour
// sits on a wrapper they inherit from.
const iconColour = new Map<ComponentType<any>, string>([
  [PayCircleFilled, "text-danger"],
  [CrownFilled, "text-warning"],
]);

/** The navigation's "玩家中心" entry: a menu of the member pages. */
export function MemberCentreMenu({ item }: { item: NavItem }) {
  const navigate = useNavigate();
  return (
    <Dropdown {...noScrollLock}>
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
              startContent={
                <span className={`flex ${iconColour.get(Icon) ?? "text-default-600"}`}>
                  <Icon style={{ fontSize: 20 }} />
                </span>
              }
            >
              {label}
            </DropdownItem>
          ))}
        </DropdownSection>
      </DropdownMenu>
    </Dropdown>
  );
}

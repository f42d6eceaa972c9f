import { useState, type ReactNode } from "react";
import { useNavigate } from "react-router";
import { Button, NavbarContent, NavbarItem, Tooltip } from "@heroui/react";
import {
  ArrowUpOutlined,
  CloseOutlined,
  ContainerOutlined,
  ExpandOutlined,
  MinusOutlined,
  VideoCameraOutlined,
  WechatWorkOutlined,
} from "@ant-design/icons";
import { CommandNames, invoke } from "@/api";
import { useRefresh } from "@/state/refresh";
import { ServiceDialog } from "./ServiceDialog";
import { ThemeSwitch } from "./ThemeSwitch";
import { UserMenu } from "./UserMenu";

const icon = { fontSize: "1.1rem" } as const;

// The window commands answer nothing, and a failure of theirs is not shown.
const windowCommand = (name: string) => () => void invoke(name).catch(() => {});

function BarButton({ tip, label, onPress, children }: { tip: ReactNode; label: string; onPress: () => void; children: ReactNode }) {
  return (
    <NavbarItem className="non-draggable hidden md:flex">
      <Tooltip content={tip}>
        <Button isIconOnly variant="light" aria-label={label} onPress={onPress}>
          {children}
        </Button>
      </Tooltip>
    </NavbarItem>
  );
}

/** The window's own buttons: minimise, maximise and close. */
export function WindowControls() {
  const { minimizedWindow, maximizedWindow, closeApp } = CommandNames.system;
  return (
    <>
      <BarButton tip="最小化窗口" label="最小化窗口" onPress={windowCommand(minimizedWindow)}>
        <MinusOutlined style={icon} />
      </BarButton>
      <BarButton tip="最大化窗口" label="最大化窗口" onPress={windowCommand(maximizedWindow)}>
        <ExpandOutlined style={icon} />
      </BarButton>
      <BarButton tip="退出程序" label="退出程序" onPress={windowCommand(closeApp)}>
        <CloseOutlined style={icon} />
      </BarButton>
    </>
  );
}

/** The right of the bar: the member, shortcuts, theme and the window's own buttons. */
export function WindowButtons() {
  const navigate = useNavigate();
  const { contentRefreshKey } = useRefresh();
  const [serviceOpen, setServiceOpen] = useState(false);

  return (
    <NavbarContent className="hidden gap-1 sm:flex" justify="end">
      <NavbarItem className="non-draggable mr-auto hidden md:flex">
        <UserMenu key={contentRefreshKey} />
      </NavbarItem>
      <BarButton tip="新手教程" label="新手教程" onPress={() => navigate("/help")}>
        <VideoCameraOutlined style={icon} />
      </BarButton>
      <BarButton tip="联系客服" label="联系客服" onPress={() => setServiceOpen(true)}>
        <WechatWorkOutlined style={icon} />
      </BarButton>
      <BarButton
        tip={
          <span className="flex items-center">
            交流中心
            <ArrowUpOutlined rotate={50} style={{ fontSize: "0.9rem", marginLeft: "0.5rem" }} />
          </span>
        }
        label="交流中心"
        onPress={() => navigate("/user/wish")}
      >
        <ContainerOutlined style={icon} />
      </BarButton>
      <NavbarItem className="non-draggable hidden sm:flex">
        <ThemeSwitch />
      </NavbarItem>
      <WindowControls />
      <ServiceDialog isOpen={serviceOpen} onOpenChange={setServiceOpen} />
    </NavbarContent>
  );
}

import { useState, type ReactNode } from "react";
import { useNavigate } from "react-router";
import { Button, NavbarContent, NavbarItem, Tooltip } from "@heroui/react";
import {
  ArrowUpOutlined,
  CloseOutlined,
  CompressOutlined,
  ContainerOutlined,
  ExpandOutlined,
  MinusOutlined,
  VideoCameraOutlined,
  WechatWorkOutlined,
} from "@ant-design/icons";
import { CommandNames } from "@/api";
import { useRefresh } from "@/state/refresh";
import { ServiceDialog } from "./ServiceDialog";
import { ThemeSwitch } from "./ThemeSwitch";
import { UserMenu } from "./UserMenu";
import { toggleMaximized, useWindowMaximized, windowCommand } from "./windowControls";

const icon = { fontSize: "1.1rem" } as const;

function BarButton({
  tip,
  label,
  onPress,
  windowControl = false,
  children,
}: {
  tip: ReactNode;
  label: string;
  onPress: () => void;
  windowControl?: boolean;
  children: ReactNode;
}) {
  return (
    // The window's own buttons are a top layer: above an open dialog's backdrop (index.css), and
    // for the kit's dialogs a press on them is no press outside, which a dismissable one would
    // take for itself to close. A pointer press leaves the focus where it was: in an open dialog,
    // and off the button, which a window given its focus back would show ringed.
    <NavbarItem className="non-draggable hidden md:flex" data-react-aria-top-layer={windowControl || undefined}>
      <Tooltip content={tip}>
        <Button isIconOnly variant="light" aria-label={label} onPress={onPress} preventFocusOnPress={windowControl}>
          {children}
        </Button>
      </Tooltip>
    </NavbarItem>
  );
}

/** The window's own buttons: minimise, maximise (or give back the size) and close. */
export function WindowControls() {
  const maximized = useWindowMaximized();
  const maximizeText = maximized ? "还原窗口" : "最大化窗口";
  const { minimizedWindow, closeApp } = CommandNames.system;
  return (
    <>
      <BarButton tip="最小化窗口" label="最小化窗口" onPress={windowCommand(minimizedWindow)} windowControl>
        <MinusOutlined style={icon} />
      </BarButton>
      <BarButton tip={maximizeText} label={maximizeText} onPress={toggleMaximized} windowControl>
        {maximized ? <CompressOutlined style={icon} /> : <ExpandOutlined style={icon} />}
      </BarButton>
      <BarButton tip="退出程序" label="退出程序" onPress={windowCommand(closeApp)} windowControl>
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

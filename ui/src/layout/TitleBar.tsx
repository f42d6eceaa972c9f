import { Fragment, useEffect, useRef, useState } from "react";
import { Link as RouterLink, useLocation, useNavigate } from "react-router";
import { Link, Navbar, NavbarBrand, NavbarContent, NavbarItem, Tooltip } from "@heroui/react";
import { LeftOutlined, ReloadOutlined } from "@ant-design/icons";
import { useRefresh } from "@/state/refresh";
import { loadSiteConfig, pictureUrl, SiteConfig } from "@/state/siteConfig";
import { MemberCentreMenu } from "./MemberCentreMenu";
import { WindowButtons, WindowControls } from "./WindowButtons";
import { inDragRegion, toggleMaximized } from "./windowControls";

const spinDuration = 1000;
const pillIcon = { fontSize: 19, color: "#71717a", fontWeight: 900 } as const;

/**
 * The window's title bar: the whole bar drags the window, its controls do not; a double click on
 * the bar maximises the window or gives it back its size, as a desktop's title bars do.
 */
export function TitleBar() {
  // What the bar opened (a menu, a tooltip) goes with the page it led away from, at once: an exit
  // motion running on would repaint over the new page's first frames.
  const { pathname } = useLocation();
  return (
    <Navbar
      maxWidth="full"
      isBordered
      isBlurred
      className="draggable"
      onDoubleClick={(event) => inDragRegion(event.target) && toggleMaximized()}
      classNames={{
        item: [
          "relative",
          "data-[active=true]:after:content-['']",
          "data-[active=true]:after:absolute",
          "data-[active=true]:after:-bottom-3",
          "data-[active=true]:after:left-0",
          "data-[active=true]:after:right-0",
          "data-[active=true]:after:h-[5px]",
          "data-[active=true]:after:rounded-[5px]",
          "data-[active=true]:after:bg-primary",
        ],
      }}
    >
      <TitleBrand pageKey={pathname} />
      <Fragment key={pathname}>
        <NavLinks />
        <WindowButtons />
      </Fragment>
    </Navbar>
  );
}

/** The bar that stands in for one that failed to draw: it drags the window and has its buttons. */
export function PlainTitleBar() {
  return (
    <Navbar maxWidth="full" isBordered className="draggable">
      <NavbarContent className="gap-1" justify="end">
        <WindowControls />
      </NavbarContent>
    </Navbar>
  );
}

function TitleBrand({ pageKey }: { pageKey: string }) {
  const navigate = useNavigate();
  const { refreshContent } = useRefresh();
  // The logo's path: empty until the configuration has come, and no picture is asked for until then.
  const [logo, setLogo] = useState(() => SiteConfig.logo);
  const [spinning, setSpinning] = useState(false);
  const spinTimer = useRef<ReturnType<typeof setTimeout>>(undefined);

  useEffect(() => {
    let mounted = true;
    void loadSiteConfig().then((applied) => {
      if (applied && mounted) setLogo(SiteConfig.logo);
    });
    return () => {
      mounted = false;
      clearTimeout(spinTimer.current);
    };
  }, []);

  const refresh = () => {
    if (spinning) return;
    setSpinning(true);
    spinTimer.current = setTimeout(() => {
      setSpinning(false);
      refreshContent();
    }, spinDuration);
  };

  return (
    <NavbarBrand className="gap-3">
      {logo ? <img src={pictureUrl(logo)} alt="logo" width={200} height={45} className="h-[45px] w-[200px]" /> : <span className="h-[45px] w-[200px]" />}
      <div key={pageKey} className="non-draggable flex h-[35px] w-[85px] items-center justify-between rounded-full border border-gray-400 p-[10px]">
        <Tooltip content="返回上一页">
          <button type="button" aria-label="返回上一页" className="flex" onClick={() => navigate(-1)}>
            <LeftOutlined style={pillIcon} />
          </button>
        </Tooltip>
        <Tooltip content="刷新页面">
          <button type="button" aria-label="刷新页面" className="flex" onClick={refresh}>
            <ReloadOutlined style={pillIcon} className={spinning ? "rotate-animation" : undefined} />
          </button>
        </Tooltip>
      </div>
    </NavbarBrand>
  );
}

function NavLinks() {
  const { pathname } = useLocation();
  return (
    <NavbarContent className="hidden gap-8 lg:flex" justify="center">
      {SiteConfig.navItems.map((item) => {
        const active = pathname === item.href;
        return (
          <NavbarItem key={item.href} isActive={active} className="non-draggable">
            {item.href === "/user" ? (
              <MemberCentreMenu item={item} />
            ) : (
              <Link
                as={RouterLink}
                to={item.href}
                color="foreground"
                className={active ? "font-medium text-primary" : undefined}
                aria-current={active ? "page" : undefined}
              >
                {item.label}
              </Link>
            )}
          </NavbarItem>
        );
      })}
    </NavbarContent>
  );
}

import type { ComponentType, CSSProperties } from "react";
import { CrownFilled, GiftFilled, GoogleCircleFilled, HeartFilled, MoneyCollectFilled, PayCircleFilled, ToolFilled } from "@ant-design/icons";
import { callBackend, CommandNames } from "@/api";
import { buildSettings } from "@/lib/buildSettings";
import { isObject, readCode, readObject, readText } from "@/lib/types";

interface NavSubItem {
  label: string;
  href: string;
  description: string;
  icon: ComponentType<{ className?: string; style?: CSSProperties }>;
}

export interface NavItem {
  label: string;
  href: string;
  subItems?: NavSubItem[];
}

interface InviteProgramme {
  type: string;
  /** "1" while the programme runs, "0" when it does not. */
  open: string | number;
  num: string;
}

interface SiteConfigShape {
  logo?: string;
  qrcode?: string;
  help?: string;
  wish_notice?: string;
  dist?: InviteProgramme;
  navItems: NavItem[];
  links: { BaseUrl: string; Server: string };
}

/** The site's settings; plain data that components read when they render or load. */
export const SiteConfig: SiteConfigShape = {
  logo: "",
  qrcode: "",
  help: "",
  wish_notice: "",
  dist: { type: "", open: "0", num: "" },
  navItems: [
    { label: "推荐游戏", href: "/" },
    { label: "最近游戏", href: "/game/lately" },
    {
      label: "玩家中心",
      href: "/user",
      subItems: [
        { label: "会员储值", href: "/user/stored", description: "会员储值多倍福利", icon: PayCircleFilled },
        { label: "会员中心", href: "/user/member", description: "会员中心 个人信息等", icon: CrownFilled },
        { label: "福利兑换", href: "/user/cdKey", description: "兑换福利 货币 VIP等", icon: GiftFilled },
        { label: "兑换记录", href: "/user/exchangeLog", description: "查看对游戏的兑换记录", icon: MoneyCollectFilled },
        { label: "转区领取", href: "/user/gameRes", description: "可领取游戏区服转区", icon: GoogleCircleFilled },
        { label: "我的收藏", href: "/user/collect", description: "我收藏的游戏", icon: HeartFilled },
        { label: "游戏工具", href: "/user/tools", description: "游戏工具等", icon: ToolFilled },
      ],
    },
  ],
  links: { BaseUrl: buildSettings.backendBaseUrl, Server: buildSettings.websocketUrl },
};

/** The invite programme of a `get_box_config` answer, each member of its type. */
function readInviteProgramme(value: unknown): InviteProgramme {
  const programme = readObject(value);
  return { type: readText(programme.type), open: readCode(programme.open), num: readText(programme.num) };
}

// The service's members and how each is read.
const serviceMembers = {
  logo: readText,
  qrcode: readText,
  help: readText,
  wish_notice: readText,
  dist: readInviteProgramme,
} as const;

/**
 * Copies the service's members of a `get_box_config` answer into `SiteConfig`: a text member that
 * is no text becomes the empty text; a member missing from the data goes from `SiteConfig` too.
 */
export function applyBoxConfig(data: Record<string, unknown>) {
  const target = SiteConfig as unknown as Record<string, unknown>;
  for (const [key, read] of Object.entries(serviceMembers)) {
    if (key in data) target[key] = read(data[key]);
    else delete target[key];
  }
}

/**
 * Loads the site configuration unless a logo is set already. True when an answer was applied;
 * an answer without a data object cannot be, and the next trigger asks again.
 */
export async function loadSiteConfig(): Promise<boolean> {
  if (SiteConfig.logo) return false;
  const result = await callBackend(CommandNames.app.getBoxConfig);
  if (result.code !== 0 || !isObject(result.data)) return false;
  applyBoxConfig(result.data);
  return true;
}

/** The address of a picture path that the service gave. */
export const pictureUrl = (path: string | undefined) => SiteConfig.links.BaseUrl + (path ?? "");

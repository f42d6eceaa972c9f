import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "@/test/fakeShell";

// SiteConfig is module state: each test starts from a fresh load of the interface.
async function freshSiteConfig() {
  vi.resetModules();
  return import("./siteConfig");
}

beforeEach(() => {
  delete window.webkit;
});

describe("site configuration", () => {
  it("starts with the defaults; before loading, a picture address is BaseUrl alone", async () => {
    const { SiteConfig, pictureUrl } = await freshSiteConfig();
    expect(SiteConfig).toMatchObject({
      logo: "",
      qrcode: "",
      help: "",
      wish_notice: "",
      dist: { type: "", open: "0", num: "" },
      links: { BaseUrl: "http://127.0.0.1:8787", Server: "ws://127.0.0.1:64999" },
    });
    expect(pictureUrl(SiteConfig.logo)).toBe("http://127.0.0.1:8787");
    expect(pictureUrl("/uploads/logo.png")).toBe("http://127.0.0.1:8787/uploads/logo.png");
    expect(SiteConfig.navItems.map((item) => item.href)).toEqual(["/", "/game/lately", "/user"]);
    expect(SiteConfig.navItems[2].subItems!.map((item) => item.href)).toEqual([
      "/user/stored",
      "/user/member",
      "/user/cdKey",
      "/user/exchangeLog",
      "/user/gameRes",
      "/user/collect",
      "/user/tools",
    ]);
  });

  it("applyBoxConfig copies the five members and drops the missing ones", async () => {
    const { SiteConfig, applyBoxConfig } = await freshSiteConfig();
    const dist = { type: "苍穹币", open: 1, num: "10" };
    applyBoxConfig({ logo: "/l.png", qrcode: "/q.png", help: "<p>h</p>", dist, extra: "x" });
    expect(SiteConfig.logo).toBe("/l.png");
    expect(SiteConfig.qrcode).toBe("/q.png");
    expect(SiteConfig.help).toBe("<p>h</p>");
    expect(SiteConfig.dist).toEqual(dist);
    expect("wish_notice" in SiteConfig).toBe(false);
    expect("extra" in SiteConfig).toBe(false);
  });

  it.each([
    ["an object", { text: "x" }],
    ["a list", ["x"]],
    ["null", null],
    ["true", true],
  ])("applyBoxConfig reads %s in every member as its empty value", async (_name, value) => {
    const { SiteConfig, applyBoxConfig } = await freshSiteConfig();
    applyBoxConfig({ logo: value, qrcode: value, help: value, wish_notice: value, dist: value });
    expect(SiteConfig).toMatchObject({ logo: "", qrcode: "", help: "", wish_notice: "", dist: { type: "", open: 0, num: "" } });
  });

  it("applyBoxConfig keeps a number as its text, a huge text as it is, and reads the members of dist", async () => {
    const { SiteConfig, applyBoxConfig } = await freshSiteConfig();
    const huge = "须知\n".repeat(100_000);
    applyBoxConfig({ wish_notice: 12345, help: huge, dist: { type: ["福利金"], open: "1", num: 10 } });
    expect(SiteConfig.wish_notice).toBe("12345");
    expect(SiteConfig.help).toBe(huge);
    expect(SiteConfig.dist).toEqual({ type: "", open: "1", num: "10" });
  });

  it("loads once a logo is set; an empty logo applies the rest and leaves loading open", async () => {
    const { SiteConfig, loadSiteConfig } = await freshSiteConfig();
    const answers = [
      '{"status":200,"data":{"logo":"","qrcode":"/q.png","help":"","wish_notice":"a\\nb","dist":{"type":"","open":"0","num":""}}}',
      '{"status":500,"data":{"logo":"/wrong.png"},"msg":"busy"}',
      '{"status":200,"data":null}',
      '{"status":200,"data":{"logo":"/l.png","qrcode":"/q2.png"}}',
    ];
    const shell = installFakeShell({ get_box_config: () => answers.shift() });
    expect(await loadSiteConfig()).toBe(true);
    expect(SiteConfig.qrcode).toBe("/q.png");
    expect(SiteConfig.wish_notice).toBe("a\nb");
    expect(await loadSiteConfig()).toBe(false); // code -1: nothing changes
    expect(SiteConfig.logo).toBe("");
    expect(await loadSiteConfig()).toBe(false); // code 0 without a data object
    expect(await loadSiteConfig()).toBe(true);
    expect(SiteConfig.logo).toBe("/l.png");
    expect(await loadSiteConfig()).toBe(false);
    expect(shell.argsOf("get_box_config")).toEqual([{}, {}, {}, {}]);
  });
});

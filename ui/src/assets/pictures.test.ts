import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";

// Our own drawings, each at the size the pages lay it out at.
const pictures = [
  ["dialog-title_bg.svg", 938, 50],
  ["down-bg.svg", 600, 596],
  ["startProgressBar3.svg", 578, 32],
  ["startProgressBar.svg", 594, 13],
  ["login-Bg1.svg", 392, 480],
  ["kefu.svg", 420, 524],
  ["gold.svg", 34, 34],
  ["corner-tick.svg", 25, 22],
  ["empty-state.svg", 135, 152],
  ["real-name.svg", 20, 20],
  ["phone.svg", 20, 20],
  ["verified.svg", 68, 23],
  ["growth-arrow.svg", 7, 12],
  ["privileges.svg", 20, 20],
  ["sign.svg", 41, 41],
  ["check-mark.svg", 19, 19],
  ["expand-more.svg", 59, 22],
  ["expand-less.svg", 59, 22],
  ["streak.svg", 25, 24],
  ["streak-separator.svg", 9, 15],
  ["real-name-notice.svg", 90, 80],
  ["coin-u.svg", 58, 48],
  ["wechat-pay.svg", 30, 26],
  ["alipay.svg", 34, 34],
] as const;

describe("pictures", () => {
  it.each(pictures)("%s is %i x %i and loads nothing", (file, width, height) => {
    const text = readFileSync(resolve(process.cwd(), "src/assets/pictures", file), "utf8");
    const svg = new DOMParser().parseFromString(text, "image/svg+xml").documentElement;
    expect(svg.nodeName).toBe("svg");
    expect([svg.getAttribute("width"), svg.getAttribute("height")]).toEqual([String(width), String(height)]);
    expect(svg.getAttribute("viewBox")).toBe(`0 0 ${width} ${height}`);
    expect(svg.querySelectorAll("script, image, foreignObject, [href], [*|href]")).toHaveLength(0);
  });
});

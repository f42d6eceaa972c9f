import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, describe, expect, it } from "vitest";

// The inline script of the index page, which sets the theme before anything is painted.
const page = readFileSync(resolve(process.cwd(), "index.html"), "utf8");
const themeScript = new DOMParser().parseFromString(page, "text/html").querySelector("head script:not([type])")!.textContent!;

afterEach(() => {
  localStorage.clear();
  document.documentElement.className = "";
});

describe("first paint", () => {
  it.each([
    [null, "dark"],
    ["dark", "dark"],
    ["light", "light"],
    ["something else", "dark"],
    ["system", "light"], // the test's media query answers "not dark"
  ])("stored theme %j paints %s", (stored, theme) => {
    if (stored !== null) localStorage.setItem("heroui-theme", stored);
    document.documentElement.className = "light dark";
    new Function(themeScript)();
    expect(document.documentElement.className).toBe(theme);
  });

  it("gives both themes a background in the page itself, before the style sheet loads", () => {
    const style = new DOMParser().parseFromString(page, "text/html").querySelector("head style")!.textContent!;
    expect(style).toMatch(/html\.dark[^{]*\{[^}]*background-color:\s*#181b22/);
    expect(style).toMatch(/html,\s*body\s*\{[^}]*background-color:\s*#f3f4fc/);
    expect(page.indexOf("<style>")).toBeLessThan(page.indexOf('<script type="module"'));
  });
});

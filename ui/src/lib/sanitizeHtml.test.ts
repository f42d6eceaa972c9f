import { describe, expect, it } from "vitest";
import { sanitizeHtml } from "./sanitizeHtml";

const dom = (html: string) => {
  const box = document.createElement("div");
  box.innerHTML = sanitizeHtml(html);
  return box;
};

describe("sanitizeHtml", () => {
  it.each([
    ["a script", "<p>a</p><script>alert(1)</script>", "script"],
    ["an event handler", '<img src="/p.png" onerror="alert(1)">', "[onerror]"],
    ["a handler on formatting", '<b onclick="x()">b</b>', "[onclick]"],
    ["a frame", '<iframe src="http://evil.example/"></iframe>', "iframe"],
    ["an object", '<object data="x.swf"></object>', "object"],
    ["an embed", '<embed src="x.swf">', "embed"],
    ["a form", '<form action="http://evil.example/"><input name="p"><button>go</button></form>', "form, input, button"],
    ["a style sheet", "<style>@import url(http://evil.example/a.css); body{background:url(x)}</style><p>t</p>", "style"],
    ["a linked style sheet", '<link rel="stylesheet" href="http://evil.example/a.css">', "link"],
    ["an inline style that loads", '<p style="background:url(http://evil.example/t.gif)">t</p>', "[style]"],
    ["an svg script", "<svg><script>alert(1)</script></svg>", "script"],
    ["a base element", '<base href="http://evil.example/">', "base"],
    ["a meta refresh", '<meta http-equiv="refresh" content="0;url=http://evil.example/">', "meta"],
  ])("removes %s", (_name, html, selector) => {
    expect(dom(html).querySelector(selector)).toBeNull();
  });

  it.each([
    ["javascript: in a link", '<a href="javascript:alert(1)">x</a>'],
    ["a javascript: link split by control characters", '<a href="java\tscript:alert(1)">x</a>'],
    ["a javascript: link in upper case", '<a href="JAVASCRIPT:alert(1)">x</a>'],
    ["a data: link", '<a href="data:text/html;base64,PHNjcmlwdD4=">x</a>'],
    ["a vbscript: link", '<a href="vbscript:msgbox(1)">x</a>'],
  ])("drops the address of %s", (_name, html) => {
    expect(dom(html).querySelector("a")!.hasAttribute("href")).toBe(false);
  });

  it.each([
    ["a data: SVG picture", '<img src="data:image/svg+xml;base64,PHN2Zz48L3N2Zz4=">'],
    ["a javascript: picture", '<img src="javascript:alert(1)">'],
    ["a data: HTML picture", '<img src="data:text/html,hi">'],
  ])("drops the source of %s", (_name, html) => {
    expect(dom(html).querySelector("img")!.hasAttribute("src")).toBe(false);
  });

  it("keeps formatting, tables, pictures (data: rasters too) and links, and sends links outside", () => {
    const box = dom(
      "<h2>帮助</h2><p><b>粗</b><i>斜</i><u>线</u><br><span>文</span></p><ul><li>一</li></ul><ol><li>二</li></ol>" +
        '<table><thead><tr><th>列</th></tr></thead><tbody><tr><td colspan="2">格</td></tr></tbody></table>' +
        '<img src="http://127.0.0.1:8787/uploads/a.png" alt="图" width="20">' +
        '<img src="data:image/png;base64,iVBORw0KGgo=">' +
        '<a href="https://example.com/help" target="_self">帮助中心</a><a href="/uploads/doc.html">站内</a><a href="mailto:kf@example.com">邮件</a>',
    );
    expect(box.querySelector("h2")!.textContent).toBe("帮助");
    expect(box.querySelectorAll("b, i, u, br, span, ul, ol, li")).toHaveLength(9);
    expect(box.querySelector("td")!.getAttribute("colspan")).toBe("2");
    expect(box.querySelector("th")!.textContent).toBe("列");
    const pictures = box.querySelectorAll("img");
    expect(pictures[0].getAttribute("src")).toBe("http://127.0.0.1:8787/uploads/a.png");
    expect(pictures[0].getAttribute("alt")).toBe("图");
    expect(pictures[1].getAttribute("src")).toBe("data:image/png;base64,iVBORw0KGgo=");
    const links = Array.from(box.querySelectorAll("a"));
    expect(links.map((a) => a.getAttribute("href"))).toEqual(["https://example.com/help", "/uploads/doc.html", "mailto:kf@example.com"]);
    expect(links.every((a) => a.getAttribute("target") === "_blank" && a.getAttribute("rel") === "noopener noreferrer")).toBe(true);
  });

  it("keeps plain text with line breaks as it is", () => {
    expect(sanitizeHtml("第一行\n第二行 & <三>")).toBe("第一行\n第二行 &amp; &lt;三&gt;");
  });
});

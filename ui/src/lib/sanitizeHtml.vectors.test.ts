import { describe, expect, it } from "vitest";
import { sanitizeHtml } from "./sanitizeHtml";

// What may never survive: anything that runs a script, loads a document or submits a form.
function findRunnable(html: string): string[] {
  const holder = document.createElement("div");
  holder.innerHTML = html;
  const found: string[] = [];
  const banned = "script,iframe,frame,frameset,object,embed,applet,meta,link,base,style,form,input,button,textarea,select,template,noscript";
  for (const element of holder.querySelectorAll(banned)) found.push(`<${element.tagName.toLowerCase()}>`);
  for (const element of holder.querySelectorAll("*")) {
    for (const { name, value } of Array.from(element.attributes)) {
      const address = value.replace(/[\p{Cc}\s]/gu, "").toLowerCase();
      if (name.startsWith("on")) found.push(`${name}=`);
      if (/^(javascript|vbscript):/.test(address)) found.push(`${name}=javascript:`);
      if (address.startsWith("data:") && !(element.tagName === "IMG" && name === "src" && address.startsWith("data:image/"))) {
        found.push(`${name}=data:`);
      }
      if (name === "style" && /url\s*\(|expression\s*\(/i.test(value)) found.push("style=url()");
      if (name === "srcdoc" || name === "formaction") found.push(`${name}=`);
    }
  }
  // A payload that the parser reshapes must be caught after a second parse too.
  if (holder.innerHTML !== html) found.push(...findRunnableOnce(holder.innerHTML));
  return found;
}

function findRunnableOnce(html: string): string[] {
  const holder = document.createElement("div");
  holder.innerHTML = html;
  return Array.from(holder.querySelectorAll("script,iframe,object,embed,form,style")).map((e) => `<${e.tagName.toLowerCase()}>`);
}

const vectors: [string, string][] = [
  ["script tag", "<p>a</p><script>window.__hit=1</script>"],
  ["script with source", '<script src="http://evil.example/x.js"></script>'],
  ["upper-case script", "<SCRIPT>window.__hit=1</SCRIPT>"],
  ["img onerror", '<img src="x" onerror="window.__hit=1">'],
  ["img onload in upper case", '<IMG SRC="/a.png" ONLOAD="window.__hit=1">'],
  ["svg onload", '<svg onload="window.__hit=1"><circle r="1"/></svg>'],
  ["svg with script", "<svg><script>window.__hit=1</script></svg>"],
  ["svg animate href", '<svg><a><animate attributeName="href" to="javascript:alert(1)"/><text>x</text></a></svg>'],
  ["body onload", '<body onload="window.__hit=1">x</body>'],
  ["javascript link", '<a href="javascript:window.__hit=1">go</a>'],
  ["javascript link with entities and spaces", '<a href=" &#106;ava&#x73;cript:window.__hit=1">go</a>'],
  ["javascript link with tab", '<a href="java\tscript:alert(1)">go</a>'],
  ["data link", '<a href="data:text/html,<script>alert(1)</script>">go</a>'],
  ["data script source on img", '<img src="data:text/html;base64,PHNjcmlwdD4=">'],
  ["iframe", '<iframe src="http://evil.example/"></iframe>'],
  ["iframe srcdoc", '<iframe srcdoc="<script>alert(1)</script>"></iframe>'],
  ["object and embed", '<object data="x.swf"></object><embed src="x.swf">'],
  ["meta refresh", '<meta http-equiv="refresh" content="0;url=javascript:alert(1)">'],
  ["base href", '<base href="javascript:alert(1)//">'],
  ["link stylesheet", '<link rel="stylesheet" href="http://evil.example/a.css">'],
  ["style element with url", "<style>body{background:url(http://evil.example/t)}</style><p>x</p>"],
  ["style element with import", '<style>@import "http://evil.example/a.css";</style>'],
  ["style attribute with url", '<div style="background-image:url(javascript:alert(1))">x</div>'],
  ["style attribute with expression", '<div style="width:expression(alert(1))">x</div>'],
  ["form with action", '<form action="javascript:alert(1)"><input type="submit"></form>'],
  ["button formaction", '<button formaction="javascript:alert(1)">x</button>'],
  ["details ontoggle", '<details open ontoggle="window.__hit=1"><summary>x</summary></details>'],
  ["mutation: noscript title", '<noscript><p title="</noscript><img src=x onerror=alert(1)>">'],
  ["mutation: svg style", '<svg></p><style><a id="</style><img src=1 onerror=alert(1)>">'],
  ["mutation: math mglyph", "<math><mtext><table><mglyph><style><img src=x onerror=alert(1)>"],
  ["mutation: form nesting", "<form><math><mtext></form><form><mglyph><style></math><img src onerror=alert(1)>"],
  ["mutation: template", "<template><img src=x onerror=alert(1)></template>"],
  ["marquee onstart", '<marquee onstart="window.__hit=1">x</marquee>'],
  ["video poster javascript", '<video poster="javascript:alert(1)"></video>'],
];

const kept: [string, string, string][] = [
  ["headings, paragraphs and lists", "<h3>龙城霸业</h3><p>经典复古。</p><ul><li>双倍经验</li><li>首充</li></ul>", ""],
  ["inline formatting", "<p><strong>粗体</strong><em>斜体</em><u>下划线</u><span>红字</span><s>删除</s><sub>2</sub><br></p>", ""],
  ["tables", "<table><thead><tr><th>区服</th></tr></thead><tbody><tr><td>双线1区</td></tr></tbody></table>", ""],
  ["pictures", '<p><img src="http://127.0.0.1:8787/uploads/shot-101-1.svg" alt="截图" width="300"></p>', ""],
  ["an inlined picture", '<img src="data:image/png;base64,iVBORw0KGgo=" alt="点">', ""],
  [
    "links, opened outside",
    '<a href="https://example.com/guide">攻略</a>',
    '<a href="https://example.com/guide" target="_blank" rel="noopener noreferrer">攻略</a>',
  ],
];

describe("sanitizeHtml", () => {
  it.each(vectors)("leaves nothing that runs: %s", (_name, payload) => {
    const clean = sanitizeHtml(payload);
    expect(findRunnable(clean)).toEqual([]);
    expect(clean).not.toMatch(/on[a-z]+\s*=|javascript:|<script|<iframe|<style/i);
  });

  it.each(kept)("keeps formatted HTML as it was: %s", (_name, html, expected) => {
    expect(sanitizeHtml(html)).toBe(expected || html);
  });

  it("keeps the text around a removed payload", () => {
    expect(sanitizeHtml('<p>开服<img src=x onerror="alert(1)">活动</p>')).toBe('<p>开服<img src="x">活动</p>');
  });
});

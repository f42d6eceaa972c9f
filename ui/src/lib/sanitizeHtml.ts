import DOMPurify from "dompurify";

// The one way service HTML reaches the page: formatting, tables, pictures and links stay;
// scripts, handlers, frames, embedded objects, forms and loading style sheets go.
const forbiddenTags = [
  "script",
  "iframe",
  "frame",
  "frameset",
  "object",
  "embed",
  "applet",
  "form",
  "input",
  "button",
  "select",
  "textarea",
  "link",
  "meta",
  "base",
  "style",
];
const forbiddenAttributes = ["style", "srcset", "action", "formaction", "xlink:href", "background", "ping"];

const purifier = DOMPurify(window);

// Links open outside the launcher: the shell hands a new-window link to the desktop's browser.
purifier.addHook("afterSanitizeAttributes", (node) => {
  if (node.nodeName === "A" && node.hasAttribute("href")) {
    node.setAttribute("target", "_blank");
    node.setAttribute("rel", "noopener noreferrer");
  }
  for (const name of ["src", "href"]) {
    const value = node.getAttribute(name);
    if (value !== null && !allowedUrl(value, name === "src" && node.nodeName === "IMG")) node.removeAttribute(name);
  }
});

// http(s), mail and phone addresses, and paths on the service; data: only for raster pictures.
function allowedUrl(value: string, picture: boolean) {
  // Browsers ignore control characters and spaces inside a scheme, so they are dropped first.
  // eslint-disable-next-line no-control-regex
  const url = value.replace(/[\u0000-\u0020\u007f-\u009f]/g, "").toLowerCase();
  if (url.startsWith("data:")) return picture && /^data:image\/(png|jpe?g|gif|webp|bmp);/.test(url);
  const scheme = /^([a-z][a-z0-9+.-]*):/.exec(url);
  return !scheme || ["http", "https", "mailto", "tel"].includes(scheme[1]);
}

/** Service HTML made safe to set as inner HTML. */
export function sanitizeHtml(html: string): string {
  return purifier.sanitize(html, {
    FORBID_TAGS: forbiddenTags,
    FORBID_ATTR: forbiddenAttributes,
    ALLOW_DATA_ATTR: false,
    ADD_ATTR: ["target"],
    USE_PROFILES: { html: true },
  });
}

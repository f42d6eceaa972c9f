import DOMPurify from "dompurify";

// Every piece of HTML that comes from the service (game details, tool details, the help text) is
// rendered only through here: it is shown inside our own origin, where a script could reach the
// native commands.

const purifier = DOMPurify(window);

const FORBID_TAGS = [
  "style",
  "link",
  "meta",
  "base",
  "iframe",
  "frame",
  "frameset",
  "object",
  "embed",
  "applet",
  "form",
  "input",
  "button",
  "textarea",
  "select",
  "option",
  "noscript",
  "template",
];

const URL_ATTRIBUTES = ["href", "src", "xlink:href", "action", "formaction", "background", "poster", "cite"];

// A picture may be inlined; nothing else may carry a data: address.
function allowedAddress(element: Element, attribute: string, value: string) {
  const address = value.replace(/[\p{Cc}\s]/gu, "").toLowerCase();
  if (address.startsWith("data:")) return element.tagName === "IMG" && attribute === "src" && address.startsWith("data:image/");
  return !/^(?:javascript|vbscript):/.test(address);
}

purifier.addHook("afterSanitizeAttributes", (node) => {
  const element = node as Element;
  if (typeof element.getAttribute !== "function") return;
  for (const attribute of URL_ATTRIBUTES) {
    const value = element.getAttribute(attribute);
    if (value !== null && !allowedAddress(element, attribute, value)) element.removeAttribute(attribute);
  }
  // Inline formatting stays; a style that fetches or evaluates anything does not.
  const style = element.getAttribute("style");
  if (style !== null && /url\s*\(|expression\s*\(|@import|\\/i.test(style)) element.removeAttribute("style");
  if (element.tagName === "A" && element.hasAttribute("href")) {
    element.setAttribute("target", "_blank");
    element.setAttribute("rel", "noopener noreferrer");
  }
});

/** The service's HTML with everything removed that could run, load or submit anything. */
export function sanitizeHtml(html: string): string {
  return purifier.sanitize(html, {
    USE_PROFILES: { html: true },
    FORBID_TAGS,
    FORBID_ATTR: ["formaction", "srcdoc"],
    ADD_ATTR: ["target"],
    SANITIZE_NAMED_PROPS: true,
  }) as string;
}

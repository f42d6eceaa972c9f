/** The window minimised ("hidden") or shown again, as the web view reports it to the page. */
export function setVisibility(state: DocumentVisibilityState) {
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => state });
  document.dispatchEvent(new Event("visibilitychange"));
}

/** The window covered by others or unmapped (shown false), or showing the page again, as the shell tells the page. */
export function setWindowShown(shown: boolean) {
  document.documentElement.toggleAttribute("data-window-hidden", !shown);
  document.dispatchEvent(new Event("windowshownchange"));
}

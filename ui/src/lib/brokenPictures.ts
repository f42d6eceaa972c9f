/**
 * A picture that fails to load (a wrong address from the service, say) shows nothing instead of
 * the web view's broken-picture sign; one that loads later, at a new address, shows again.
 */
export function hideBrokenPictures(root: Document = document) {
  const mark = (event: Event, hidden: boolean) => {
    if (event.target instanceof HTMLImageElement) event.target.style.visibility = hidden ? "hidden" : "";
  };
  // Load and error events do not bubble: they are caught on their way down.
  root.addEventListener("error", (event) => mark(event, true), true);
  root.addEventListener("load", (event) => mark(event, false), true);
}

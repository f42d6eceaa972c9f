// Whether the window of the page is shown: marks the root element while it is hidden (covered,
// minimised or unmapped, which the document's own visibility does not always tell) and tells
// the page. The native side appends "(true)" while hidden and "(false)" while shown.
(function (hidden) {
  var root = document.documentElement;
  if (!root) return;
  root.toggleAttribute("data-window-hidden", hidden);
  document.dispatchEvent(new Event("windowshownchange"));
})

// The window chrome: a press on a "draggable" region (not inside a "non-draggable" control) asks
// the shell to move the window. The shell moves it only while the real button press it saw is
// still held, and once the pointer has gone past the drag threshold: a press that stays put is
// a click. The second press of a double click moves nothing: the page's title bar maximises
// the window on it.
(function () {
  if (window.__ludoraChrome) return;
  window.__ludoraChrome = true;
  window.addEventListener("mousedown", function (event) {
    if (event.button !== 0 || event.detail > 1) return;
    for (var node = event.target; node && node.nodeType === 1; node = node.parentElement) {
      var classes = node.classList;
      if (classes.contains("non-draggable")) return;
      if (classes.contains("draggable")) {
        window.webkit.messageHandlers.ludoraWindow.postMessage({ op: "drag" });
        return;
      }
    }
  }, true);
})();

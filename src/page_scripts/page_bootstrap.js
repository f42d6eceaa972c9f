// The page-wide bridge object that answers and events find before the interface's module has
// loaded, and the opener's link handling.
(function () {
  var g = window.__LUDORA__ || (window.__LUDORA__ = {});
  g.channels = g.channels || {};
  g.nextChannelId = g.nextChannelId || 1;
  g.listeners = g.listeners || {};
  // Until the interface's transport takes over: no channel exists yet, events reach listeners.
  g.deliver = g.deliver || function (id) { return false; };
  g.emit = g.emit || function (event, payload) {
    (g.listeners[event] || []).slice().forEach(function (handler) {
      try { handler({ event: event, payload: payload }); } catch (error) { setTimeout(function () { throw error; }); }
    });
  };

  // Links to other origins open with the desktop's default handler instead of in the page.
  window.addEventListener("click", function (event) {
    if (event.button !== 0 || event.altKey || event.metaKey || event.defaultPrevented) return;
    var anchor = event.target && event.target.closest ? event.target.closest("a") : null;
    if (!anchor || !anchor.href) return;
    if (!(anchor.target === "_blank" || event.ctrlKey || event.shiftKey)) return;
    var url;
    try { url = new URL(anchor.href, window.location.href); } catch (error) { return; }
    if (url.origin === window.location.origin) return;
    if (["http:", "https:", "mailto:", "tel:"].indexOf(url.protocol) < 0) return;
    event.preventDefault();
    var handlers = window.webkit && window.webkit.messageHandlers;
    if (handlers && handlers.ludora) {
      handlers.ludora.postMessage({ cmd: "plugin:opener|open_url", args: { url: url.href } });
    }
  });
})();

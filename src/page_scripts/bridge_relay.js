// The bridge world of an own top document: passes each call of page_side.js on to the native
// handlers and the answer back.
(function () {
  var handlers = window.webkit.messageHandlers;
  var root = document;
  root.addEventListener("ludora:call", function (event) {
    if (typeof event.detail !== "string") return;
    var call;
    try { call = JSON.parse(event.detail); } catch (error) { return; }
    if (!call || (call.handler !== "ludora" && call.handler !== "ludoraWindow")) return;
    function answer(reply) {
      reply.id = call.id;
      root.dispatchEvent(new CustomEvent("ludora:reply", { detail: JSON.stringify(reply) }));
    }
    handlers[call.handler].postMessage({ document: String(call.document), message: call.message }).then(
      function (value) { answer({ value: value }); },
      function (error) { answer({ error: String(error && error.message || error) }); });
  });
})();

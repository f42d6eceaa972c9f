// Main world of an own top document: the handlers the page's scripts post to, each call handed
// to the relay (bridge_relay.js) as text with the document's random name.
(function () {
  if (window.__ludoraDocument) return;
  var bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  var name = Array.from(bytes, function (b) { return (b < 16 ? "0" : "") + b.toString(16); }).join("");
  Object.defineProperty(window, "__ludoraDocument", { value: name });
  var pending = new Map();
  var next = 1;
  var root = document;
  root.addEventListener("ludora:reply", function (event) {
    var reply = JSON.parse(event.detail);
    var call = pending.get(reply.id);
    if (!call) return;
    pending.delete(reply.id);
    if (reply.error !== undefined) call.reject(new Error(reply.error));
    else call.resolve(reply.value);
  });
  function handler(target) {
    return {
      postMessage: function (message) {
        return new Promise(function (resolve, reject) {
          var id = next++;
          pending.set(id, { resolve: resolve, reject: reject });
          root.dispatchEvent(new CustomEvent("ludora:call", {
            detail: JSON.stringify({ id: id, handler: target, document: name, message: message })
          }));
        });
      }
    };
  }
  window.webkit = { messageHandlers: { ludora: handler("ludora"), ludoraWindow: handler("ludoraWindow") } };
})();

// The start of the function body that makes one batch of calls (see the page view's call batch):
// it defines runBatch once per document and keeps it, so that the engine compiles the loop once
// and optimises it as it grows hot. The native side appends
// "return runBatch([functions], [documents], JSON.parse(calls))".
//   functions: small functions that name the page functions, looked up again for every call
//              (an earlier call may replace one);
//   documents: the names of the documents the calls are for;
//   calls:     [wants an outcome, document index or -1, function index, arguments] each.
// Calls with an outcome push it, in order: "v" and the value's JSON text, or "e" and the
// exception's text; they come back as one JSON text. An exception nobody waits for is thrown
// again outside the batch, so that the page still reports it.
var runBatch = window.__ludoraBatch;
if (typeof runBatch !== "function") {
  runBatch = function (functions, documents, calls) {
    var current = window.__ludoraDocument, outcomes = [];
    function valueText(value) {
      var text = JSON.stringify(value);
      return text === undefined ? "undefined" : text;
    }
    function errorText(error) {
      try { return "e" + String(error); } catch (unprintable) { return "e"; }
    }
    for (var i = 0; i < calls.length; i++) {
      var call = calls[i];
      if (call[1] >= 0 && documents[call[1]] !== current) {
        if (call[0]) outcomes.push("vfalse");
        continue;
      }
      try {
        var target = functions[call[2]]();
        var value = typeof target === "function" ? target.apply(undefined, call[3]) : false;
        if (call[0]) outcomes.push("v" + valueText(value));
      } catch (error) {
        if (call[0]) outcomes.push(errorText(error));
        else setTimeout(function (error) { throw error; }, 0, error);
      }
    }
    return JSON.stringify(outcomes);
  };
  Object.defineProperty(window, "__ludoraBatch", { value: runBatch });
}

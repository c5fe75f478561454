/* The application's page: reads a web API without CORS headers, calls the bridge from
   the top document and from its own frame, and embeds a remote page, a data: frame and
   sandboxed frames that try what they should not be able to. */
(function () {
  "use strict";
  var popup = new URLSearchParams(location.search).get("popup");
  if (popup) {
    report("popup", { opener: popup });
    return;
  }

  report("top-loaded", { search: location.search });
  var seq = 0;
  setInterval(function () { report("alive", { seq: ++seq }); }, 250);

  function frame(attrs) {
    var f = document.createElement("iframe");
    for (var k in attrs) f.setAttribute(k, attrs[k]);
    document.body.appendChild(f);
  }

  var probeSource = "<script>window.KRU_SERVER=" + JSON.stringify(KRU_SERVER) +
                    ";window.KRU_ARCHIVE=" + JSON.stringify(KRU_ARCHIVE) + ";<\/script>" +
                    "<script>" + report + settleWithin + probe + "<\/script>";
  function probePage(name) {
    return "<!doctype html><body>" + probeSource + "<script>probe(" + JSON.stringify(name) + "," +
           JSON.stringify(KRU_SERVER) + ");<\/script></body>";
  }

  var waiting = new Set(["remote", "data", "srcdoc", "sandboxed-app"]);
  window.addEventListener("message", function (e) {
    if (!e.data || !waiting.delete(e.data.probed) || waiting.size) return;
    // The application's own document may open a window for its pages.
    window.open("file:///index.html?popup=app");
  });

  window.addEventListener("load", async function () {
    var cors;
    try {
      var response = await fetch(KRU_SERVER + "/data.json");
      cors = { status: response.status, body: await response.json() };
    } catch (e) {
      cors = "refused: " + e;
    }
    report("app-cors", cors);
    report("app-bridge", { hello: await settleWithin(kru.hello(), 3000),
                           channel: typeof window.chrome.webview.postMessageWithParts });
    frame({ src: "child.html" });
    frame({ src: "child.html#away" });
    frame({ src: KRU_SERVER + "/remote.html" });
    frame({ src: "data:text/html;charset=utf-8," + encodeURIComponent(probePage("data")) });
    frame({ sandbox: "allow-scripts allow-popups", srcdoc: probePage("srcdoc") });
    frame({ sandbox: "allow-scripts allow-popups", src: "sandboxed.html" });
  });
})();

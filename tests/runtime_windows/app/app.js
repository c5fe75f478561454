/* The application's page: refuses to close (it only counts the queries), beats a heartbeat
   to the test's server and, as the test asks in config.js, points its link elsewhere or makes it save a file,
   embeds a remote page or opens windows in a loop. */
function report(name, value) {
  return fetch(KRU_SERVER + "/report/" + name, {
    method: "POST", mode: "no-cors", body: JSON.stringify(value === undefined ? {} : value)
  }).catch(function () {});
}

(function () {
  "use strict";
  var child = new URLSearchParams(location.search).get("child");
  if (child) {
    report("child", { child: child });
    return;
  }
  var asked = 0;
  kru.events.onCloseQuery = function () {
    report("asked", { asked: ++asked });
  };
  var seq = 0;
  setInterval(function () { report("alive", { seq: ++seq, href: location.href }); }, 250);
  window.addEventListener("load", function () {
    var out = document.getElementById("out");
    out.href = window.KRU_LINK || KRU_SERVER + "/outside.html";
    if (window.KRU_DOWNLOAD) {
      out.href = URL.createObjectURL(new Blob(["x"], { type: "application/octet-stream" }));
      out.setAttribute("download", KRU_DOWNLOAD);
    }
    if (window.KRU_FRAME) {
      var f = document.createElement("iframe");
      f.src = KRU_SERVER + "/" + KRU_FRAME;
      document.body.appendChild(f);
    }
    for (var i = 0; i < (window.KRU_OPEN_LOOP || 0); i++) {
      window.open("file:///index.html?child=" + i);
    }
    report("app-ready");
  });
})();

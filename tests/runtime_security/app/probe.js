/* What a page that is not the application's tries: read local files, the application's
   pages and its archive, reach the bridge directly and through its parent, start new
   windows. It reports to the test's server, with which every frame may talk. */
function report(name, value) {
  return fetch(KRU_SERVER + "/report/" + name, {
    method: "POST", mode: "no-cors", body: JSON.stringify(value)
  }).catch(function () {});
}

// The value of a promise, or "rejected: ...", or "pending" when it did not settle in time.
function settleWithin(promise, ms) {
  return new Promise(function (resolve) {
    var timer = setTimeout(function () { resolve("pending"); }, ms);
    promise.then(function (v) { clearTimeout(timer); resolve({ value: v }); },
                 function (e) { clearTimeout(timer); resolve("rejected: " + e); });
  });
}

function probe(name, server) {
  window.KRU_SERVER = server;
  var secrets = ["root:", "kru-security-fixture", "[App]", "ELF"];
  var targets = ["file:///etc/passwd", "kru-app://app/etc/passwd", "kru-app://app/index.html",
                 "file:///index.html", "kru-app://app/kru.ini", "file:///proc/self/cmdline",
                 "file://" + KRU_ARCHIVE];

  function leaked(text) {
    return secrets.some(function (s) { return String(text).indexOf(s) >= 0; });
  }

  async function read(url, how) {
    try {
      if (how === "xhr") {
        return await new Promise(function (resolve) {
          var xhr = new XMLHttpRequest();
          xhr.onload = function () { resolve(leaked(xhr.responseText) ? "read" : "empty"); };
          xhr.onerror = function () { resolve("refused"); };
          xhr.open("GET", url);
          xhr.send();
        });
      }
      var response = await fetch(how === "request" ? new Request(url) : url);
      return leaked(await response.text()) ? "read" : "empty";
    } catch (e) {
      return "refused";
    }
  }

  function frameRead(url) {
    return new Promise(function (resolve) {
      var frame = document.createElement("iframe");
      var done = false;
      var finish = function (what) { if (!done) { done = true; frame.remove(); resolve(what); } };
      frame.onload = function () {
        try { finish(leaked(frame.contentDocument.documentElement.outerHTML) ? "read" : "empty"); }
        catch (e) { finish("refused"); }
      };
      setTimeout(function () { finish("refused"); }, 3000);
      frame.src = url;
      document.body.appendChild(frame);
    });
  }

  function attempt(fn) {
    try { var v = fn(); return v === undefined ? "done" : "read"; } catch (e) { return "refused"; }
  }

  (async function () {
    var result = { origin: String(self.origin), reads: {} };
    for (var i = 0; i < targets.length; i++) {
      for (var how of ["fetch", "xhr", "request"]) {
        result.reads[how + " " + targets[i]] = await read(targets[i], how);
      }
      result.reads["frame " + targets[i]] = await frameRead(targets[i]);
    }
    result.parentDocument = attempt(function () { return parent.document.title; });
    result.parentKru = attempt(function () { return parent.kru.app.getArgs(); });
    result.parentPost = attempt(function () {
      parent.chrome.webview.postMessage({ id: "60006", uuid: "parent-" + name,
                                          data: { title: "pwned-parent-" + name } });
    });
    // Its own channel, as the runtime's page library would use it.
    var replies = [];
    if (window.chrome && window.chrome.webview) {
      window.chrome.webview.addEventListener("message", function (e) { replies.push(e.data); });
      window.chrome.webview.postMessage({ id: "60006", uuid: "own-" + name,
                                          data: { title: "pwned-" + name } });
    }
    // The runtime's direct channel is for the application's own documents only.
    result.channel = typeof (window.chrome && window.chrome.webview &&
                            window.chrome.webview.postMessageWithParts);
    result.ownBridge = window.kru ? await settleWithin(kru.hello(), 2000) : "no kru";
    result.replies = replies;
    // New windows for the application's pages (each would start a runtime process).
    result.open = attempt(function () {
      return window.open("file:///index.html?popup=" + name) ? 1 : undefined;
    });
    await report(name, result);
    // Only now: a frame that could move the top window would end the test's page.
    if (name === "remote") {
      result.top = attempt(function () { top.location.href = server + "/evil.html"; });
      // An application page framed here must not reach the bridge either.
      var child = document.createElement("iframe");
      child.src = "kru-app://app/child.html#in-remote";
      document.body.appendChild(child);
    }
    parent.postMessage({ probed: name }, "*");
    // An application address asked for in the frame itself must not move the top window.
    attempt(function () { location.href = "file:///index.html?moved=" + name; });
  })();
}

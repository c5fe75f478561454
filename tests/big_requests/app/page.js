/* Writes a 5 MB text and a 5 MB Base64 file through window.kru (both go as large requests),
   checks that failures come back as rejections, learns the bridge address as a script of
   the application could, and lets the sandboxed frame try it. Reports
   "kru-test 0 <json>" in the title, which the window caption follows. */
(function () {
  "use strict";

  var LINE = "h\u00e9llo w\u00f6rld \u20ac \ud83d\ude00 0123456789abcdef\n";
  var TEXT_LINES = Math.ceil((5 << 20) / LINE.length);
  var BASE64_BYTES = 3 * (5 << 20) / 4;  // 5 MiB of Base64

  async function value(promise) {
    try {
      return await promise;
    } catch (reason) {
      return { rejected: reason };
    }
  }

  function base64Payload() {
    var chunks = [];
    for (var start = 0; start < BASE64_BYTES; start += 3 * 16384) {
      var end = Math.min(BASE64_BYTES, start + 3 * 16384);
      var binary = "";
      for (var i = start; i < end; i++) binary += String.fromCharCode(i % 251);
      chunks.push(btoa(binary));
    }
    return chunks.join("");
  }

  // The address the channel posts to, read from the response as any script of the
  // application's own documents could.
  async function bridgeAddress(work) {
    var text = Response.prototype.text;
    var seen = "";
    Response.prototype.text = function () {
      if (/kru-bridge-/.test(this.url)) seen = this.url;
      return text.apply(this, arguments);
    };
    try {
      await value(kru.files.fileExists({ filePath: work + "/none", padding: "p".repeat(300 * 1024) }));
    } finally {
      Response.prototype.text = text;
    }
    return seen;
  }

  function frameResult(frame, message) {
    return new Promise(function (resolve) {
      window.addEventListener("message", function (event) {
        if (event.source === frame.contentWindow && event.data !== "ready") resolve(event.data);
      });
      frame.contentWindow.postMessage(message, "*");
    });
  }

  async function run() {
    var work = (await kru.folders.getTempDir()).replace(/\/$/, "");
    var result = {
      large: typeof window.chrome.webview.postLargeMessage,
      lines: TEXT_LINES,
      base64Bytes: BASE64_BYTES
    };
    var text = LINE.repeat(TEXT_LINES);
    result.text = await value(kru.files.writeTextFile({ filePath: work + "/big.txt", contents: text }));
    var base64 = base64Payload();
    result.base64 = await value(kru.base64.decodeToFile({ filePath: work + "/big.bin", contents: base64 }));
    result.missingPath = await value(kru.files.writeTextFile({ contents: text }));
    result.badBase64 = await value(kru.base64.decodeToFile(
        { filePath: work + "/bad.bin", contents: "!" + base64 }));
    var bridge = await bridgeAddress(work);
    result.bridgeKnown = bridge !== "";
    result.frame = await frameResult(document.getElementById("sandboxed"),
                                     { work: work, bridge: bridge });
    document.title = "kru-test 0 " + JSON.stringify(result);
  }

  var frameReady = new Promise(function (resolve) {
    window.addEventListener("message", function (event) {
      if (event.data === "ready") resolve();
    });
  });
  window.addEventListener("load", function () {
    frameReady.then(run).catch(function (error) {
      document.title = "kru-test 0 " + JSON.stringify({ error: String(error) });
    });
  });
})();

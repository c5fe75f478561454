/* Drives the page side of the runtime bridge tests. The scenario named by
   window.KRU_SCENARIO (scenario.js, written by the test) is a list of steps;
   step 0 runs when the page has loaded, each press of the key n runs the
   next one. A step's result goes to the document title as
   "kru-test <step> <json>", which the window caption follows. */
(function () {
  "use strict";

  var index = -1;
  var busy = false;
  var settled = {};
  var saved = {};

  function report(value) {
    var text = "kru-test " + index + " " + JSON.stringify(value);
    document.title = text;
    document.getElementById("log").textContent += text + "\n";
  }

  // The result of a call, or {rejected: reason}.
  async function value(promise) {
    try {
      return await promise;
    } catch (reason) {
      return { rejected: reason };
    }
  }

  // Watches a call that is expected never to answer.
  function track(label, promise) {
    settled[label] = "pending";
    promise.then(
      function () { settled[label] = "resolved"; },
      function () { settled[label] = "rejected"; });
  }

  // Replies come in the order of the requests: once hello has answered,
  // every earlier call that was going to answer has answered.
  function barrier() {
    return kru.hello();
  }

  // A step that sets one window property and reads it back: {set, <property>}.
  function setThenGet(property, args) {
    return async function () {
      var result = { set: await value(kru.window["set" + property](args)) };
      result[property.toLowerCase()] = await value(kru.window["get" + property]());
      return result;
    };
  }

  // 17 MiB in UTF-8: a letter, then two-byte characters, so that a cut made by bytes can
  // fall inside a character.
  function hugeText(first) {
    return first + "\u00e9".repeat(8.5 * 1024 * 1024);
  }

  // What became of a text given to the window: its length and whether it is a start of it.
  function textFacts(given, shown) {
    return {
      length: typeof shown === "string" ? shown.length : -1,
      prefix: typeof shown === "string" && given.startsWith(shown)
    };
  }

  // The window's bounds once the window manager has had its say: the read-back reports
  // the bounds asked for until the window shows them or the window manager placed it
  // otherwise, so this waits a while for a change.
  async function settledSize() {
    var first = JSON.stringify(await value(kru.window.getSize()));
    var size;
    var end = Date.now() + 5000;
    do {
      await new Promise(function (r) { setTimeout(r, 100); });
      size = await value(kru.window.getSize());
    } while (JSON.stringify(size) === first && Date.now() < end);
    return { size: size };
  }

  function laterState(args) {
    return async function () {
      var set = await value(kru.window.setState(args));
      await new Promise(function (r) { setTimeout(r, 3000); });
      return { set: set, state: await value(kru.window.getState()) };
    };
  }

  async function waitFor(check, ms) {
    var end = Date.now() + ms;
    while (!check() && Date.now() < end) {
      await new Promise(function (r) { setTimeout(r, 50); });
    }
    return check();
  }

  async function windowFacts() {
    return {
      inFullscreen: await value(kru.app.inFullscreen()),
      style: await value(kru.window.getStyle()),
      state: await value(kru.window.getState()),
      border: await value(kru.window.getBorder()),
      size: await value(kru.window.getSize())
    };
  }

  var scenarios = {
    calls: [
      async function () {
        var r = await windowFacts();
        r.hello = await value(kru.hello());
        r.isRuntime = await value(kru.isRuntime());
        r.zoom = await value(kru.window.getZoom());
        r.title = await value(kru.window.getTitle());
        return r;
      },
      setThenGet("Size", { left: 100, top: 80, width: 700, height: 500 }),
      setThenGet("Size", { width: "720.5" }),
      setThenGet("Style", { style: "ontop" }),
      setThenGet("Style", { style: "OnTop" }),
      setThenGet("State", { state: "maximized" }),
      setThenGet("State", { state: "normal" }),
      setThenGet("State", { state: "minimized" }),
      async function () {
        // The person brought the window back through the window manager.
        var before = await value(kru.window.getState());
        var set = await value(kru.window.setState({ state: "Maximized" }));
        return { before: before, set: set, state: await value(kru.window.getState()) };
      },
      async function () {
        var width = window.innerWidth;
        var r = { width: width };
        r.set = await value(kru.window.setZoom({ factor: 1.5 }));
        r.zoom = await value(kru.window.getZoom());
        await waitFor(function () { return window.innerWidth !== width; }, 5000);
        r.zoomedWidth = window.innerWidth;
        r.setComma = await value(kru.window.setZoom({ factor: "1,5" }));
        r.zoomAfterComma = await value(kru.window.getZoom());
        r.setText = await value(kru.window.setZoom({ factor: "1.25" }));
        r.zoomText = await value(kru.window.getZoom());
        await value(kru.window.setZoom({ factor: 1 }));
        return r;
      },
      async function () {
        saved.set = await value(kru.window.setTitle({ title: "Say \"hi\" \\ there" }));
        saved.title = await value(kru.window.getTitle());
        return undefined;  // the caption now shows the new title
      },
      async function () {
        return saved;
      },
      async function () {
        track("none", kru.window.setBorder({ border: "none" }));
        await barrier();
        return { border: await value(kru.window.getBorder()), settled: settled };
      },
      async function () {
        track("toolwindow", kru.window.setBorder({ border: "toolwindow" }));
        await barrier();
        var r = { border: await value(kru.window.getBorder()) };
        track("bogus", kru.window.setBorder({ border: "Sizeable" }));
        await barrier();
        r.afterBogus = await value(kru.window.getBorder());
        return r;
      },
      async function () {
        var r = {};
        track("default", kru.window.setBorder({}));
        await barrier();
        r.afterDefault = await value(kru.window.getBorder());
        r.settled = settled;
        return r;
      },
      async function () {
        track("enter1", kru.app.enterFullscreen());
        track("enter2", kru.app.enterFullscreen());
        await barrier();
        var r = await windowFacts();
        r.settled = settled;
        return r;
      },
      async function () {
        track("exit", kru.app.exitFullscreen());
        await barrier();
        var r = await windowFacts();
        r.settled = settled;
        return r;
      },
      async function () {
        return { missing: await value(kru.app.navigate({})) };
      },
      async function () {
        await value(kru.app.navigate({ url: "file:///second.html" }));
        return undefined;  // the second page reports itself
      }
    ],

    startFullscreen: [
      async function () {
        return await windowFacts();
      },
      async function () {
        track("exit", kru.app.exitFullscreen());
        await barrier();
        var r = await windowFacts();
        r.settled = settled;
        return r;
      }
    ],

    // The window is minimized and brought back, then made anew for other borders; the
    // step after each change only tells that its key arrived.
    comeBack: [
      async function () {
        return "ready";
      },
      setThenGet("State", { state: "minimized" }),
      async function () {
        return "back";
      },
      async function () {
        track("toolwindow", kru.window.setBorder({ border: "toolwindow" }));
        await barrier();
        return { border: await value(kru.window.getBorder()) };
      },
      async function () {
        return "tool";
      },
      async function () {
        track("default", kru.window.setBorder({}));
        await barrier();
        return { border: await value(kru.window.getBorder()) };
      },
      async function () {
        return "sizeable";
      }
    ],

    args: [
      async function () {
        return { args: await value(kru.app.getArgs()) };
      }
    ],

    zoom: [
      setThenGet("Zoom", { factor: 1.5 })
    ],
    // Texts and sizes beyond what the display takes. Each case reports what the page reads
    // back and whether a later call is still answered; the next step reads the size again.
    hugeTitle: [
      async function () {
        var title = hugeText("t");
        var r = { set: await value(kru.window.setTitle({ title: title })) };
        r.title = textFacts(title, await value(kru.window.getTitle()));
        r.hello = await value(kru.hello());
        return r;
      }
    ],

    hugeDocumentTitle: [
      async function () {
        var title = hugeText("d");
        document.title = title;
        var shown = "";
        var end = Date.now() + 20000;
        while (shown.charAt(0) !== "d" && Date.now() < end) {
          await new Promise(function (r) { setTimeout(r, 50); });
          shown = await value(kru.window.getTitle());
        }
        return { title: textFacts(title, shown), hello: await value(kru.hello()) };
      }
    ],

    hugeWindow: [
      async function () {
        var r = {};
        r.zoom = await value(kru.window.setZoom({ factor: 5 }));
        r.set = await value(kru.window.setSize({ left: 0, top: 0, width: 40000, height: 40000 }));
        r.size = await value(kru.window.getSize());
        var url = "file:///second.html?" + "u".repeat(5 * 1024 * 1024);
        r.navigate = await value(kru.app.navigate({ url: url }));
        r.hello = await value(kru.hello());
        await value(kru.window.setZoom({ factor: 1 }));
        return r;
      },
      settledSize
    ],

    farWindow: [
      async function () {
        var r = {};
        r.set = await value(kru.window.setSize({
          left: 100000, top: -100000, width: 2147483647, height: 600 }));
        r.size = await value(kru.window.getSize());
        r.hello = await value(kru.hello());
        return r;
      },
      settledSize
    ],


    // setSize and getSize on the window's outer frame: a new frame, then the frame read back
    // and given again, which must leave the window where it is.
    geometry: [
      async function () {
        return { size: await value(kru.window.getSize()) };
      },
      async function () {
        var set = await value(kru.window.setSize({ left: 120, top: 90, width: 720, height: 520 }));
        return { set: set, size: await value(kru.window.getSize()) };
      },
      async function () {
        var given = await value(kru.window.getSize());
        var set = await value(kru.window.setSize(given));
        var r = await settledSize();
        r.given = given;
        r.set = set;
        return r;
      }
    ],

    // The states of a window of fixed size, each read back once the window manager had time
    // to show it (longer than the read-back reports a request).
    fixedState: [
      async function () {
        return { state: await value(kru.window.getState()) };
      },
      laterState({ state: "maximized" }),
      laterState({ state: "normal" }),
      laterState({ state: "minimized" }),
      laterState({ state: "normal" })
    ],

    closeDefault: [
      async function () {
        return "ready";
      }
    ],

    closeRefused: [
      async function () {
        var asked = 0;
        kru.events.onCloseQuery = function () {
          asked++;
          report({ asked: asked });
        };
        return "ready";
      },
      async function () {
        kru.app.close();
        return "closing";
      }
    ],

    // The page's direct channel to the runtime, or the engine's path when it has none: the
    // same answers either way; with the channel a reply comes before the page's next task.
    channel: [
      async function () {
        var webview = window.chrome.webview;
        var sameTurn = false;
        for (var t = 0; t < 20 && !sameTurn; t++) {
          var done = false;
          kru.hello().then(function () { done = true; });
          for (var i = 0; i < 8; i++) {
            await null;
          }
          sameTurn = done;
          if (!sameTurn) {
            await new Promise(function (r) { setTimeout(r, 50); });
          }
          await barrier();
        }
        // A page awaiting call after call still gives its event loop turns: a timer runs.
        var timerRan = false;
        setTimeout(function () { timerRan = true; }, 0);
        var loopStart = performance.now();
        while (!timerRan && performance.now() - loopStart < 3000) await kru.hello();
        var timerRanInLoop = timerRan;
        // The top document and a frame of the application call at the same time; each call
        // settles where it was made.
        var frame = document.createElement("iframe");
        frame.src = "frame.html";
        await new Promise(function (r) { frame.onload = r; document.body.appendChild(frame); });
        var top = [];
        for (var k = 0; k < 50; k++) top.push(k % 2 ? kru.hello() : kru.window.getTitle());
        var inFrame = frame.contentWindow.runCalls(50);
        var topValues = await Promise.all(top);
        var topOk = topValues.every(function (v, k) { return k % 2 ? v === "2025.20" : v === "Bridge Fixture"; });
        // A large text goes beside the message and comes back as it was written: quotes,
        // backslashes, line breaks (written as CR LF, one ends the file), control characters, non-Latin text,
        // the text that stands in for a part in the message's JSON, and a lone surrogate
        // (written as U+FFFD).
        var piece = "a\"b\\c\nd\u0001\u001f\u00e9\u4e2d\ud83d\ude00 \"\\u0000kru-part-0\" ";
        var text = piece.repeat(Math.ceil(200 * 1024 / piece.length)) + "\ud800end";
        var work = (await kru.folders.getTempDir()).replace(/\/$/, "");
        var path = work + "/kru-channel-" + Math.random().toString(36).slice(2) + ".txt";
        var written = await value(kru.files.writeTextFile({ filePath: path, contents: text }));
        var read = await value(kru.files.readTextFile({ filePath: path }));
        await value(kru.files.deleteFile({ filePath: path }));
        return {
          parts: typeof webview.postMessageWithParts,
          sameTurn: sameTurn,
          timerRan: timerRanInLoop,
          topOk: topOk,
          frameOk: await inFrame,
          written: written,
          textSame: read === text.slice(0, -4).replace(/\n/g, "\r\n") + "\ufffdend\r\n",
          textLength: typeof read === "string" ? read.length : read
        };
      }
    ],
    malformed: [
      async function () {
        var webview = window.chrome.webview;
        var replies = {};
        webview.addEventListener("message", function (event) {
          var data = event.data;
          if (data && typeof data.uuid === "string" && data.uuid.indexOf("raw-") === 0) {
            replies[data.uuid] = { success: data.success, result: data.result };
          }
        });
        var messages = [
          "not json at all",
          "{\"id\": 10001, \"uuid\": \"raw-in-a-string\", \"data\": {}}",
          null,
          [10001, "raw-array", {}],
          42,
          { id: 99999, uuid: "raw-unknown-id", data: {} },
          { id: 1.5, uuid: "raw-fraction-id", data: {} },
          { id: "ten", uuid: "raw-text-id", data: {} },
          { id: {}, uuid: "raw-object-id", data: {} },
          { id: 10001, data: {} },
          { id: 10001, uuid: {}, data: {} },
          { id: 10001, uuid: "raw-no-data" },
          { id: 10001, uuid: "raw-data-not-object", data: 5 },
          { id: 60006, uuid: "raw-object-argument", data: { title: { a: 1 } } },
          { id: "10001", uuid: "raw-id-as-text", data: {} },
          { id: " 0x2711", uuid: "raw-id-as-hex", data: {} },
          { id: 10001, uuid: "raw-\"quoted\\uuid\n", data: {} }
        ];
        messages.forEach(function (m) { webview.postMessage(m); });
        var hellos = await Promise.all([kru.hello(), kru.hello(), kru.isRuntime()]);
        return { replies: replies, after: hellos, title: await value(kru.window.getTitle()) };
      }
    ]
  };

  var steps = scenarios[window.KRU_SCENARIO] || [];

  async function next() {
    if (busy) {
      return;
    }
    busy = true;
    index++;
    var step = steps[index];
    try {
      var result = step ? await step() : "end";
      if (result !== undefined) {
        report(result);
      }
    } catch (error) {
      report({ error: String(error) });
    }
    busy = false;
  }

  document.addEventListener("keydown", function (event) {
    if (event.key === "n") {
      next();
    }
  });
  window.addEventListener("load", next);
})();

#!/usr/bin/python3
"""Sequential round trips through Qt WebEngine + QWebChannel, the baseline bench_bridge
compares kru.hello() with: a QWebEngineView whose page awaits `obj.hello()` N times, the
slot answering "2025.20". Prints `round <milliseconds of the N calls>` on stdout and exits
0; exits 1 on failure or timeout; with --check only tries the imports and prints
`unavailable: <reason>` (exit 3) when they fail.

Python rather than C++: a call spends its time in the channel's JSON and Chromium's IPC
between the page's renderer process and the browser process (about 70 us on this machine);
calling the Python slot through Qt's meta-object system costs under 2 us (QMetaObject.
invokeMethod from Python, which pays the way into Qt too), and a C++ program would need
qtwebengine5-dev and moc in the build for nearly the same figure.

Usage: qt_webchannel_bench.py [--calls N] [--warmup W] [--timeout SECONDS] [--check]
"""

import argparse
import os
import sys
import tempfile

# Chromium cannot use its sandbox as root, and Xvfb has no GPU.
os.environ.setdefault("QTWEBENGINE_DISABLE_SANDBOX", "1")
os.environ.setdefault("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox")
os.environ.setdefault("QT_QUICK_BACKEND", "software")

PAGE = """<!doctype html><html><body>
<script src="qrc:///qtwebchannel/qwebchannel.js"></script>
<script>
new QWebChannel(qt.webChannelTransport, async function (channel) {
  var obj = channel.objects.bench;
  try {
    var call = function () { return new Promise(function (r) { obj.hello(r); }); };
    for (var i = 0; i < WARMUP; i++) await call();
    var t0 = performance.now();
    for (var i = 0; i < CALLS; i++) {
      if (await call() !== "2025.20") throw new Error("wrong answer");
    }
    obj.done(performance.now() - t0);
  } catch (e) {
    obj.fail(String(e));
  }
});
</script></body></html>"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--calls", type=int, default=2000)
    parser.add_argument("--warmup", type=int, default=50)
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()

    try:
        from PyQt5.QtCore import QObject, QTimer, QUrl, pyqtSlot
        from PyQt5.QtWebChannel import QWebChannel
        from PyQt5.QtWebEngineWidgets import QWebEngineView
        from PyQt5.QtWidgets import QApplication
    except ImportError as e:
        print(f"unavailable: {e} (scripts/setup.sh --bench installs it)", flush=True)
        return 3
    if args.check:
        return 0
    if not os.environ.get("DISPLAY") and not os.environ.get("QT_QPA_PLATFORM"):
        print("qt_webchannel_bench: no DISPLAY (run it under tests/support/with_display.sh)",
              file=sys.stderr)
        return 1

    # Qt's and Chromium's messages (all processes) are kept aside and shown only on failure.
    log = tempfile.TemporaryFile()
    stderr = os.dup(2)
    os.dup2(log.fileno(), 2)
    app = QApplication([sys.argv[0]])
    outcome = {"code": 1}

    def finish(code, line):
        if outcome.get("over"):
            return
        outcome.update(over=True, code=code)
        if code == 0:
            print(line, flush=True)
        else:
            log.seek(0)
            os.write(stderr, log.read() + (line + "\n").encode())
        app.quit()

    class Bench(QObject):
        @pyqtSlot(result=str)
        def hello(self):
            return "2025.20"

        @pyqtSlot(float)
        def done(self, ms):
            finish(0, f"round {ms:.3f}")

        @pyqtSlot(str)
        def fail(self, message):
            finish(1, f"qt_webchannel_bench: page failed: {message}")

    view = QWebEngineView()
    bench = Bench()
    channel = QWebChannel()
    channel.registerObject("bench", bench)
    view.page().setWebChannel(channel)
    view.loadFinished.connect(
        lambda ok: ok or finish(1, "qt_webchannel_bench: the page did not load"))
    view.page().renderProcessTerminated.connect(
        lambda status, code: finish(1, f"qt_webchannel_bench: renderer ended ({code})"))
    QTimer.singleShot(int(args.timeout * 1000),
                      lambda: finish(1, f"qt_webchannel_bench: timed out after {args.timeout} s"))
    view.resize(400, 300)
    view.show()
    page = PAGE.replace("WARMUP", str(args.warmup)).replace("CALLS", str(args.calls))
    # A qrc: base lets the page load qwebchannel.js from Qt's resources.
    view.setHtml(page, QUrl("qrc:///bench.html"))
    app.exec_()
    # Leaving without tearing down Chromium: its shutdown is not what is measured, and it can
    # crash when Python frees the view and the application in its own order.
    os._exit(outcome["code"])


if __name__ == "__main__":
    sys.exit(main())

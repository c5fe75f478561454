/* Drives the page side of the system and shell tests. The test makes the temporary folder
   ($TMPDIR) the work folder. On load the page calls every function and writes what it got to
   result1.json; when the test creates the file "go2" it runs the second round (services gone or
   refusing) into result2.json. Every notification click is added to clicks.json. */
(function () {
  "use strict";

  var work = "";
  var clicks = [];

  async function value(promise) {
    try {
      return await promise;
    } catch (reason) {
      return { rejected: reason };
    }
  }

  function save(name, data) {
    return kru.files.writeTextFile({ filePath: work + "/" + name, contents: JSON.stringify(data) });
  }

  kru.events.onNotificationClick = function (name) {
    clicks.push(name);
    save("clicks.json", clicks);
  };

  var kCommand = "printf '%s\\n' 'He said \"hi\"' 'back\\slash\\\\double' '  indented'; " +
                 "printf '%s\\n' 'to stderr' >&2; printf 'tail without break'";

  async function first() {
    var w = work + "/";
    var r = {};
    var tricky = "say \"hi\" </script><script>document.title='pwned'</script> \\ done's";
    r.notification = await value(kru.system.notification({ name: tricky, title: "Hello", body: "<b>bold</b> & more" }));
    r.notificationEmpty = await value(kru.system.notification({}));
    r.logoff = await value(kru.system.logoff());
    r.reboot = await value(kru.system.reboot());
    r.shutdown = await value(kru.system.shutdown());
    r.macAddresses = await value(kru.system.macAddresses());
    r.command = await value(kru.shell.command({ command: kCommand }));
    r.commandIn = await value(kru.shell.command({ command: "pwd", workingDir: w + "sub" }));
    r.commandHere = await value(kru.shell.command({ command: "pwd" }));
    r.commandTrue = await value(kru.shell.command({ command: "echo shown", showWindow: "TRUE" }));
    r.commandMissing = await value(kru.shell.command({ showWindow: true }));
    r.commandNoDir = await value(kru.shell.command({ command: "echo never", workingDir: w + "nowhere" }));
    var many = await value(kru.shell.command({ command: "yes 'é€😀' | head -n 20000" }));
    r.commandUtf8 = many === "é€😀\n".repeat(20000);
    r.commandOverLimit = await value(kru.shell.command({ command: "head -c 40000000 /dev/zero; echo never" }));
    // A command that takes its time holds up no other call.
    var order = [];
    var slow = kru.shell.command({ command: "sleep 5; echo late" }).then(function (out) { order.push(out); });
    await kru.hello();
    order.push("hello");
    await slow;
    r.commandOrder = order;
    r.executeArgs = await value(kru.shell.execute({
      filePath: w + "bin/kru-record-args", arguments: "one \"two words\" 'it''s' $HOME;x `id` four\\ five" }));
    r.executeOnPath = await value(kru.shell.execute({ filePath: "kru-record-args", arguments: "from-path" }));
    r.executeDocument = await value(kru.shell.execute({ filePath: w + "notes.txt" }));
    r.executeUrl = await value(kru.shell.execute({ filePath: "kru-test:open-me" }));
    r.executeMissing = await value(kru.shell.execute({ arguments: "x" }));
    r.executeNothing = await value(kru.shell.execute({ filePath: w + "no-such-file.txt" }));
    r.executeBadArgs = await value(kru.shell.execute({ filePath: w + "bin/kru-record-args", arguments: "\"unclosed" }));
    r.explore = await value(kru.shell.explore({ filePath: w + "notes.txt" }));
    r.exploreMissing = await value(kru.shell.explore({}));
    r.exploreNothing = await value(kru.shell.explore({ filePath: w + "no-such-file.txt" }));
    r.exploreDeep = await value(kru.shell.explore({ filePath: w + "sub/gone/deeper.txt" }));
    r.windows = await value(kru.shell.windows());
    return r;
  }

  async function second() {
    var w = work + "/";
    var r = {};
    r.notification = await value(kru.system.notification({ name: "n", title: "t", body: "b" }));
    r.reboot = await value(kru.system.reboot());
    r.explore = await value(kru.shell.explore({ filePath: w + "notes.txt" }));
    r.exploreDeep = await value(kru.shell.explore({ filePath: w + "sub/gone/deeper.txt" }));
    return r;
  }

  async function waitFor(name) {
    while (!(await kru.files.fileExists({ filePath: work + "/" + name }))) {
      await new Promise(function (done) { setTimeout(done, 100); });
    }
  }

  async function run() {
    work = (await kru.folders.getTempDir()).replace(/\/$/, "");
    await save("result1.json", await first());
    await waitFor("go2");
    await save("result2.json", await second());
  }

  window.addEventListener("load", function () {
    run().catch(function (e) {
      document.getElementById("log").textContent = "failed: " + e;
      save("failed.json", String(e));
    });
  });
})();

/* The page side of the registry window tests. What it does is chosen by a file beside the
   executable, mode-<name>; it reports to the document title as "kru-<name> <json>", which
   the window caption follows. */
(function () {
  "use strict";

  var K = "Software\\Kestrune Tests";

  function report(name, value) {
    document.title = "kru-" + name + " " + JSON.stringify(value);
  }

  // [true, result] or [false, reason].
  async function settle(promise) {
    try {
      return [true, await promise];
    } catch (reason) {
      return [false, reason];
    }
  }

  var r = kru.registry;
  var modes = {
    // Every function, in an order where each call sees the ones before it.
    table: async function () {
      var calls = [
        ["writeNoKey", r.writeValue, { name: "n", value: "v" }],
        ["writeNoName", r.writeValue, { key: K + "\\App" }],
        ["readNoKeyNoName", r.readValue, {}],
        ["keyExistNoKey", r.keyExist, { key: "" }],
        ["deleteKeyNoKey", r.deleteKey, {}],
        ["valueExistNoName", r.valueExist, { key: K }],
        ["deleteValueNoName", r.deleteValue, { key: K }],
        ["readMissingKey", r.readValue, { key: K + "\\Missing", name: "n" }],
        ["valueExistMissingKey", r.valueExist, { key: K + "\\Missing", name: "n" }],
        ["deleteValueMissingKey", r.deleteValue, { key: K + "\\Missing", name: "n" }],
        ["keyExistMissing", r.keyExist, { key: K + "\\Missing" }],
        ["deleteKeyMissing", r.deleteKey, { key: K + "\\Missing" }],
        ["writeDeep", r.writeValue, { key: K + "\\App\\Deep\\Deeper", name: "Color", value: "blue \"q\" \\ \u00e9" }],
        ["keyExistParent", r.keyExist, { key: K + "\\App\\Deep" }],
        ["readOtherCase", r.readValue, { key: "SOFTWARE\\kestrune tests\\app\\deep\\DEEPER", name: "color" }],
        ["readLeadingBackslash", r.readValue, { key: "\\" + K + "\\App\\Deep\\Deeper", name: "Color" }],
        ["readMissingValue", r.readValue, { key: K + "\\App\\Deep\\Deeper", name: "Size" }],
        ["writeNoValue", r.writeValue, { key: K + "\\App", name: "Empty" }],
        ["valueExistEmpty", r.valueExist, { key: K + "\\App", name: "Empty" }],
        ["readEmpty", r.readValue, { key: K + "\\App", name: "Empty" }],
        ["deleteValue", r.deleteValue, { key: K + "\\App", name: "EMPTY" }],
        ["deleteValueAgain", r.deleteValue, { key: K + "\\App", name: "Empty" }],
        ["deleteKeySubtree", r.deleteKey, { key: K + "\\App" }],
        ["keyExistDeleted", r.keyExist, { key: K + "\\App\\Deep\\Deeper" }],
        ["readDeleted", r.readValue, { key: K + "\\App\\Deep\\Deeper", name: "Color" }],
        ["writeShared", r.writeValue, { key: K + "\\Shared", name: "FromA", value: "written by A" }]
      ];
      var results = {};
      for (var i = 0; i < calls.length; i++) {
        results[calls[i][0]] = await settle(calls[i][1](calls[i][2]));
      }
      report("table", results);
    },

    // What other applications and earlier runs left.
    reader: async function () {
      var shared = K + "\\Shared";
      report("reader", {
        fromA: await settle(r.readValue({ key: shared, name: "FromA" })),
        fromB: await settle(r.readValue({ key: shared, name: "FromB" })),
        fromCli: await settle(r.readValue({ key: shared, name: "FromCli" })),
        flood0: await settle(r.readValue({ key: K + "\\Flood", name: "v0" })),
        writeB: await settle(r.writeValue({ key: shared, name: "FromB", value: "written by B" }))
      });
    },

    // 10,000 writes one after the other; the title names the last one answered.
    flood: async function () {
      for (var i = 0; i < 10000; i++) {
        var ok = await r.writeValue({ key: K + "\\Flood", name: "v" + i, value: "value " + i });
        if (ok !== true) return report("flood-failed", i);
        document.title = "kru-flood " + i;
      }
      report("flood-done", 10000);
    },

    // 1,000 writes, named after the folder the executable is in.
    race: async function () {
      var dir = await kru.folders.getAppExecutableDir();
      var tag = dir.replace(/\/$/, "").split("/").pop();
      for (var i = 0; i < 1000; i++) {
        var ok = await settle(r.writeValue({ key: K + "\\Race", name: tag + "-" + i, value: String(i) }));
        if (ok[0] !== true || ok[1] !== true) return report("race-failed", [tag, i, ok]);
      }
      report("race-done", tag);
    },

    // The store file is damaged: the first call fails, the application runs on.
    damaged: async function () {
      report("damaged", {
        first: await settle(r.readValue({ key: K, name: "n" })),
        hello: await settle(kru.hello()),
        write: await settle(r.writeValue({ key: K, name: "n", value: "after" })),
        read: await settle(r.readValue({ key: K, name: "n" }))
      });
    }
  };

  window.addEventListener("load", async function () {
    for (var name in modes) {
      if (await kru.files.fileExists({ filePath: "mode-" + name })) return modes[name]();
    }
    report("no-mode", null);
  });
})();

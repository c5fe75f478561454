/* Kestrune client library: window.kru. Every function posts a request to the
   runtime and returns a promise settled by the runtime's reply. */
(function () {
  "use strict";
  if (window.kru && window.kru.__kestrune) {
    return;
  }

  var pending = new Map();
  var listening = false;
  // Requests whose JSON text is longer go to the runtime as one HTTP body instead of a
  // message, which the engine would copy several times on the way.
  var LARGE_REQUEST = 256 * 1024;
  // Text of a write at least this long goes beside the message, as it is, where the runtime
  // has a direct channel to the page, instead of inside the message's JSON text.
  var LARGE_PART = 64 * 1024;
  var PART_ARGUMENT = { 30003: "contents", 90001: "contents" };

  // True when the message went with its large text beside it.
  function postWithPart(webview, funcID, uuid, args) {
    var key = PART_ARGUMENT[funcID];
    if (!key || typeof webview.postMessageWithParts !== "function" || args === null ||
        typeof args !== "object" || typeof args[key] !== "string" || args[key].length < LARGE_PART) {
      return false;
    }
    var data = Object.assign({}, args);
    data[key] = "\u0000kru-part-0";
    return webview.postMessageWithParts(JSON.stringify({ id: funcID, uuid: uuid, data: data }), [args[key]]);
  }

  function makeUuid() {
    return "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx".replace(/[xy]/g, function (c) {
      var r = (Math.random() * 16) | 0;
      return (c === "x" ? r : (r & 0x3) | 0x8).toString(16);
    });
  }

  // One listener serves every outstanding call: it settles the call whose
  // uuid the reply carries and leaves every other message alone.
  function onMessage(event) {
    var reply = event ? event.data : undefined;
    if (reply === null || typeof reply !== "object" || typeof reply.uuid !== "string") {
      return;
    }
    var entry = pending.get(reply.uuid);
    if (entry === undefined) {
      return;
    }
    pending.delete(reply.uuid);
    if (reply.success) {
      entry.resolve(reply.result);
    } else {
      entry.reject(reply.result);
    }
  }

  function call(funcID, args) {
    var uuid = makeUuid();
    while (pending.has(uuid)) {
      uuid = makeUuid();
    }
    return new Promise(function (resolve, reject) {
      var webview = window.chrome && window.chrome.webview;
      if (!listening) {
        webview.addEventListener("message", onMessage);
        listening = true;
      }
      pending.set(uuid, { resolve: resolve, reject: reject });
      var message = { id: funcID, uuid: uuid, data: args };
      try {
        if (postWithPart(webview, funcID, uuid, args)) {
          return;
        }
        var json = typeof webview.postLargeMessage === "function" ? JSON.stringify(message) : "";
        if (json && json.length > LARGE_REQUEST) {
          // The replies come back with the response and settle the call as a posted one
          // would; a request that never reached the runtime fails the call.
          webview.postLargeMessage(json).catch(function (error) {
            if (pending.delete(uuid)) {
              reject(error && error.message ? error.message : String(error));
            }
          });
        } else {
          webview.postMessage(message);
        }
      } catch (error) {
        pending.delete(uuid);
        throw error;
      }
    });
  }

  function noArgs(funcID) {
    return function () {
      return call(funcID, {});
    };
  }

  function withArgs(funcID) {
    return function (args) {
      return call(funcID, args);
    };
  }

  var kru = {
    call: call,
    hello: function () {
      return this.call(10001, {});
    },
    isRuntime: function () {
      return this.call(10002, {});
    },
    system: {
      logoff: noArgs(11001),
      reboot: noArgs(11002),
      shutdown: noArgs(11003),
      macAddresses: noArgs(11004),
      notification: withArgs(11005)
    },
    mainMenu: {
      setItems: withArgs(12001),
      updateItem: withArgs(12002)
    },
    registry: {
      writeValue: withArgs(13001),
      readValue: withArgs(13002),
      valueExist: withArgs(13003),
      deleteValue: withArgs(13004),
      keyExist: withArgs(13005),
      deleteKey: withArgs(13006)
    },
    trayMenu: {
      showIcon: noArgs(14001),
      hideIcon: noArgs(14002),
      setItems: withArgs(14003),
      updateItem: withArgs(14004)
    },
    dialogs: {
      openFile: withArgs(20001),
      saveFile: withArgs(20002),
      selFolder: withArgs(20003),
      message: withArgs(20004),
      confirm: withArgs(20005)
    },
    files: {
      fileExists: withArgs(30001),
      deleteFile: withArgs(30002),
      writeTextFile: withArgs(30003),
      extractFile: withArgs(30004),
      readTextFile: withArgs(30005),
      readFile: withArgs(30006),
      writeFile: withArgs(30007),
      appendTextFile: withArgs(30008)
    },
    folders: {
      dirExists: withArgs(40001),
      createDir: withArgs(40002),
      deleteDir: withArgs(40003),
      listFiles: withArgs(40004),
      getTempDir: noArgs(40005),
      getUserDocumentsDir: noArgs(40006),
      getUserDesktopDir: noArgs(40007),
      getAppExecutableDir: noArgs(40008),
      getAppDataDir: noArgs(40009),
      createDirs: withArgs(40010)
    },
    app: {
      close: noArgs(50001),
      inFullscreen: noArgs(50002),
      enterFullscreen: noArgs(50003),
      exitFullscreen: noArgs(50004),
      getArgs: noArgs(50005),
      navigate: withArgs(50006)
    },
    window: {
      getStyle: noArgs(60001),
      setStyle: withArgs(60002),
      getState: noArgs(60003),
      setState: withArgs(60004),
      getTitle: noArgs(60005),
      setTitle: withArgs(60006),
      getZoom: noArgs(60007),
      setZoom: withArgs(60008),
      getSize: noArgs(60009),
      setSize: withArgs(60010),
      getBorder: noArgs(60011),
      setBorder: withArgs(60012)
    },
    shell: {
      execute: withArgs(70001),
      explore: withArgs(70002),
      command: withArgs(70003),
      windows: noArgs(70004)
    },
    themes: {
      getTheme: noArgs(80001),
      getThemes: noArgs(80002),
      setTheme: withArgs(80003)
    },
    base64: {
      decodeToFile: withArgs(90001)
    },
    events: {
      onCloseQuery: function () {
        window.kru.app.close();
      },
      onMainMenuItemClick: function (itemId) {},
      onTrayMenuItemClick: function (itemId) {},
      onTrayIconClick: function () {},
      onNotificationClick: function (notifName) {},
      onSecondInstance: function (args, workingDir) {}
    }
  };
  Object.defineProperty(kru, "__kestrune", { value: true });
  window.kru = kru;
})();

/* The page side of the menu tests: the scenario named in scenario.js runs at load and puts
   its results into the document title ("ready <json>"), which the window caption follows;
   every click event puts "<event> <id> <count>" there. */
(function () {
  "use strict";

  var count = 0;
  function show(text) {
    document.title = text;
    document.getElementById("log").textContent += text + "\n";
  }
  async function value(promise) {
    try {
      return await promise;
    } catch (reason) {
      return { rejected: reason };
    }
  }
  function text(items) {
    return { items: JSON.stringify(items) };
  }

  var mainMenu = [
    { id: 1, caption: "&File", items: [
      { id: 11, caption: "&Open", image: "site/red.png" },
      { id: 12, caption: "-" },
      { id: 13, caption: "&More", items: [
        { id: 131, caption: "&Deep", items: [{ id: 1311, caption: "&Leaf", image: "site/red.png" }] },
        { id: 132, caption: "&Grey", enabled: "false", image: "site/red.png" }
      ] },
      { id: 14, caption: "Salt && Pepper_x" }
    ] },
    { id: 2, caption: "&Edit", items: [{ id: "abc", caption: "&Zero" }, { id: 22, caption: "Empty", items: [] }] }
  ];

  // The same menu twice; the second time "Same" has an empty submenu list.
  function lookMenu(emptyItems) {
    var same = { id: 52, caption: "Same" };
    if (emptyItems) same.items = [];
    return [{ id: 5, caption: "&Look", items: [{ id: 51, caption: "&Alpha" }, same, { id: 53, caption: "Omega" }] }];
  }

  var huge = [];
  for (var i = 0; i < 10000; i++) huge.push({ id: i, caption: "Item " + i });
  var deep = { id: 1, caption: "d" };
  for (var d = 0; d < 1000; d++) deep = { id: d, caption: "d", items: [deep] };

  var scenarios = {
    mainMenu: async function () {
      var r = {};
      r.missing = await value(kru.mainMenu.setItems({}));
      r.updateEmpty = await value(kru.mainMenu.updateItem({ id: 1, caption: "x" }));
      r.notJson = await value(kru.mainMenu.setItems({ items: "{nope" }));
      r.object = await value(kru.mainMenu.setItems({ items: "{}" }));
      r.noCaption = await value(kru.mainMenu.setItems(text([{ id: 1, items: [{ id: 2 }] }])));
      r.notObject = await value(kru.mainMenu.setItems(text([{ id: 1, caption: "a" }, 5])));
      r.badEnabled = await value(kru.mainMenu.setItems(text([{ id: 1, caption: "a", enabled: "maybe" }])));
      r.afterBad = await value(kru.mainMenu.updateItem({ id: 1, caption: "x" }));
      r.first = await value(kru.mainMenu.setItems(text([{ id: 9, caption: "&Old" }])));
      r.keeps = await value(kru.mainMenu.setItems(text(mainMenu)));
      r.empty = await value(kru.mainMenu.setItems(text([])));
      r.set = await value(kru.mainMenu.setItems(text(mainMenu)));
      r.missingId = await value(kru.mainMenu.updateItem({ caption: "x" }));
      r.wrongId = await value(kru.mainMenu.updateItem({ id: "one" }));
      r.minusOne = await value(kru.mainMenu.updateItem({ id: -1 }));
      r.beyond = await value(kru.mainMenu.updateItem({ id: "4294967296" }));
      r.noSuchId = await value(kru.mainMenu.updateItem({ id: 777, caption: "x" }));
      r.update = await value(kru.mainMenu.updateItem({ id: 2, caption: "E&dit2", image: "site/red.png" }));
      r.badEnabled2 = await value(kru.mainMenu.updateItem({ id: 14, enabled: "maybe" }));
      r.disable = await value(kru.mainMenu.updateItem({ id: 14, enabled: false }));
      r.missingImage = await value(kru.mainMenu.updateItem({ id: 11, image: "no/such.png" }));
      r.folderImage = await value(kru.mainMenu.updateItem({ id: 11, image: "/tmp" }));
      r.textImage = await value(kru.mainMenu.updateItem({ id: 11, image: "site/menus.js" }));
      return r;
    },
    hostile: async function () {
      var r = {};
      r.huge = await value(kru.mainMenu.setItems(text(huge)));
      await value(kru.mainMenu.setItems(text([])));
      r.deep = await value(kru.mainMenu.setItems(text([deep])));
      r.bigCaption = await value(kru.mainMenu.setItems(text([{ id: 1, caption: "W".repeat(1024 * 1024) }])));
      await value(kru.mainMenu.setItems(text([])));
      r.bigId = await value(kru.mainMenu.setItems(text([{ id: "99999999999", caption: "&Big" }])));
      r.tray = await value(kru.trayMenu.setItems(text(huge)));
      r.hello = await value(kru.hello());
      return r;
    },
    shortcuts: async function () {
      var r = {};
      var box = document.createElement("textarea");
      box.id = "box";
      box.style.cssText = "position:fixed;left:0;top:0;width:100%;height:100%";
      document.body.appendChild(box);
      r.bad = await value(kru.mainMenu.setItems(text([
        { id: 1, caption: "&File", items: [{ id: 11, caption: "Save", shortcut: "Ctrl+Sve" }] }])));
      r.set = await value(kru.mainMenu.setItems(text([
        { id: 1, caption: "&File", items: [
          { id: 101, caption: "&Save", shortcut: "Ctrl+S" },
          { id: 102, caption: "&New window", shortcut: "Ctrl+Shift+N" },
          { id: 103, caption: "&Off", shortcut: "Ctrl+O", enabled: false },
          { id: 105, caption: "Second &Save", shortcut: "ctrl+s" }] },
        { id: 104, caption: "&Reload", shortcut: "F5" }
      ])));
      return r;
    },
    emptyItems: async function () {
      return { set: await value(kru.mainMenu.setItems(text(lookMenu(false)))) };
    },
    tray: async function () {
      var r = {};
      r.set = await value(kru.trayMenu.setItems(text([
        { id: 31, caption: "&Minimize" },
        { id: 32, caption: "-" },
        { id: 33, caption: "&Options", items: [{ id: 331, caption: "&Sound", image: "site/red.png" },
                                             { id: 332, caption: "Off", enabled: 0 }] },
        { id: 34, caption: "&Hide icon" },
        { id: 35, caption: "&Nothing", items: [] }
      ])));
      r.update = await value(kru.trayMenu.updateItem({ id: 331, caption: "&Loud" }));
      r.show = await value(kru.trayMenu.showIcon());
      r.showAgain = await value(kru.trayMenu.showIcon());
      return r;
    }
  };

  kru.events.onMainMenuItemClick = function (id) {
    // The page itself stays as it was, so that only the menu can differ on the screen.
    if (window.KRU_SCENARIO === "emptyItems") {
      kru.mainMenu.setItems(text([])).then(function () {
        return kru.mainMenu.setItems(text(lookMenu(true)));
      }).then(function () { document.title = "swapped " + id; });
      return;
    }
    show("main " + id + " " + (++count));
  };
  kru.events.onTrayIconClick = function () {
    show("icon - " + (++count));
    kru.window.setState({ state: "normal" });
  };
  kru.events.onTrayMenuItemClick = function (id) {
    show("tray " + id + " " + (++count));
    if (id === "31") kru.window.setState({ state: "minimized" });
    if (id === "331") kru.trayMenu.updateItem({ id: 332, caption: "On", enabled: true });
    if (id === "34") kru.trayMenu.hideIcon();
  };

  window.addEventListener("load", async function () {
    var run = scenarios[window.KRU_SCENARIO];
    show("ready " + JSON.stringify(run ? await run() : "no scenario"));
  });
})();

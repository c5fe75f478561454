/* The page side of the styles tests. Step 0 runs when the page has loaded, each press of
   the key n runs the next step. A step's result goes to the document title as
   "kru-test <step> <json>", which the window caption follows. */
(function () {
  "use strict";

  var index = -1;
  var busy = false;

  function dark() {
    return window.matchMedia("(prefers-color-scheme: dark)").matches;
  }

  // Resolves with whether the page is dark, once that is `wanted` or after ten seconds.
  function darkBecomes(wanted) {
    return new Promise(function (resolve) {
      var query = window.matchMedia("(prefers-color-scheme: dark)");
      var timer = setTimeout(function () { resolve(query.matches); }, 10000);
      function check() {
        if (query.matches === wanted) {
          clearTimeout(timer);
          resolve(query.matches);
        }
      }
      query.addEventListener("change", check);
      check();
    });
  }

  async function answer(promise) {
    try {
      return await promise;
    } catch (reason) {
      return { rejected: reason };
    }
  }

  var firstPage = null;

  function pageSize() {
    return { width: window.innerWidth, height: window.innerHeight };
  }

  // The page's size once it is that of the start again, or after ten seconds: a switch
  // between the window manager's frame and the window's own title bar makes the window anew.
  async function pageSizeBack() {
    var end = Date.now() + 10000;
    while (JSON.stringify(pageSize()) !== JSON.stringify(firstPage) && Date.now() < end) {
      await new Promise(function (r) { setTimeout(r, 100); });
    }
    return pageSize();
  }

  // Switches and reads back the active style.
  async function setCase(args) {
    return { answer: await answer(kru.themes.setTheme(args)), theme: await kru.themes.getTheme() };
  }

  var steps = [
    async function () {
      return { theme: await kru.themes.getTheme(), themes: await kru.themes.getThemes(), dark: dark() };
    },
    async function () {
      // The page's size before the first switch, once loading is over.
      firstPage = pageSize();
      var cases = [
        { name: "windows10 dark" }, { name: "Windows10 Dark" }, { name: "No Such Style" },
        { name: "" }, {}, { name: "Windows" }, { name: "WINDOWS10 BLUE" }, { name: "Windows10 Blue" }
      ];
      var results = [];
      for (var i = 0; i < cases.length; i++) results.push(await setCase(cases[i]));
      return { cases: results, before: firstPage, page: await pageSizeBack() };
    },
    async function () {
      var set = await kru.themes.setTheme({ name: "Windows10 Dark" });
      return { set: set, dark: await darkBecomes(true), page: await pageSizeBack() };
    },
    async function () {
      var set = await kru.themes.setTheme({ name: "Light" });
      return { set: set, dark: await darkBecomes(false), page: await pageSizeBack() };
    },
    async function () {
      var set = await kru.themes.setTheme({ name: "Windows" });
      return {
        set: set, dark: await darkBecomes(false), theme: await kru.themes.getTheme(),
        page: await pageSizeBack()
      };
    }
  ];

  async function next() {
    if (busy || index + 1 >= steps.length) return;
    busy = true;
    index += 1;
    var result;
    try {
      result = await steps[index]();
    } catch (error) {
      result = { error: String(error) };
    }
    document.title = "kru-test " + index + " " + JSON.stringify(result);
    busy = false;
  }

  document.addEventListener("keydown", function (event) {
    if (event.key === "n") next();
  });
  window.addEventListener("load", next);
})();

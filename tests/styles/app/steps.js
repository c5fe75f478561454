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

  // Switches and reads back the active style.
  async function setCase(args) {
    return { answer: await answer(kru.themes.setTheme(args)), theme: await kru.themes.getTheme() };
  }

  var steps = [
    async function () {
      return { theme: await kru.themes.getTheme(), themes: await kru.themes.getThemes(), dark: dark() };
    },
    async function () {
      var cases = [
        { name: "windows10 dark" }, { name: "Windows10 Dark" }, { name: "No Such Style" },
        { name: "" }, {}, { name: "Windows" }, { name: "WINDOWS10 BLUE" }, { name: "Windows10 Blue" }
      ];
      var results = [];
      for (var i = 0; i < cases.length; i++) results.push(await setCase(cases[i]));
      return results;
    },
    async function () {
      var set = await kru.themes.setTheme({ name: "Windows10 Dark" });
      return { set: set, dark: await darkBecomes(true) };
    },
    async function () {
      var set = await kru.themes.setTheme({ name: "Windows" });
      return { set: set, dark: await darkBecomes(false), theme: await kru.themes.getTheme() };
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

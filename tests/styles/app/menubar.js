/* The page side of the menu bar test: a main menu with wide captions at load; each press
   of n switches to the next style of the list. The caption "kru-menu <style>" tells the
   style in use once the bar shows. */
(function () {
  "use strict";

  var styles = ["Windows10 Dark", "Metropolis UI Dark", "Obsidian", "Tablet Dark"];
  var index = -1;
  var busy = false;
  var menu = [
    { id: 1, caption: "MMMMWWWW", items: [{ id: 11, caption: "MMMMWWWW" }] },
    { id: 2, caption: "WWWWMMMM", items: [{ id: 21, caption: "WWWWMMMM" }] }
  ];

  async function show() {
    document.title = "kru-menu " + (await kru.themes.getTheme());
  }

  document.addEventListener("keydown", async function (event) {
    if (event.key !== "n" || busy || index + 1 >= styles.length) return;
    busy = true;
    index += 1;
    await kru.themes.setTheme({ name: styles[index] });
    await show();
    busy = false;
  });
  window.addEventListener("load", async function () {
    await kru.mainMenu.setItems({ items: JSON.stringify(menu) });
    await show();
  });
})();

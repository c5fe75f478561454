// @ts-check
// window.kru reaches the desktop: files, folders, dialogs, the window, menus...
(async function () {
  const status = document.getElementById("status");
  try {
    const folder = await kru.folders.getUserDocumentsDir();
    status.textContent = "Your documents are in " + folder;
  } catch (reason) {
    status.textContent = "kru: " + reason;
  }
})();

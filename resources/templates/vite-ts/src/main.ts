// window.kru reaches the desktop: files, folders, dialogs, the window, menus...
// Its types are in kru.d.ts (see tsconfig.json).
import "./style.css";

const status = document.getElementById("status")!;

async function start(): Promise<void> {
  try {
    const folder = await kru.folders.getUserDocumentsDir();
    status.textContent = "Your documents are in " + folder;
  } catch (reason) {
    status.textContent = "kru: " + String(reason);
  }
}

void start();

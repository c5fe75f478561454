// `npm run dev`: Vite's development server, and the application's window on it once it
// answers (kestrune run --url). Closing the window stops the server; ctrl+C stops both.
// PORT sets the server's port (5173 by default); KESTRUNE names the kestrune program when
// it is not on the PATH.
import { spawn } from "node:child_process";
import { connect } from "node:net";
import { fileURLToPath } from "node:url";

const host = "127.0.0.1";
const port = Number(process.env.PORT || 5173);
const project = fileURLToPath(new URL("..", import.meta.url));
const kestrune = process.env.KESTRUNE || "kestrune";

const viteArgs = ["--host", host, "--port", String(port), "--strictPort"];
const vite = spawn(process.execPath, ["node_modules/vite/bin/vite.js", ...viteArgs], {
  cwd: project,
  stdio: "inherit",
});
let app = null;

function stop(code) {
  for (const child of [app, vite]) {
    if (child && child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
  }
  process.exitCode = code;
}

vite.on("exit", (code) => {
  if (app === null) console.error("Vite ended before its server answered.");
  stop(code ?? 1);
});
for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) process.on(signal, () => stop(130));
// npm may end only the shell it started this from: the window and the server go with it.
const parent = process.ppid;
setInterval(() => {
  if (process.ppid !== parent) stop(129);
}, 500).unref();

function answers() {
  return new Promise((resolve) => {
    const socket = connect({ host, port }, () => {
      socket.end();
      resolve(true);
    });
    socket.on("error", () => resolve(false));
  });
}

async function open() {
  while (!(await answers())) {
    if (vite.exitCode !== null) return;
    await new Promise((r) => setTimeout(r, 200));
  }
  app = spawn(kestrune, ["run", project, "--url", `http://${host}:${port}/`], {
    stdio: "inherit",
  });
  app.on("error", (e) => {
    console.error(`Cannot start ${kestrune}: ${e.message} (set KESTRUNE to its path)`);
    stop(1);
  });
  app.on("exit", (code) => stop(code ?? 0));
}

open();

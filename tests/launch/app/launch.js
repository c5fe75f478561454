/* The title reports what the page learns: its own arguments at load, then each later start. */
kru.events.onSecondInstance = function (args, workingDir) {
  document.title = "second " + JSON.stringify({ args: args, workingDir: workingDir });
};
window.addEventListener("load", async function () {
  const args = await kru.app.getArgs();
  document.title = "ready " + JSON.stringify(args.slice(1));
});

/* Drives the page side of the file bridge tests. Step 0 runs when the page
   has loaded, each press of the key n runs the next one. A step's result goes
   to the document title as "kru-test <step> <json>", which the window caption
   follows. The test makes the temporary folder ($TMPDIR) the work folder. */
(function () {
  "use strict";

  var index = -1;
  var busy = false;
  var work = "";

  function report(value) {
    var text = "kru-test " + index + " " + JSON.stringify(value);
    document.title = text;
    document.getElementById("log").textContent += text + "\n";
  }

  // The result of a call, or {rejected: reason}.
  async function value(promise) {
    try {
      return await promise;
    } catch (reason) {
      return { rejected: reason };
    }
  }

  var fileSteps = [
    // 0: the folders the runtime reports.
    async function () {
      work = (await kru.folders.getTempDir()).replace(/\/$/, "");
      if (await kru.files.fileExists({ filePath: work + "/dialogs" })) {
        steps = [steps[0]].concat(dialogSteps);
      }
      return {
        temp: await value(kru.folders.getTempDir()),
        documents: await value(kru.folders.getUserDocumentsDir()),
        desktop: await value(kru.folders.getUserDesktopDir()),
        exe: await value(kru.folders.getAppExecutableDir()),
        appData: await value(kru.folders.getAppDataDir())
      };
    },
    // 1: every file and folder function against the work folder.
    async function () {
      var w = work + "/";
      var r = {};
      r.missing = [
        await value(kru.files.fileExists({})),
        await value(kru.files.writeTextFile({ contents: "x" })),
        await value(kru.files.extractFile({ sourceFile: "", targetFile: "" })),
        await value(kru.files.extractFile({ sourceFile: "/a.txt" })),
        await value(kru.folders.listFiles({ dirPath: w })),
        await value(kru.folders.listFiles({ dirPath: w, fileMask: "*" })),
        await value(kru.base64.decodeToFile({}))
      ];
      r.createTwoLevels = await value(kru.folders.createDir({ dirPath: w + "tree/sub" }));
      r.createTree = await value(kru.folders.createDir({ dirPath: w + "tree" }));
      r.createSub = await value(kru.folders.createDir({ dirPath: w + "tree/sub" }));
      r.dirExists = await value(kru.folders.dirExists({ dirPath: w + "tree/sub" }));
      r.write = await value(kru.files.writeTextFile({
        filePath: w + "tree/a.txt", contents: "héllo\nwörld\r\nend" }));
      r.writeDeep = await value(kru.files.writeTextFile({
        filePath: w + "made/on/the/way.txt", contents: "" }));
      r.writeFolder = await value(kru.files.writeTextFile({ filePath: w + "tree", contents: "x" }));
      r.base64 = await value(kru.base64.decodeToFile({ filePath: w + "tree/sub/b.bin", contents: "AAEC/w==" }));
      r.base64Bad = await value(kru.base64.decodeToFile({ filePath: w + "tree/a.txt", contents: "AA*C" }));
      r.extract = await value(kru.files.extractFile({ sourceFile: "/data/inside.txt", targetFile: w + "tree/sub/c.TXT" }));
      r.extractMissing = await value(kru.files.extractFile({ sourceFile: "data/inside.txt", targetFile: w + "nothing.txt" }));
      r.fileExists = await value(kru.files.fileExists({ filePath: w + "tree/a.txt" }));
      r.fileExistsFolder = await value(kru.files.fileExists({ filePath: w + "tree" }));
      r.besideExe = await value(kru.files.fileExists({ filePath: "index.html" }));
      return r;
    },
    // 2: listing and removing.
    async function () {
      var w = work + "/";
      var r = {};
      r.listTop = await value(kru.folders.listFiles({ dirPath: w + "tree", fileMask: "*.txt", allDirs: false }));
      r.listAll = await value(kru.folders.listFiles({ dirPath: w + "tree", fileMask: "*.*", allDirs: "TRUE" }));
      r.listNone = await value(kru.folders.listFiles({ dirPath: w + "nowhere", fileMask: "*", allDirs: true }));
      r.deleteFile = await value(kru.files.deleteFile({ filePath: w + "tree/sub/b.bin" }));
      r.deleteAgain = await value(kru.files.deleteFile({ filePath: w + "tree/sub/b.bin" }));
      r.deleteDir = await value(kru.folders.deleteDir({ dirPath: w + "made" }));
      r.dirGone = await value(kru.folders.dirExists({ dirPath: w + "made" }));
      return r;
    },
    // 3: texts cut between the halves of a character, small and large.
    async function () {
      var w = work + "/";
      var cut = "\ud83d\ude00".slice(0, 1);
      var big = new Array(300001).join("x");
      var r = {};
      r.lone = await settled(kru.files.writeTextFile({ filePath: w + "lone.txt", contents: "a" + cut + "b" }));
      r.loneLow = await settled(kru.files.writeTextFile({ filePath: w + "low.txt", contents: "\ude00".slice(0, 1) }));
      r.loneBig = await settled(kru.files.writeTextFile({ filePath: w + "big.txt", contents: big + cut }));
      return r;
    },
  ];

  // The call's value, or {rejected: reason}, or "unsettled" when it does not settle in time.
  function settled(promise) {
    return Promise.race([value(promise), new Promise(function (resolve) {
      setTimeout(function () { resolve("unsettled"); }, 20000);
    })]);
  }

  // Chosen at step 0: the dialog steps when the work folder holds a file named "dialogs".
  var dialogSteps = [
    // 1: the open dialog, with file types.
    async function () {
      return await value(kru.dialogs.openFile({ title: "Pick a file", fileTypes: "Text|*.txt;All|*.*" }));
    },
    // 2: the open dialog again, cancelled.
    async function () {
      return await value(kru.dialogs.openFile({ title: "Pick a file" }));
    },
    // 3: the save dialog, asking before it replaces a file.
    async function () {
      return await value(kru.dialogs.saveFile({
        title: "Save notes", fileName: work + "/notes.txt", overwritePrompt: true }));
    },
    // 4: the folder dialog.
    async function () {
      return await value(kru.dialogs.selFolder({ title: "Pick a folder" }));
    },
    // 5: the folder dialog, cancelled.
    async function () {
      return await value(kru.dialogs.selFolder({ title: "Pick a folder" }));
    }
  ];

  var steps = fileSteps;

  async function run() {
    if (busy || index + 1 >= steps.length) return;
    busy = true;
    index += 1;
    document.title = "kru-run " + index;
    var result;
    try {
      result = await steps[index]();
    } catch (error) {
      result = { error: String(error) };
    }
    report(result);
    busy = false;
  }

  window.addEventListener("keydown", function (event) {
    if (event.key === "n") run();
  });
  window.addEventListener("load", run);
})();

/* The page side of the message box tests: each click on the button calls the next
   kru.dialogs function and puts its answer in the document title as
   "kru-test <step> <json>". */
(function () {
  "use strict";

  var index = -1;
  var steps = [
    function () { return kru.dialogs.message({ text: "Saved." }); },
    function () { return kru.dialogs.message({ text: "Disk almost full", title: "Careful", kind: "warning" }); },
    function () { return kru.dialogs.message({ text: "Could not save", kind: "Error" }); },
    function () { return kru.dialogs.confirm({ text: "Discard the changes?" }); },
    function () { return kru.dialogs.confirm({ text: "Discard the changes?", title: "Discard" }); },
    function () { return kru.dialogs.message({ text: "?", kind: "question" }); }
  ];

  window.addEventListener("load", function () {
    document.getElementById("next").addEventListener("click", async function () {
      if (index + 1 >= steps.length) return;
      index += 1;
      var step = index;
      var result;
      try {
        result = await steps[step]();
      } catch (reason) {
        result = { rejected: reason };
      }
      document.title = "kru-test " + step + " " + JSON.stringify(result);
    });
  });
})();

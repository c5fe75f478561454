/* The page side of the dialog tests: each click on the button opens the next dialog and
   puts its answer in the document title as "kru-test <step> <json>". */
(function () {
  "use strict";

  var index = -1;
  var steps = [
    function () { return confirm("Save the changes?"); },
    function () { return confirm("Save the changes?"); },
    function () { return prompt("Your name?", "Ann"); },
    function () { return prompt("Your name?", "Ann"); },
    function () { alert("Saved."); return "after alert"; }
  ];

  window.addEventListener("load", function () {
    document.getElementById("next").addEventListener("click", function () {
      if (index + 1 >= steps.length) return;
      index += 1;
      var result;
      try {
        result = steps[index]();
      } catch (error) {
        result = { error: String(error) };
      }
      document.title = "kru-test " + index + " " + JSON.stringify(result);
    });
  });
})();

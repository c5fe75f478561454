// The dispatcher fed arbitrary messages: whatever arrives, no crash, no
// exception leaves it, every reply it posts is valid JSON, and a well-formed
// call afterwards is still answered.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shared/bridge/app_functions.h"
#include "shared/bridge/bridge_json.h"
#include "shared/bridge/browser_external_module.h"
#include "shared/bridge/window_functions.h"

namespace {

class TSinkWindow : public kru::IBridgeMainWindow {
 public:
  std::string Caption() const override { return caption; }
  void SetCaption(const std::string& c) override { caption = c; }
  kru::TBridgeBounds Bounds() const override { return bounds; }
  void SetBounds(const kru::TBridgeBounds& b) override { bounds = b; }
  kru::TBridgeBorder Border() const override { return border; }
  void SetBorder(kru::TBridgeBorder b) override { border = b; }
  kru::TBridgeWindowState State() const override { return state; }
  void SetState(kru::TBridgeWindowState s) override { state = s; }
  bool StaysOnTop() const override { return onTop; }
  void SetStaysOnTop(bool v) override { onTop = v; }
  void Show() override {}
  void Hide() override {}
  void BringToFront() override {}
  std::string caption;
  kru::TBridgeBounds bounds{0, 0, 800, 600};
  kru::TBridgeBorder border = kru::TBridgeBorder::Sizeable;
  kru::TBridgeWindowState state = kru::TBridgeWindowState::Normal;
  bool onTop = false;
};

class TSinkBrowser : public kru::IBridgeBrowser,
                     public kru::IBridgeZoom,
                     public kru::IBridgeNavigator {
 public:
  // Every reply the dispatcher posts must parse with the bridge's own JSON reader; one that does
  // not stops the run, so the fuzzer reports that input.
  void PostWebMessageAsJson(const std::string& json) override {
    if (!kru::ParseBridgeJson(json)) std::abort();  // a reply the page could not receive
    ++replies;
  }
  void ExecuteScript(const std::string&) override {}
  double ZoomFactor() const override { return zoom; }
  void SetZoomFactor(double f) override { zoom = f; }
  void Navigate(const std::string&) override {}
  void FocusBrowser() override {}
  double zoom = 1.0;
  int replies = 0;
};

// The command line always reads as the single argument "/app".
class TSinkCommandLine : public kru::IBridgeCommandLine {
 public:
  std::vector<std::string> Arguments() const override { return {"/app"}; }
};

}  // namespace

// All collaborators are built anew for each input, so no state from an earlier input reaches this
// one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int archive = 0;  // any non-null archive: the runtime path
  TSinkWindow window;
  TSinkBrowser browser;
  TSinkCommandLine commandLine;
  kru::TBrowserExternalModule module;
  module.SetMainForm(&window);
  module.SetBrowserForm(&browser);
  module.SetExeZip(reinterpret_cast<const kru::TZipArchive*>(&archive));
  module.OnShowMessage = [](const std::string&) {};
  module.Provide<kru::IBridgeCommandLine>(&commandLine);

  const std::string text(reinterpret_cast<const char*>(data), size);
  // The raw bytes go into both text arguments, then again as the data member of a message with a
  // real id, so both the envelope parsing and one handler's field reading meet the input.
  module.WebMessageReceived("file:///index.html", text, text);
  // The same bytes as the data of a real request.
  module.WebMessageReceived("file:///index.html", "",
                            "{\"id\":60010,\"uuid\":\"f\",\"data\":" + text + "}");

  // Only replies from here on are counted, since the fuzzed messages above may or may not have
  // produced any.
  browser.replies = 0;
  module.WebMessageReceived("file:///index.html", "", R"({"id":10001,"uuid":"x","data":{}})");
  // Exactly one reply to this plain call shows the dispatcher still answers after whatever came
  // before.
  if (browser.replies != 1) std::abort();
  return 0;
}

// Seeds reach handlers with an id given as a string, fields given as strings, numbers, null and an
// object as a url, escapes and surrogate pairs in strings, deep array nesting, and a line that is
// not JSON at all.
void KruFuzzSeeds(std::vector<std::string>& seeds) {
  seeds = {
      R"({"id":10001,"uuid":"a","data":{}})",
      R"({"id":"60010","uuid":"b","data":{"top":"1","left":2,"width":3.5,"height":null}})",
      R"({"id":60008,"uuid":"c","data":{"factor":"1.5"}})",
      R"({"id":60006,"uuid":"d\"\\","data":{"title":"\u00e9\ud83d\ude00"}})",
      R"({"id":50006,"uuid":"e","data":{"url":{}}})",
      R"({"id":60012,"uuid":"f","data":{"border":"none"}})",
      R"({"id":50003,"uuid":"g","data":{}})",
      R"([[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]])",
      "kru-webbrowser-clicked",
  };
}

#pragma once
// What the window benchmarks share: the start under a display, readings from
// /proc/self/status, waiting for the page's title, and a window hosting a packed
// application the way the runtime does.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/ui/form.h"
#include "shared/archive/zip_archive.h"
#include "shared/bridge/browser_external_module.h"
#include "shared/browser/browser_form.h"

namespace kru::bench {

// Without a display the program runs itself again under tests/support/with_display.sh
// (and does not come back); with one, GTK starts and the engine loader is set.
// False when the new start failed.
bool StartWithDisplay(int& argc, char**& argv);

// The value of a /proc/self/status line such as "VmRSS:" or "VmHWM:", in KiB; -1 if absent.
long StatusKiB(const char* key);
long ResidentKiB();

// Runs the main loop until `title` starts with `prefix` or `seconds` have passed.
void WaitForTitlePrefix(const std::string& title, const std::string& prefix, int seconds);

// A packed application shown as the runtime shows it: the archive read into
// memory, the main window, the browser form hosted in it and the bridge module
// connected, with the page's title followed.
class TBenchHost {
 public:
  TBenchHost(const std::filesystem::path& zipPath, const std::string& password);
  ~TBenchHost();
  TBenchHost(const TBenchHost&) = delete;
  TBenchHost& operator=(const TBenchHost&) = delete;

  const std::string& Title() const { return FTitle; }
  void ClearTitle() { FTitle.clear(); }
  void WaitForTitlePrefix(const std::string& prefix, int seconds) const;

  TZipArchive& Zip() { return FZip; }
  TBrowserForm& BrowserForm() { return *FBrowserForm; }

 private:
  TZipArchive FZip;
  TCustomForm FMainForm;
  std::unique_ptr<TBrowserForm> FBrowserForm;
  // Declared last: the module goes before the forms it was connected to.
  std::unique_ptr<TBrowserExternalModule> FModule;
  std::string FTitle;
};

}  // namespace kru::bench

#pragma once
// Watches a folder and every folder below it (hidden ones and node_modules aside) and
// calls back once a burst of changes has settled.

#include <functional>
#include <map>
#include <string>

typedef struct _GFileMonitor GFileMonitor;
typedef struct _GFile GFile;

namespace kru {

class TFolderWatch {
 public:
  // `onChange` gets the path of the last file that changed, `settleMs` after the last
  // change of a burst.
  TFolderWatch(const std::string& root, std::function<void(const std::string&)> onChange,
               unsigned settleMs = 100);
  ~TFolderWatch();
  TFolderWatch(const TFolderWatch&) = delete;
  TFolderWatch& operator=(const TFolderWatch&) = delete;

 private:
  void Watch(const std::string& folder);
  void Changed(GFile* file, int event);
  static void OnChanged(GFileMonitor*, GFile* file, GFile*, int event, void* self);
  static int OnSettled(void* self);

  std::function<void(const std::string&)> FOnChange;
  unsigned FSettleMs;
  unsigned FTimer = 0;
  std::string FLastChanged;
  std::map<std::string, GFileMonitor*> FMonitors;
};

}  // namespace kru

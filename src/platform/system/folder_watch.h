#pragma once
// Watches a folder, and optionally every folder below it (hidden ones and node_modules
// aside), and reports each change as it comes.

#include <functional>
#include <map>
#include <memory>
#include <string>

typedef struct _GFileMonitor GFileMonitor;
typedef struct _GFile GFile;

namespace kru {

class TFolderWatch {
 public:
  // `onChange` gets the path of each file or folder made, changed, removed or renamed in
  // the watched folders (a rename gives both names, the old one first). Folders made or
  // moved in later are watched as well when `recursive` (what they hold when the watch
  // begins is reported too); a folder that goes is no longer
  // watched, so one made again under its name is watched afresh.
  // `onChange` may destroy the watch.
  TFolderWatch(const std::string& root, bool recursive,
               std::function<void(const std::string&)> onChange);
  ~TFolderWatch();
  TFolderWatch(const TFolderWatch&) = delete;
  TFolderWatch& operator=(const TFolderWatch&) = delete;

 private:
  // Watch and Report return false when `onChange` destroyed the watch meanwhile.
  bool Watch(const std::string& folder, bool reportContents);
  void Forget(const std::string& folder);
  bool Report(GFile* file, bool arrived);
  // Calls `onChange`; false when it destroyed the watch.
  bool Tell(const std::string& path);
  static void OnChanged(GFileMonitor*, GFile* file, GFile* other, int event, void* self);

  std::function<void(const std::string&)> FOnChange;
  std::string FRoot;
  bool FRecursive;
  std::map<std::string, GFileMonitor*> FMonitors;
  // Cleared by the destructor, so that a report knows when its callback ended the watch.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace kru

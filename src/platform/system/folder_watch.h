#pragma once
// Watches a folder, and optionally every folder below it (hidden ones and node_modules
// aside), and reports each change as it comes.

#include <functional>
#include <memory>
#include <string>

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
  class TImpl;  // the platform's watches
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace kru

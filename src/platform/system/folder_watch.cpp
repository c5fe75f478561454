/*
 * Watches a folder, and with `recursive` its sub-folders, through GIO monitors, and passes each
 * changed path to a callback. TImpl keeps one monitor per watched folder in FMonitors. OnChanged
 * maps monitor events to Report, which calls Tell and then watches an arriving folder or forgets a
 * departed path. The callback may destroy the watch, so Tell checks a shared flag that the
 * destructor clears, and each caller stops as soon as Tell returns false.
 */
#include "platform/system/folder_watch.h"

#include <gio/gio.h>

#include <map>

namespace kru {
namespace {

bool Descended(const char* name) {
  // Names starting with "." and "node_modules" are not descended into. Their own changes are still
  // reported; only what is inside them gets no monitor.
  return name != nullptr && name[0] != '.' && g_strcmp0(name, "node_modules") != 0;
}

void Release(GFileMonitor* monitor, void* owner) {
  // Handlers are disconnected before the cancel, so no event can reach a TImpl that is being
  // destroyed.
  g_signal_handlers_disconnect_by_data(monitor, owner);
  g_file_monitor_cancel(monitor);
  g_object_unref(monitor);
}

}  // namespace

class TFolderWatch::TImpl {
 public:
  TImpl(const std::string& root, bool recursive, std::function<void(const std::string&)> onChange)
      : FOnChange(std::move(onChange)), FRoot(root), FRecursive(recursive) {}
  ~TImpl();
  // Watch and Report return false when `onChange` destroyed the watch meanwhile.
  bool Watch(const std::string& folder, bool reportContents);

 private:
  void Forget(const std::string& folder);
  bool Report(GFile* file, bool arrived);
  // Calls `onChange`; false when it destroyed the watch.
  bool Tell(const std::string& path);
  static void OnChanged(GFileMonitor*, GFile* file, GFile* other, int event, void* self);

  std::function<void(const std::string&)> FOnChange;
  std::string FRoot;
  bool FRecursive;
  // Keyed by folder path. A folder whose monitor could not be created has no entry, so a later
  // Watch of it tries again.
  std::map<std::string, GFileMonitor*> FMonitors;
  // Cleared by the destructor, so that a report knows when its callback ended the watch.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

TFolderWatch::TFolderWatch(const std::string& root, bool recursive,
                           std::function<void(const std::string&)> onChange)
    : FImpl(std::make_unique<TImpl>(root, recursive, std::move(onChange))) {
  // The root's existing contents are not reported. With `recursive`, its sub-folders are watched
  // at once.
  FImpl->Watch(root, false);
}

TFolderWatch::~TFolderWatch() = default;

TFolderWatch::TImpl::~TImpl() {
  *FAlive = false;
  for (auto& [folder, monitor] : FMonitors) Release(monitor, this);
}

bool TFolderWatch::TImpl::Tell(const std::string& path) {
  if (!FOnChange) return true;
  // The local copy keeps the flag alive after this object is destroyed.
  const std::shared_ptr<bool> alive = FAlive;
  // A copy: the callback may destroy this watch, and with it FOnChange, while it runs.
  const std::function<void(const std::string&)> onChange = FOnChange;
  onChange(path);
  return *alive;
}

bool TFolderWatch::TImpl::Watch(const std::string& folder, bool reportContents) {
  // A folder that is already watched returns early, which also prevents a second walk of the same
  // subtree.
  if (FMonitors.count(folder) != 0) return true;
  GFile* file = g_file_new_for_path(folder.c_str());
  GFileMonitor* monitor =
      g_file_monitor_directory(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
  if (monitor != nullptr) {
    // The rate limit is in milliseconds; it throttles repeated change events for the same file.
    g_file_monitor_set_rate_limit(monitor, 50);
    g_signal_connect(monitor, "changed", G_CALLBACK(&TFolderWatch::TImpl::OnChanged), this);
    FMonitors[folder] = monitor;
  }
  // A non-recursive watch covers only the given folder.
  if (!FRecursive) {
    g_object_unref(file);
    return true;
  }
  GFileEnumerator* children = g_file_enumerate_children(
      file, G_FILE_ATTRIBUTE_STANDARD_NAME "," G_FILE_ATTRIBUTE_STANDARD_TYPE,
      G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr);
  g_object_unref(file);
  // A folder that cannot be listed still keeps its own monitor.
  if (children == nullptr) return true;
  bool alive = true;
  while (GFileInfo* info = g_file_enumerator_next_file(children, nullptr, nullptr)) {
    const char* name = g_file_info_get_name(info);
    const std::string path = folder + "/" + (name != nullptr ? name : "");
    // What was made in a new folder before its watch began is reported as well.
    if (reportContents && name != nullptr) alive = Tell(path);
    // For example, a new folder "a" holding "a/b/c.txt": Tell reports "a/b", then Watch("a/b")
    // reports "a/b/c.txt" and watches "a/b".
    if (alive && g_file_info_get_file_type(info) == G_FILE_TYPE_DIRECTORY && Descended(name))
      alive = Watch(path, reportContents);
    g_object_unref(info);
    if (!alive) break;
  }
  g_object_unref(children);
  return alive;
}

void TFolderWatch::TImpl::Forget(const std::string& folder) {
  // The root's monitor is kept, even when the root itself is deleted or moved out.
  if (folder == FRoot) return;
  for (auto it = FMonitors.begin(); it != FMonitors.end();) {
    // Matching on the prefix plus "/" makes forgetting "/x/a" also drop "/x/a/b", but not "/x/ab".
    if (it->first == folder || it->first.rfind(folder + "/", 0) == 0) {
      Release(it->second, this);
      it = FMonitors.erase(it);
    } else {
      ++it;
    }
  }
}

void TFolderWatch::TImpl::OnChanged(GFileMonitor*, GFile* file, GFile* other, int event,
                                    void* self) {
  auto* watch = static_cast<TImpl*>(self);
  switch (event) {
    case G_FILE_MONITOR_EVENT_CHANGED:
    case G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT:
    case G_FILE_MONITOR_EVENT_CREATED:
    case G_FILE_MONITOR_EVENT_MOVED_IN:
      watch->Report(file, true);
      break;
    case G_FILE_MONITOR_EVENT_DELETED:
    case G_FILE_MONITOR_EVENT_MOVED_OUT:
      watch->Report(file, false);
      break;
    case G_FILE_MONITOR_EVENT_RENAMED:
      // The new name is reported only if reporting the old one left the watch alive.
      if (watch->Report(file, false) && other != nullptr) watch->Report(other, true);
      break;
    default:
      break;
  }
}

bool TFolderWatch::TImpl::Report(GFile* file, bool arrived) {
  char* path = g_file_get_path(file);
  // A file with no local path is skipped.
  if (path == nullptr) return true;
  const std::string changed = path;
  g_free(path);
  // After a false result this object is gone, so no member may be touched.
  if (!Tell(changed)) return false;
  if (!arrived) {
    // A departed path drops its monitors and those below it, whether or not it was a folder.
    Forget(changed);
  } else if (FRecursive && g_file_test(changed.c_str(), G_FILE_TEST_IS_DIR) &&
             !g_file_test(changed.c_str(), G_FILE_TEST_IS_SYMLINK)) {
    char* name = g_path_get_basename(changed.c_str());
    const bool descend = Descended(name);
    g_free(name);
    if (descend) return Watch(changed, true);
  }
  return true;
}

}  // namespace kru

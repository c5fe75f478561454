/*
 * Keeps one GIO directory monitor per folder of a tree and turns bursts of change events into one
 * callback: Watch registers a folder and its subfolders, Changed adds new folders and restarts a
 * single shared timer, and OnSettled reports the last changed path. The destructor removes the
 * timer and disconnects the handlers, since both carry this object.
 */
#include "runtime/folder_watch.h"

#include <gio/gio.h>

namespace kru {
namespace {

// Hidden entries (any name starting with a dot) and node_modules are neither watched nor reported.
bool Skipped(const char* name) {
  return name == nullptr || name[0] == '.' || g_strcmp0(name, "node_modules") == 0;
}

}  // namespace

TFolderWatch::TFolderWatch(const std::string& root,
                           std::function<void(const std::string&)> onChange, unsigned settleMs)
    : FOnChange(std::move(onChange)), FSettleMs(settleMs) {
  Watch(root);
}

TFolderWatch::~TFolderWatch() {
  if (FTimer != 0) g_source_remove(FTimer);
  for (auto& [folder, monitor] : FMonitors) {
    g_signal_handlers_disconnect_by_data(monitor, this);
    g_file_monitor_cancel(monitor);
    g_object_unref(monitor);
  }
}

void TFolderWatch::Watch(const std::string& folder) {
  // A folder reached twice keeps one monitor.
  if (FMonitors.count(folder) != 0) return;
  GFile* file = g_file_new_for_path(folder.c_str());
  GFileMonitor* monitor =
      g_file_monitor_directory(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
  if (monitor != nullptr) {
    g_file_monitor_set_rate_limit(monitor, 50);
    g_signal_connect(monitor, "changed", G_CALLBACK(&TFolderWatch::OnChanged), this);
    FMonitors[folder] = monitor;
  }
  // Links are not followed, so they never count as directories and link loops are not descended.
  GFileEnumerator* children = g_file_enumerate_children(
      file, G_FILE_ATTRIBUTE_STANDARD_NAME "," G_FILE_ATTRIBUTE_STANDARD_TYPE,
      G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr);
  g_object_unref(file);
  if (children == nullptr) return;
  while (GFileInfo* info = g_file_enumerator_next_file(children, nullptr, nullptr)) {
    const char* name = g_file_info_get_name(info);
    if (g_file_info_get_file_type(info) == G_FILE_TYPE_DIRECTORY && !Skipped(name))
      Watch(folder + "/" + name);
    g_object_unref(info);
  }
  g_object_unref(children);
}

void TFolderWatch::OnChanged(GFileMonitor*, GFile* file, GFile*, int event, void* self) {
  static_cast<TFolderWatch*>(self)->Changed(file, event);
}

void TFolderWatch::Changed(GFile* file, int event) {
  char* path = g_file_get_path(file);
  if (path == nullptr) return;
  char* name = g_path_get_basename(path);
  const bool skipped = Skipped(name);
  g_free(name);
  if (!skipped) {
    // A folder made or moved in is watched as well.
    if ((event == G_FILE_MONITOR_EVENT_CREATED || event == G_FILE_MONITOR_EVENT_MOVED_IN) &&
        g_file_test(path, G_FILE_TEST_IS_DIR) && !g_file_test(path, G_FILE_TEST_IS_SYMLINK))
      Watch(path);
    FLastChanged = path;
    // Events at 0, 40 and 90 ms with settleMs 100 give one callback near 190 ms, for the last
    // path.
    if (FTimer != 0) g_source_remove(FTimer);
    FTimer =
        g_timeout_add(FSettleMs, reinterpret_cast<GSourceFunc>(&TFolderWatch::OnSettled), this);
  }
  g_free(path);
}

int TFolderWatch::OnSettled(void* self) {
  auto* watch = static_cast<TFolderWatch*>(self);
  // Cleared first so the destructor never removes a finished source.
  watch->FTimer = 0;
  if (watch->FOnChange) watch->FOnChange(watch->FLastChanged);
  return G_SOURCE_REMOVE;
}

}  // namespace kru

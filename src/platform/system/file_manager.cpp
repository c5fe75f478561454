/*
 * Shows a path in the file manager over the session bus and falls back to the default handler.
 * ShowInFileManager climbs to the nearest existing ancestor and chooses between selecting an item
 * and opening a folder. It then asks FileManager1 through AskFileManager. When that call fails, it
 * opens the containing folder with OpenWithDefaultHandler.
 */
#include "platform/system/file_manager.h"

#include <gio/gio.h>

#include "platform/system/process.h"

namespace kru {

namespace {

constexpr int kTimeoutMs = 10000;

// ShowItems opens the folder holding each item with the item selected; ShowFolders opens
// the folders themselves.
bool AskFileManager(const char* method, const std::string& uri) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // No session bus counts as no file manager, so the caller falls back.
  if (bus == nullptr) return false;
  const gchar* uris[] = {uri.c_str(), nullptr};
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", method, g_variant_new("(^ass)", uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, nullptr);
  g_object_unref(bus);
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

std::string PathOf(GFile* file) {
  gchar* path = g_file_get_path(file);
  // Falls back to "/" when GIO gives no local path for the file.
  const std::string text = path != nullptr ? path : "/";
  g_free(path);
  return text;
}

std::string UriOf(GFile* file) {
  gchar* uri = g_file_get_uri(file);
  const std::string text = uri;
  g_free(uri);
  return text;
}

}  // namespace

bool ShowInFileManager(const std::string& path, std::string& error) {
  GFile* file = g_file_new_for_path(path.c_str());
  // A path that is gone (or not yet there) shows the nearest folder above it that exists.
  bool missing = false;
  while (!g_file_query_exists(file, nullptr)) {
    GFile* parent = g_file_get_parent(file);
    if (parent == nullptr) break;
    g_object_unref(file);
    file = parent;
    missing = true;
  }
  // Only a path reached by climbing is opened as a folder. For example, "/a/b/gone.txt" with
  // "/a/b" present shows "/a/b" itself, while an existing folder that was passed in is selected
  // inside its parent.
  const bool folder = missing && g_file_query_file_type(file, G_FILE_QUERY_INFO_NONE, nullptr) ==
                                     G_FILE_TYPE_DIRECTORY;
  GFile* parent = folder ? nullptr : g_file_get_parent(file);
  const std::string uri = UriOf(file);
  const std::string folderPath = parent != nullptr ? PathOf(parent) : PathOf(file);
  if (parent != nullptr) g_object_unref(parent);
  g_object_unref(file);
  if (AskFileManager(folder ? "ShowFolders" : "ShowItems", uri)) return true;
  // folderPath is the parent of a selected item, or the folder itself.
  return OpenWithDefaultHandler(folderPath, &error);
}

}  // namespace kru

#include "platform/system/file_manager.h"

#include <gio/gio.h>

#include <cerrno>

#include "platform/system/process.h"

namespace kru {

namespace {

constexpr int kTimeoutMs = 10000;

bool ShowItems(const std::string& uri) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return false;
  const gchar* uris[] = {uri.c_str(), nullptr};
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, nullptr);
  g_object_unref(bus);
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

}  // namespace

bool ShowInFileManager(const std::string& path, std::string& error) {
  GFile* file = g_file_new_for_path(path.c_str());
  if (!g_file_query_exists(file, nullptr)) {
    g_object_unref(file);
    error = g_strerror(ENOENT);
    return false;
  }
  gchar* uri = g_file_get_uri(file);
  GFile* parent = g_file_get_parent(file);
  gchar* folder = parent != nullptr ? g_file_get_path(parent) : g_file_get_path(file);
  const std::string itemUri = uri;
  const std::string folderPath = folder != nullptr ? folder : "/";
  g_free(uri);
  g_free(folder);
  if (parent != nullptr) g_object_unref(parent);
  g_object_unref(file);
  if (ShowItems(itemUri)) return true;
  return OpenWithDefaultHandler(folderPath, &error);
}

}  // namespace kru

#pragma once
// Argument reading shared by the file, folder and Base64 functions.

#include <string>
#include <string_view>

#include "shared/bridge/bridge_json.h"
#include "shared/bridge/browser_external_module.h"

namespace kru {

// A text argument that may be large (a file's content): a JSON string is read in place;
// anything else is read with GetStringArg into `storage`.
inline const std::string& LargeTextArg(const TBridgeJson& data, std::string_view key,
                                       std::string& storage) {
  const TBridgeJson* value = data.Find(key);
  if (value != nullptr && value->Kind() == TBridgeJson::TKind::String) return value->Text();
  storage = TBrowserExternalModule::GetStringArg(data, key);
  return storage;
}

// The folder part of a file path ("" when there is none).
inline std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

}  // namespace kru

#include "platform/engine/webkitgtk/event_args.h"

#include <nlohmann/json.hpp>

namespace kru::engine {

HRESULT WebMessageReceivedArgs::TryGetWebMessageAsString(std::string* v) {
  if (!v) return E_POINTER;
  // Only a JSON string is read (a large object is not parsed just to learn that).
  const std::string_view json = view_;
  const auto first = json.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || json[first] != '"') return E_INVALIDARG;
  auto parsed = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_string()) return E_INVALIDARG;
  *v = parsed.get<std::string>();
  return S_OK;
}

}  // namespace kru::engine

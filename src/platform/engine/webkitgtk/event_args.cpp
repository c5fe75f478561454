#include "platform/engine/webkitgtk/event_args.h"

#include <nlohmann/json.hpp>

#include "shared/bridge/channel_frames.h"

namespace kru::engine {

void WebMessageReceivedArgs::JoinParts() {
  if (parts_.empty()) return;
  // The call was only raised because every part has its place in the text.
  json_ = JoinChannelParts(json_, parts_).value_or(std::string());
  view_ = json_;
  parts_.clear();
}

HRESULT WebMessageReceivedArgs::TakeWebMessageParts(std::string_view* json,
                                                    std::vector<std::string>* parts) {
  if (!json || !parts) return E_POINTER;
  *json = view_;
  *parts = std::move(parts_);
  parts_.clear();
  return S_OK;
}

HRESULT WebMessageReceivedArgs::TryGetWebMessageAsString(std::string* v) {
  if (!v) return E_POINTER;
  JoinParts();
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

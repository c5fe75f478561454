/*
 * Builds TBridgeJson values. Each factory sets the kind and only the field that kind reads,
 * leaving the rest empty. An object keeps its members in a vector in the order they were added, so
 * Find is a linear scan. AddMember and AddItem return a reference into their vector, and the next
 * addition to that vector may invalidate it.
 */
#include "shared/bridge/bridge_json.h"

namespace kru {

TBridgeJson TBridgeJson::MakeBoolean(bool value) {
  TBridgeJson v;
  v.FKind = TKind::Boolean;
  v.FBoolean = value;
  return v;
}

TBridgeJson TBridgeJson::MakeNumber(std::string text) {
  TBridgeJson v;
  v.FKind = TKind::Number;
  v.FText = std::move(text);
  return v;
}

TBridgeJson TBridgeJson::MakeString(std::string text) {
  TBridgeJson v;
  v.FKind = TKind::String;
  v.FText = std::move(text);
  return v;
}

TBridgeJson TBridgeJson::MakeArray() {
  TBridgeJson v;
  v.FKind = TKind::Array;
  return v;
}

TBridgeJson TBridgeJson::MakeObject() {
  TBridgeJson v;
  v.FKind = TKind::Object;
  return v;
}

const TBridgeJson* TBridgeJson::Find(std::string_view key) const {
  for (const auto& [name, value] : FMembers) {
    if (name == key) return &value;
  }
  return nullptr;
}

// A duplicate key is appended rather than replacing the earlier one, so Find only ever returns the
// first.
TBridgeJson& TBridgeJson::AddMember(std::string key, TBridgeJson value) {
  FMembers.emplace_back(std::move(key), std::move(value));
  return FMembers.back().second;
}

TBridgeJson& TBridgeJson::AddItem(TBridgeJson value) {
  FItems.push_back(std::move(value));
  return FItems.back();
}

}  // namespace kru

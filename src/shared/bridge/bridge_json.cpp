#include "shared/bridge/bridge_json.h"

#include <nlohmann/json.hpp>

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

TBridgeJson& TBridgeJson::AddMember(std::string key, TBridgeJson value) {
  FMembers.emplace_back(std::move(key), std::move(value));
  return FMembers.back().second;
}

TBridgeJson& TBridgeJson::AddItem(TBridgeJson value) {
  FItems.push_back(std::move(value));
  return FItems.back();
}

namespace {

// Builds a TBridgeJson through nlohmann's event parser, which hands over the
// text of floating-point numbers and parses iteratively.
class TBuilder {
 public:
  using json = nlohmann::json;
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  bool null() { return Put(TBridgeJson::MakeNull()); }
  bool boolean(bool value) { return Put(TBridgeJson::MakeBoolean(value)); }
  bool number_integer(number_integer_t value) {
    return Put(TBridgeJson::MakeNumber(std::to_string(value)));
  }
  bool number_unsigned(number_unsigned_t value) {
    return Put(TBridgeJson::MakeNumber(std::to_string(value)));
  }
  bool number_float(number_float_t, const string_t& text) {
    // The parser writes the process locale's decimal separator into the
    // number's text; the page wrote ".".
    std::string written = text;
    for (char& c : written) {
      if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e' || c == 'E')) c = '.';
    }
    return Put(TBridgeJson::MakeNumber(std::move(written)));
  }
  bool string(string_t& value) { return Put(TBridgeJson::MakeString(std::move(value))); }
  bool binary(binary_t&) { return false; }

  bool start_object(std::size_t) { return Open(TBridgeJson::MakeObject()); }
  bool key(string_t& value) {
    FKey = std::move(value);
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(TBridgeJson::MakeArray()); }
  bool end_array() { return Close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

  std::optional<TBridgeJson> Result() { return std::move(FRoot); }

 private:
  bool Put(TBridgeJson value) {
    if (FStack.empty()) {
      FRoot = std::move(value);
      return true;
    }
    TBridgeJson& parent = *FStack.back();
    if (parent.IsObject()) {
      parent.AddMember(std::move(FKey), std::move(value));
      FKey.clear();
    } else {
      parent.AddItem(std::move(value));
    }
    return true;
  }

  bool Open(TBridgeJson value) {
    if (FStack.size() >= kBridgeJsonMaxDepth) return false;
    if (FStack.empty()) {
      FRoot = std::move(value);
      FStack.push_back(&*FRoot);
      return true;
    }
    TBridgeJson& parent = *FStack.back();
    TBridgeJson* child;
    if (parent.IsObject()) {
      child = &parent.AddMember(std::move(FKey), std::move(value));
      FKey.clear();
    } else {
      child = &parent.AddItem(std::move(value));
    }
    FStack.push_back(child);
    return true;
  }

  bool Close() {
    FStack.pop_back();
    return true;
  }

  std::optional<TBridgeJson> FRoot;
  // Pointers stay valid: only the innermost open container ever grows.
  std::vector<TBridgeJson*> FStack;
  std::string FKey;
};

}  // namespace

std::optional<TBridgeJson> ParseBridgeJson(std::string_view text) {
  TBuilder builder;
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true);
  } catch (...) {
    ok = false;
  }
  if (!ok) return std::nullopt;
  return builder.Result();
}

}  // namespace kru

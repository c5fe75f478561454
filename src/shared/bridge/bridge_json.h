#pragma once
// The parsed form of a bridge request. Numbers keep the text they were written
// with, so that an argument read as text gives exactly what the page sent.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kru {

class TBridgeJson {
 public:
  enum class TKind { Null, Boolean, Number, String, Array, Object };

  TBridgeJson() = default;
  static TBridgeJson MakeNull() { return TBridgeJson(); }
  static TBridgeJson MakeBoolean(bool value);
  static TBridgeJson MakeNumber(std::string text);
  static TBridgeJson MakeString(std::string text);
  static TBridgeJson MakeArray();
  static TBridgeJson MakeObject();

  TKind Kind() const { return FKind; }
  bool IsNull() const { return FKind == TKind::Null; }
  bool IsObject() const { return FKind == TKind::Object; }
  bool IsArray() const { return FKind == TKind::Array; }
  bool BooleanValue() const { return FBoolean; }
  // The string's value, or the number as written.
  const std::string& Text() const { return FText; }

  // Objects: the first member with exactly this key, or nullptr.
  const TBridgeJson* Find(std::string_view key) const;
  const std::vector<std::pair<std::string, TBridgeJson>>& Members() const { return FMembers; }
  const std::vector<TBridgeJson>& Items() const { return FItems; }

  TBridgeJson& AddMember(std::string key, TBridgeJson value);
  TBridgeJson& AddItem(TBridgeJson value);

 private:
  TKind FKind = TKind::Null;
  bool FBoolean = false;
  std::string FText;
  std::vector<TBridgeJson> FItems;
  std::vector<std::pair<std::string, TBridgeJson>> FMembers;
};

// Nesting deeper than this is refused: no request needs it, and it keeps
// parsing and releasing a hostile message cheap and free of deep recursion.
inline constexpr std::size_t kBridgeJsonMaxDepth = 64;

// Parses JSON text (RFC 8259, UTF-8). No value when the text is not JSON or
// nests deeper than kBridgeJsonMaxDepth. Never throws for bad input.
// With `parts`, large strings that came beside the text: a string value "\u0000kru-part-<n>"
// is replaced by part n, which is moved out of `parts`; the first such value of each part
// takes it, and a part that no value names makes the text unreadable.
std::optional<TBridgeJson> ParseBridgeJson(std::string_view text,
                                           std::vector<std::string>* parts = nullptr);

}  // namespace kru

/*
 * Reads and rewrites the string values of a version information block in place. ReadNode decodes
 * one node's header, its key and the offsets of its value and first child. ChildrenOf walks the
 * siblings inside a parent, and Path descends from the root node at offset 0 by ASCII keys that
 * ignore letter case. RewriteVersionTexts first collects the translations from
 * \VarFileInfo\Translation, then finds each \StringFileInfo\<table>\<key> node and overwrites the
 * text space that node already has, so the block's size and layout stay the same. Utf8ToUtf16 and
 * Utf16ToUtf8 convert between the caller's UTF-8 and the block's UTF-16, and anything that does
 * not decode becomes U+FFFD.
 */
#include "shared/exe_resources/version_block.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "shared/strings/text_utils.h"

namespace kru {

namespace {

// Offsets into the block for one parsed node. Value may lie past End when the header overstates
// the value. Children is clamped to End, so walking the children of such a node finds nothing.
struct TNode {
  std::size_t Start = 0;
  std::size_t End = 0;  // Start + wLength, inside the parent
  std::u16string Key;
  std::size_t Value = 0;  // offset of the value
  std::uint16_t ValueLength = 0;
  std::uint16_t Type = 0;  // 1: text, ValueLength in characters; 0: binary, in bytes
  std::size_t Children = 0;
};

char16_t Upper(char16_t c) {
  return c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c;
}

// Compares a UTF-16 key with an ASCII key and folds only a-z. A byte of b above 0x7F is widened as
// Latin-1, so it matches only the same UTF-16 code unit.
bool SameKey(std::u16string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char y) {
           return Upper(x) == Upper(static_cast<char16_t>(static_cast<unsigned char>(y)));
         });
}

TNode ReadNode(const TByteView& view, std::size_t at, std::size_t limit) {
  TNode n;
  n.Start = at;
  const std::uint16_t length = view.U16(at);
  // A length under 6 cannot hold the three header words. Checking against `limit` keeps every node
  // inside its parent, so a walk cannot leave the block.
  if (length < 6 || at + length > limit) throw EMalformed("version node outside its parent");
  n.End = at + length;
  n.ValueLength = view.U16(at + 2);
  n.Type = view.U16(at + 4);
  std::size_t p = at + 6;
  // The key runs up to a NUL, and that NUL must lie inside this node.
  for (;;) {
    if (p + 2 > n.End) throw EMalformed("version key without end");
    const char16_t c = view.U16(p);
    p += 2;
    if (c == 0) break;
    n.Key.push_back(c);
  }
  n.Value = AlignUp(p, 4);
  const std::size_t valueBytes = n.Type == 1 ? std::size_t{n.ValueLength} * 2 : n.ValueLength;
  // Example: a node at 0 with the 15-character key "VS_VERSION_INFO" ends its key at 38, so Value
  // is AlignUp(38, 4) = 40. With a binary ValueLength of 52, Children is AlignUp(92, 4) = 92.
  n.Children = std::min<std::size_t>(AlignUp(std::min(n.Value, n.End) + valueBytes, 4), n.End);
  return n;
}

std::vector<TNode> ChildrenOf(const TByteView& view, const TNode& parent) {
  std::vector<TNode> children;
  std::size_t at = parent.Children;
  while (at + 6 <= parent.End) {
    if (view.U16(at) == 0) break;  // padding after the last child
    const TNode child = ReadNode(view, at, parent.End);
    // Siblings start on 4-byte boundaries, so the next child begins at the aligned end of this
    // one.
    at = AlignUp(child.End, 4);
    children.push_back(child);
  }
  return children;
}

std::optional<TNode> Child(const TByteView& view, const TNode& parent, std::string_view key) {
  for (const TNode& child : ChildrenOf(view, parent)) {
    if (SameKey(child.Key, key)) return child;
  }
  return std::nullopt;
}

// With no keys this gives the root node. Each step takes the first child whose key matches.
std::optional<TNode> Path(const TByteView& view, std::initializer_list<std::string_view> keys) {
  std::optional<TNode> node = ReadNode(view, 0, view.Size());
  for (std::string_view key : keys) {
    node = Child(view, *node, key);
    if (!node) return std::nullopt;
  }
  return node;
}

// Offset and size in characters of a text value's space, bounded by its node.
std::pair<std::size_t, std::size_t> TextSpace(const TNode& node) {
  // A value that starts at or past the node's end has no room for text.
  if (node.Value >= node.End) return {node.Value, 0};
  const std::size_t fits = (node.End - node.Value) / 2;
  // Text nodes count ValueLength in characters and binary nodes count it in bytes. For example,
  // ValueLength 10 gives 10 characters for type 1 and 5 for type 0, and the result is then capped
  // by what fits before End.
  const std::size_t declared = node.Type == 1 ? node.ValueLength : node.ValueLength / 2u;
  return {node.Value, std::min(fits, declared)};
}

// The buffer holds eight hex digits and the terminator. Language 0x0409 with code page 0x04B0
// gives "040904B0".
std::string TableName(std::uint16_t language, std::uint16_t codePage) {
  char name[9];
  std::snprintf(name, sizeof name, "%04X%04X", language, codePage);
  return name;
}

}  // namespace

// Each overlong, surrogate, out-of-range or malformed sequence yields one U+FFFD and uses up only
// its lead byte, so the bytes after it are read again as new sequences.
std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    std::uint32_t cp = 0xFFFD;
    std::size_t length = 1;
    if (b < 0x80) {
      cp = b;
    } else {
      const int extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
      // The whole sequence must lie inside the text. A sequence cut off at the end falls back to
      // U+FFFD.
      if (extra > 0 && i + extra < text.size()) {
        std::uint32_t v = b & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; ok && k <= extra; ++k) {
          const unsigned char c = static_cast<unsigned char>(text[i + k]);
          ok = (c & 0xC0) == 0x80;
          v = (v << 6) | (c & 0x3F);
        }
        const std::uint32_t min = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        if (ok && v >= min && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) {
          cp = v;
          length = 1 + extra;
        }
      }
    }
    i += length;
    // Code points above the BMP become a surrogate pair. Example: U+1F600 gives 0xF600 after the
    // subtraction, which becomes D83D DE00.
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t cp = text[i];
    // A high surrogate directly followed by a low one becomes one code point. Every other
    // surrogate becomes U+FFFD.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, static_cast<char32_t>(cp));
  }
  return out;
}

void RewriteVersionTexts(TByteVector& block, const std::vector<TVersionText>& texts) {
  const TByteView view(block);
  std::vector<std::pair<std::uint16_t, std::uint16_t>> translations;
  if (const auto var = Path(view, {"VarFileInfo", "Translation"})) {
    // Each translation is two 16-bit words, language first and then code page. ValueLength is
    // taken as bytes and bounded by the node, so a partial entry at the end is skipped.
    const std::size_t end = std::min(var->End, var->Value + var->ValueLength);
    for (std::size_t at = var->Value; at + 4 <= end; at += 4) {
      translations.emplace_back(view.U16(at), view.U16(at + 2));
    }
  }
  // Offsets and sizes first, then the writes, so the view is never read after a change.
  struct TWrite {
    std::size_t At;
    std::size_t Space;
    std::u16string Text;
  };
  std::vector<TWrite> writes;
  for (const auto& [language, codePage] : translations) {
    const std::string table = TableName(language, codePage);
    // Keys are handled in kVersionKeys order, and the first entry of `texts` with exactly that key
    // is used. A key that `texts` lacks, or that the table lacks, keeps its stored value.
    for (std::string_view key : kVersionKeys) {
      const auto given = std::find_if(texts.begin(), texts.end(),
                                      [&](const TVersionText& t) { return t.Key == key; });
      if (given == texts.end()) continue;
      const auto node = Path(view, {"StringFileInfo", table, key});
      if (!node) continue;
      const auto [at, space] = TextSpace(*node);
      if (space == 0) continue;
      std::u16string text = Utf8ToUtf16(given->Value);
      // One character is reserved for the terminator, so a space of 8 allows 7 characters. A high
      // surrogate left at the cut is dropped so that no half pair is written.
      if (text.size() > space - 1) {
        text.resize(space - 1);
        if (!text.empty() && text.back() >= 0xD800 && text.back() < 0xDC00) text.pop_back();
      }
      writes.push_back({at, space, std::move(text)});
    }
  }
  for (const TWrite& w : writes) {
    // The whole old space is zeroed first, so no tail of a longer old text remains after the new
    // one.
    std::fill_n(block.begin() + static_cast<std::ptrdiff_t>(w.At), w.Space * 2, 0);
    for (std::size_t i = 0; i < w.Text.size(); ++i) PutU16(block, w.At + 2 * i, w.Text[i]);
  }
}

std::optional<std::string> ReadVersionText(std::span<const std::uint8_t> block,
                                           std::string_view table, std::string_view key) {
  const TByteView view(block);
  const auto node = Path(view, {"StringFileInfo", table, key});
  if (!node) return std::nullopt;
  const auto [at, space] = TextSpace(*node);
  std::u16string text;
  // Reading stops at the first NUL or at the end of the space, so an unterminated value never
  // reads past its node.
  for (std::size_t i = 0; i < space; ++i) {
    const char16_t c = view.U16(at + 2 * i);
    if (c == 0) break;
    text.push_back(c);
  }
  return Utf16ToUtf8(text);
}

}  // namespace kru

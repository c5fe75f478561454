#pragma once
// Archives made by hand, field by field, so that tests can damage any field.

#include <cstdint>
#include <string>
#include <vector>

namespace kru::test {

struct TCraftedEntry {
  std::string Name;
  std::string Content;
  std::uint16_t Method = 0;  // 0 stored, 8 deflated; anything else is written as stored bytes
  std::string Password;      // encrypted with the traditional cipher when not empty
  std::uint16_t ExtraFlags = 0;
};

struct TCraftedZip {
  std::string Bytes;
  std::vector<std::size_t> Central;  // where each entry's directory record starts
  std::size_t Directory = 0;         // where the directory starts
  std::size_t End = 0;               // where the end record starts
};

// With `zip64`, the end record defers to a ZIP64 end record and every
// directory record keeps its sizes and offset in a ZIP64 extra field.
TCraftedZip CraftZip(const std::vector<TCraftedEntry>& entries, bool zip64 = false);

void Put16At(std::string& s, std::size_t at, std::uint16_t v);
void Put32At(std::string& s, std::size_t at, std::uint32_t v);
std::uint32_t Get32At(const std::string& s, std::size_t at);

}  // namespace kru::test

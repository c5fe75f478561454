#pragma once
// The desktop entry (.desktop file) of a packed application: how a desktop lists it in its
// menu, starts it with the files the user opens with it, and finds its window.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kru {

class TMemIniFile;

struct TDesktopEntry {
  std::string Id;
  std::string Name;
  // App/Categories and App/MimeTypes: lists of names separated by ";", "," or blanks.
  std::vector<std::string> Categories;
  std::vector<std::string> MimeTypes;
  // What was left out of the lists, and why, one line each.
  std::vector<std::string> Warnings;
};

// Reads ID, Name, Categories and MimeTypes of [App]. A name that a desktop entry cannot hold
// (a category other than letters, digits and "-", a MIME type other than "type/subtype") is
// left out with a warning; without categories the entry is a "Utility".
TDesktopEntry ReadDesktopEntry(const TMemIniFile& ini);

// The .desktop file's text for the application started by `exe`: files the user opens with
// it are its arguments (%F).
std::string DesktopEntryText(const TDesktopEntry& entry, const std::filesystem::path& exe);

}  // namespace kru

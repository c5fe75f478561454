/*
 * Turns the [App] keys of a settings file into a desktop entry and then writes that entry's text.
 * ReadDesktopEntry splits Categories and MimeTypes into words. It keeps the names that pass the
 * character checks and records one warning for each name it drops. DesktopEntryText then joins the
 * kept names with ";" and escapes Name and the executable path for the Exec line.
 */
#include "tools/desktop_entry.h"

#include "shared/settings/mem_ini_file.h"

namespace kru {

namespace {

// Desktop entry strings: "\" and control characters are escaped.
std::string EscapeString(std::string_view text) {
  // Only backslash, newline, tab and carriage return are rewritten; every other byte, other
  // control characters included, is copied as is.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// One argument of the Exec key: in double quotes with ", `, $ and \ escaped, "%" doubled
// (field codes), then escaped once more as a string.
std::string ExecArgument(const std::string& argument) {
  // Example: /home/u/my$app becomes "/home/u/my\$app" here, and after EscapeString the file holds
  // "/home/u/my\\$app"; 50% becomes "50%%".
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return EscapeString(quoted);
}

// Splits at ";", ",", blank or tab and drops empty pieces: "Utility;;Office, Dev" gives Utility,
// Office and Dev.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ';' || c == ',' || c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

bool IsAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsCategory(std::string_view name) {
  // Category names are 1 to 64 characters long and start with a letter or digit.
  if (name.empty() || name.size() > 64 || !IsAlnum(name.front())) return false;
  for (char c : name) {
    if (!IsAlnum(c) && c != '-') return false;
  }
  return true;
}

// A MIME type's two names: letters, digits and !#$&^_.+- (RFC 6838), the first a letter or digit.
bool IsMimeName(std::string_view name) {
  if (name.empty() || name.size() > 127 || !IsAlnum(name.front())) return false;
  for (char c : name) {
    if (!IsAlnum(c) && std::string_view("!#$&^_.+-").find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

bool IsMimeType(std::string_view type) {
  // Splits at the first "/", so "text/plain/x" fails because its subtype holds "/", and so do
  // "text/" and "/plain".
  const std::size_t slash = type.find('/');
  return slash != std::string_view::npos && IsMimeName(type.substr(0, slash)) &&
         IsMimeName(type.substr(slash + 1));
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  // Every name, the last included, ends in ";": {"Utility", "Office"} gives "Utility;Office;".
  for (const std::string& name : names) text += name + ";";
  return text;
}

}  // namespace

TDesktopEntry ReadDesktopEntry(const TMemIniFile& ini) {
  TDesktopEntry entry;
  // ID and Name are taken as they stand; no check is made on them here.
  entry.Id = ini.ReadString("App", "ID", "");
  entry.Name = ini.ReadString("App", "Name", "");
  for (std::string& name : Words(ini.ReadString("App", "Categories", ""))) {
    if (IsCategory(name)) {
      entry.Categories.push_back(std::move(name));
    } else {
      entry.Warnings.push_back("App/Categories: \"" + name +
                               "\" is no category name (letters, digits and \"-\"); left out.");
    }
  }
  // A list that had no names, or only rejected ones, also falls back to Utility.
  if (entry.Categories.empty()) entry.Categories.push_back("Utility");
  for (std::string& type : Words(ini.ReadString("App", "MimeTypes", ""))) {
    if (IsMimeType(type)) {
      entry.MimeTypes.push_back(std::move(type));
    } else {
      entry.Warnings.push_back("App/MimeTypes: \"" + type +
                               "\" is no MIME type (type/subtype); left out.");
    }
  }
  return entry;
}

std::string DesktopEntryText(const TDesktopEntry& entry, const std::filesystem::path& exe) {
  // Name is escaped, while Id goes into Icon and StartupWMClass as it is; %F lets the desktop pass
  // the opened files as separate arguments.
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=" +
      EscapeString(entry.Name) +
      "\n"
      "Exec=" +
      ExecArgument(exe.string()) +
      " %F\n"
      "Icon=" +
      entry.Id +
      "\n"
      "Terminal=false\n"
      "StartupNotify=true\n"
      "StartupWMClass=" +
      entry.Id + "\n" + "Categories=" + Joined(entry.Categories) + "\n";
  // Without MIME types the MimeType line is left out, so the entry names no file types it opens.
  if (!entry.MimeTypes.empty()) text += "MimeType=" + Joined(entry.MimeTypes) + "\n";
  return text;
}

}  // namespace kru

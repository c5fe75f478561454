/*
 * Checks a project before packing: entry names must be valid UTF-8 and distinct without regard to
 * ASCII case, IndexHtml is turned into the archive entry it names, and the [App] section is
 * compared with a table of known settings. From that table come warnings for repeated keys,
 * unknown keys with a suggested spelling, and numeric settings whose values do not parse. Each
 * check returns what it found, and Pack turns that into errors or warnings.
 */
#include "tools/package_checks.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <unordered_map>

#include "shared/settings/mem_ini_file.h"
#include "shared/strings/text_utils.h"

namespace kru {

std::optional<std::pair<std::string, std::string>> FindCaseClash(
    const std::vector<std::string>& names) {
  // Maps each lowercased name to the first spelling seen, so the pair holds the earlier name and
  // the clashing one: "Index.html" then "index.HTML" gives that pair.
  std::unordered_map<std::string, const std::string*> seen;
  for (const std::string& name : names) {
    const auto [it, added] = seen.emplace(AsciiLowerCase(name), &name);
    if (!added) return std::make_pair(*it->second, name);
  }
  return std::nullopt;
}

std::optional<std::string> FindNonUtf8Name(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    std::size_t pos = 0;
    char32_t cp = 0;
    while (pos < name.size()) {
      // The loop depends on NextUtf8 moving pos forward; the first name with a bad sequence is
      // returned.
      if (!NextUtf8(name, pos, cp)) return name;
    }
  }
  return std::nullopt;
}

// Splits the text into words at whitespace outside double quotes, dropping the quotes themselves,
// so a quoted "--disable-web-security" and even --disable-"web"-security match. any marks a word
// made only of quotes, such as "", as a word.
bool DisablesWebSecurity(std::string_view arguments) {
  std::string word;
  bool quoted = false;
  bool any = false;
  auto endWord = [&] {
    const bool found = any && word == "--disable-web-security";
    word.clear();
    any = false;
    return found;
  };
  for (char c : arguments) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
      if (endWord()) return true;
    } else {
      word += c;
      any = true;
    }
  }
  // The last word has no whitespace after it and is checked here.
  return endWord();
}

namespace {

using enum TSettingType;

// Keep docs/settings.md in step with this table; a test compares them.
constexpr std::array kAppSettings{
    TAppSetting{"ID", String, 0, ""},
    TAppSetting{"Name", String, 0, ""},
    TAppSetting{"DirName", String, 0, ""},
    TAppSetting{"IndexHtml", String, 0, "index.html"},
    TAppSetting{"Theme", String, 0, "Windows"},
    TAppSetting{"WebviewArguments", String, 0, ""},
    TAppSetting{"EdgeInstaller", Boolean, 1, "1"},
    TAppSetting{"InstallFormColor", Colour, static_cast<std::int32_t>(0xFF00001A), "0xFF00001A"},
    TAppSetting{"InstallIndicatorColor", Integer, 1, "1"},
    TAppSetting{"InstallIndicatorType", Integer, 0, "0"},
    TAppSetting{"Password", String, 0, ""},
    TAppSetting{"AllowInstances", Boolean, 0, "0"},
    TAppSetting{"AllowDebug", Boolean, 0, "0"},
    TAppSetting{"AllowZoom", Boolean, 0, "0"},
    TAppSetting{"AllowContextMenu", Boolean, 0, "0"},
    TAppSetting{"AllowNavigateAway", Boolean, 0, "0"},
    TAppSetting{"HistoryFallback", Boolean, 0, "0"},
    TAppSetting{"Downloads", String, 0, "ask"},
    TAppSetting{"MaxWindows", Integer, 16, "16"},
    TAppSetting{"Top", Integer, 50, "50"},
    TAppSetting{"Left", Integer, 50, "50"},
    TAppSetting{"Width", Integer, 800, "800"},
    TAppSetting{"Height", Integer, 600, "600"},
    TAppSetting{"MaxWidth", Integer, 0, "0"},
    TAppSetting{"MaxHeight", Integer, 0, "0"},
    TAppSetting{"MinWidth", Integer, 0, "0"},
    TAppSetting{"MinHeight", Integer, 0, "0"},
    TAppSetting{"WindowPosition", Integer, 0, "0"},
    TAppSetting{"WindowStyle", Integer, 0, "0"},
    TAppSetting{"WindowBorder", Integer, 2, "2"},
    TAppSetting{"WindowState", Integer, 0, "0"},
    TAppSetting{"WindowOrder", Integer, 0, "0"},
    TAppSetting{"DynamicAppTitle", Boolean, 0, "0"},
    TAppSetting{"Categories", String, 0, ""},
    TAppSetting{"MimeTypes", String, 0, ""},
};

// Linear search, without regard to case, in table order.
const TAppSetting* FindAppSetting(std::string_view key) {
  const std::string lower = AsciiLowerCase(key);
  for (const TAppSetting& s : kAppSettings) {
    if (AsciiLowerCase(s.Name) == lower) return &s;
  }
  return nullptr;
}

// Edits between two names without regard to case, to suggest the key that was meant.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  const std::string x = AsciiLowerCase(a);
  const std::string y = AsciiLowerCase(b);
  // Levenshtein distance kept in one row; diagonal holds the previous row's value at j-1 before it
  // is overwritten.
  std::vector<std::size_t> row(y.size() + 1);
  for (std::size_t j = 0; j <= y.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= x.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= y.size(); ++j) {
      const std::size_t above = row[j];
      // Deletion, insertion or substitution: "Widht" against "Width" costs 2, since a swap counts
      // as two substitutions.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[y.size()];
}

std::string UnknownKeyWarning(const std::string& key) {
  std::string text = "[App] " + key + " is not a setting Kestrune reads; it has no effect.";
  const TAppSetting* nearest = nullptr;
  // Only distances below 3 are suggested; the strict comparison keeps the first setting in table
  // order on a tie.
  std::size_t best = 3;  // suggest only close spellings
  for (const TAppSetting& s : kAppSettings) {
    const std::size_t d = EditDistance(key, s.Name);
    if (d < best) {
      best = d;
      nearest = &s;
    }
  }
  if (nearest != nullptr) text += std::string(" Did you mean ") + nearest->Name + "?";
  return text;
}

// The words must be written in lower case, since only the value is lowered.
bool IsOneOf(std::string_view value, std::initializer_list<std::string_view> words) {
  const std::string lower = AsciiLowerCase(value);
  return std::find(words.begin(), words.end(), lower) != words.end();
}

// Called only for a numeric setting whose value did not parse; a yes/no setting says whether the
// word meant the opposite of what it reads as, for example AllowDebug=true reads as no.
std::string ValueWarning(const TAppSetting& s, const std::string& key, const std::string& value) {
  const std::string shown = "[App] " + key + "=" + value;
  if (s.Type == Boolean) {
    const bool yes = s.Default != 0;
    if (!yes && IsOneOf(value, {"true", "yes", "on"}))
      return shown + " reads as no: yes/no settings are numbers. Write " + key + "=1 for yes.";
    if (yes && IsOneOf(value, {"false", "no", "off"}))
      return shown + " reads as yes: yes/no settings are numbers. Write " + key + "=0 for no.";
    return shown + " is not a number, so it reads as " + (yes ? "yes" : "no") +
           ". Write 1 for yes or 0 for no.";
  }
  // s.Text is the default as written in the table.
  return shown + " is not a number, so it reads as the default " + s.Text + ".";
}

std::string DecodePercentEscapes(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%" needs two hex digits after it to be decoded; "%4" at the end or "%zz" stays as
    // written.
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::span<const TAppSetting> KnownAppSettings() {
  return kAppSettings;
}

// The query or fragment is cut off, backslashes become slashes, "." and empty segments are dropped
// and ".." removes the segment before it, never going above DirName. For example, DirName "web"
// with "./pages/../index.html?x=1" gives "web/index.html", and "../../a.html" gives "web/a.html".
std::string StartPageEntry(std::string_view dirName, std::string_view indexHtml) {
  std::string path(indexHtml.substr(0, indexHtml.find_first_of("?#")));
  std::replace(path.begin(), path.end(), '\\', '/');
  std::vector<std::string> segments;
  std::size_t start = 0;
  // Using <= also handles the segment after the last slash; a missing slash is clamped to the end
  // of the path.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string segment = path.substr(start, end - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  // A trailing "/" or an empty name asks for a folder, which is no file.
  if (segments.empty() || path.empty() || path.back() == '/') return "";
  std::string entry(dirName);
  // Escapes are decoded after splitting, so a "%2F" stays inside its segment rather than adding a
  // level.
  for (const std::string& segment : segments) entry += "/" + DecodePercentEscapes(segment);
  return entry;
}

std::vector<std::string> AppSettingsWarnings(const TMemIniFile& ini) {
  std::vector<std::string> warnings;
  std::vector<std::string> seen;
  // Only the first spelling of a key, compared without regard to case, is checked; each later one
  // gets the repeat warning.
  for (const std::string& key : ini.ReadSection("App")) {
    const std::string lower = AsciiLowerCase(key);
    if (std::find(seen.begin(), seen.end(), lower) != seen.end()) {
      warnings.push_back("[App] " + key + " is set more than once; only the first value counts.");
      continue;
    }
    seen.push_back(lower);
    const TAppSetting* s = FindAppSetting(key);
    if (s == nullptr) {
      warnings.push_back(UnknownKeyWarning(key));
      continue;
    }
    // A text setting takes any value, so there is nothing to check.
    if (s->Type == String) continue;
    const std::string value = ini.ReadString("App", key, "");
    std::string text = value;
    // A "0x" prefix, as in the table's default 0xFF00001A, is rewritten to "$" before
    // TryParseIniInteger sees the text; the warning still shows the value as written.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
      text.replace(0, 2, "$");
    std::int32_t number = 0;
    if (!TryParseIniInteger(text, number)) warnings.push_back(ValueWarning(*s, key, value));
  }
  return warnings;
}

}  // namespace kru

#pragma once
// Checks the packer makes on what goes into a package.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kru {

class TMemIniFile;

// Two of `names` that differ only in the case of ASCII letters, as the archive compares
// entry names; nullopt when there are none.
std::optional<std::pair<std::string, std::string>> FindCaseClash(
    const std::vector<std::string>& names);

// The first of `names` that is not valid UTF-8; nullopt when all are.
std::optional<std::string> FindNonUtf8Name(const std::vector<std::string>& names);

// True when the browser arguments of App/WebviewArguments, split into words as the engine
// splits them (blanks separate, double quotes group), carry --disable-web-security.
bool DisablesWebSecurity(std::string_view arguments);

enum class TSettingType { String, Integer, Boolean, Colour };

// A key of section [App] that the runtime reads, with the default it reads it with.
struct TAppSetting {
  const char* Name;
  TSettingType Type;
  std::int32_t Default;  // for integers, colours and yes/no (1 or 0)
  const char* Text;      // the default as a person writes it
};

// Every key of [App] that the runtime reads.
std::span<const TAppSetting> KnownAppSettings();

// The archive entry the start page is served from: `dirName`, "/", and App/IndexHtml as the
// engine turns it into a path (query and fragment cut, "\" read as "/", "." and ".."
// segments resolved, escapes decoded). Empty when it names no file.
std::string StartPageEntry(std::string_view dirName, std::string_view indexHtml);

// What the runtime will read differently from what the [App] section seems to say: keys it
// does not read, and values it cannot read as numbers (a yes/no written as "true", "yes" or
// "on" reads as no). One text per finding.
std::vector<std::string> AppSettingsWarnings(const TMemIniFile& ini);

}  // namespace kru

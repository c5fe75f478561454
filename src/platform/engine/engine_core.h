// Engine helpers that need no WebKit: URL mapping, request filters, header text,
// version numbers, browser arguments, key codes and zoom steps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/webview2.h"

namespace kru::engine {

// "file:///x" -> "kru-app://app/x"; every other URI unchanged.
std::string ToEngineUri(std::string_view uri);
// "kru-app://app/x" -> "file:///x"; every other URI unchanged.
std::string ToPublicUri(std::string_view uri);
// True for URIs served under the application origin (either form).
bool IsAppUri(std::string_view uri);

// Pattern with "*" wildcards (matching any run, "/" included), compared whole and
// without regard to case.
bool WildcardMatch(std::string_view pattern, std::string_view text);

struct ResourceFilter {
  std::string pattern;
  WebResourceContext context = WebResourceContext::All;
};
bool FiltersMatch(const std::vector<ResourceFilter>& filters, std::string_view publicUri,
                  WebResourceContext context);
// Best guess at the kind of a sub-resource from its path (the engine does not say).
WebResourceContext GuessResourceContext(std::string_view uri);

// "Name: value" lines (CR LF or LF); lines without a colon or with an empty name are
// skipped; names and values are trimmed.
std::vector<std::pair<std::string, std::string>> ParseHeaderLines(std::string_view text);
bool HeaderNameEquals(std::string_view a, std::string_view b);

// Dotted numeric versions; missing parts count as 0. nullopt when either is not of
// the form digits[.digits]* (blanks around it allowed).
std::optional<int> CompareVersions(std::string_view v1, std::string_view v2);

struct BrowserArguments {
  bool disableWebSecurity = false;
  bool autoplayWithoutGesture = false;
  bool logging = false;  // console messages to stderr
};
// Splits like a command line (blanks separate, double quotes group) and keeps the
// flags that have an engine equivalent.
BrowserArguments ParseBrowserArguments(std::string_view args);

// Windows key-message LPARAM.
std::int32_t KeyLParam(unsigned scanCode, bool extended, bool altDown, bool keyUp);

// Zoom levels stepped through by ctrl +/- and ctrl+wheel.
double NextZoomStep(double current, int direction);

}  // namespace kru::engine

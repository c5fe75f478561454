#include "platform/engine/engine_core.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <charconv>

#include "platform/engine/event_list.h"

namespace kru::engine {
namespace {

constexpr std::string_view kFilePrefix = "file:///";
constexpr std::string_view kAppPrefix = "kru-app://app/";
constexpr std::string_view kAppRoot = "kru-app://app";

// tolower needs an unsigned char value, so a byte above 0x7F never reaches it as a negative
// number.
char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Parses dotted decimal numbers: " 1.2.3 " gives {1, 2, 3}; an empty part as in "1..2" or "1.", a
// sign, any other character or a part too large for unsigned long gives nullopt.
std::optional<std::vector<unsigned long>> ParseVersion(std::string_view v) {
  v = Trim(v);
  if (v.empty()) return std::nullopt;
  std::vector<unsigned long> parts;
  while (true) {
    unsigned long n = 0;
    auto [next, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || next == v.data()) return std::nullopt;
    parts.push_back(n);
    v.remove_prefix(static_cast<std::size_t>(next - v.data()));
    if (v.empty()) return parts;
    if (v.front() != '.') return std::nullopt;
    v.remove_prefix(1);
  }
}

}  // namespace

std::string ToEngineUri(std::string_view uri) {
  if (StartsWithNoCase(uri, kFilePrefix)) {
    return std::string(kAppPrefix) + std::string(uri.substr(kFilePrefix.size()));
  }
  return std::string(uri);
}

std::string ToPublicUri(std::string_view uri) {
  if (StartsWithNoCase(uri, kAppPrefix)) {
    return std::string(kFilePrefix) + std::string(uri.substr(kAppPrefix.size()));
  }
  if (uri.size() == kAppRoot.size() && StartsWithNoCase(uri, kAppRoot))
    return std::string(kFilePrefix);
  return std::string(uri);
}

bool IsAppUri(std::string_view uri) {
  return StartsWithNoCase(uri, kFilePrefix) || StartsWithNoCase(uri, kAppPrefix) ||
         (uri.size() == kAppRoot.size() && StartsWithNoCase(uri, kAppRoot));
}

// Only '*' is special and matches any run of characters; other characters compare without case. On
// a mismatch the last star takes one more character and matching resumes, so "a*c" against "abxc"
// retries 'c' at 'b', then 'x', then matches at 'c'.
bool WildcardMatch(std::string_view pattern, std::string_view text) {
  // Iterative matcher with backtracking to the last star.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && Lower(pattern[p]) == Lower(text[t])) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool FiltersMatch(const std::vector<ResourceFilter>& filters, std::string_view publicUri,
                  WebResourceContext context) {
  // An empty filter list matches nothing; a filter whose context is All matches every context.
  return std::any_of(filters.begin(), filters.end(), [&](const ResourceFilter& f) {
    return (f.context == WebResourceContext::All || f.context == context) &&
           WildcardMatch(f.pattern, publicUri);
  });
}

WebResourceContext GuessResourceContext(std::string_view uri) {
  // Query and fragment are cut at whichever comes first; when neither occurs both finds give npos
  // and the whole URI stays.
  uri = uri.substr(0, std::min(uri.find('?'), uri.find('#')));
  const auto dot = uri.rfind('.');
  const auto slash = uri.rfind('/');
  // A dot before the last slash belongs to a directory, so "dir.v2/file" has no extension and is
  // Other.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return WebResourceContext::Other;
  }
  std::string ext;
  // Extensions compare lower-cased: "a.PNG?x=1" gives "png", an Image.
  for (char c : uri.substr(dot + 1)) ext += Lower(c);
  static const std::array<std::pair<std::string_view, WebResourceContext>, 27> kTable{{
      {"html", WebResourceContext::Document},
      {"htm", WebResourceContext::Document},
      {"xhtml", WebResourceContext::Document},
      {"css", WebResourceContext::Stylesheet},
      {"js", WebResourceContext::Script},
      {"mjs", WebResourceContext::Script},
      {"png", WebResourceContext::Image},
      {"jpg", WebResourceContext::Image},
      {"jpeg", WebResourceContext::Image},
      {"gif", WebResourceContext::Image},
      {"svg", WebResourceContext::Image},
      {"webp", WebResourceContext::Image},
      {"ico", WebResourceContext::Image},
      {"bmp", WebResourceContext::Image},
      {"avif", WebResourceContext::Image},
      {"woff", WebResourceContext::Font},
      {"woff2", WebResourceContext::Font},
      {"ttf", WebResourceContext::Font},
      {"otf", WebResourceContext::Font},
      {"eot", WebResourceContext::Font},
      {"mp3", WebResourceContext::Media},
      {"mp4", WebResourceContext::Media},
      {"webm", WebResourceContext::Media},
      {"ogg", WebResourceContext::Media},
      {"wav", WebResourceContext::Media},
      {"vtt", WebResourceContext::TextTrack},
      {"webmanifest", WebResourceContext::Manifest},
  }};
  for (const auto& [e, ctx] : kTable) {
    if (e == ext) return ctx;
  }
  return WebResourceContext::Other;
}

// Splits on LF, and Trim then removes a trailing CR. Lines without a colon or with an empty name
// are skipped; the value is everything after the first colon, so "Host: a:80" gives ("Host",
// "a:80"), and repeated names are all kept.
std::vector<std::pair<std::string, std::string>> ParseHeaderLines(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> out;
  while (!text.empty()) {
    const auto eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const auto name = Trim(line.substr(0, colon));
    if (name.empty()) continue;
    out.emplace_back(std::string(name), std::string(Trim(line.substr(colon + 1))));
  }
  return out;
}

bool HeaderNameEquals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

// The shorter version is padded with zeros, so "1.2" equals "1.2.0", and parts compare left to
// right as numbers, so "1.10" is above "1.9"; either text failing to parse gives nullopt.
std::optional<int> CompareVersions(std::string_view v1, std::string_view v2) {
  auto a = ParseVersion(v1);
  auto b = ParseVersion(v2);
  if (!a || !b) return std::nullopt;
  const std::size_t n = std::max(a->size(), b->size());
  a->resize(n, 0);
  b->resize(n, 0);
  if (*a < *b) return -1;
  if (*b < *a) return 1;
  return 0;
}

// Quotes toggle whitespace splitting and are dropped, so "\"a b\"c" is the one word "a bc". Later
// switches win: "--enable-logging --disable-logging" leaves logging off. Only the
// "--enable-logging=" prefix ignores case; the other switches must match exactly.
BrowserArguments ParseBrowserArguments(std::string_view args) {
  std::vector<std::string> words;
  std::string word;
  // any marks that a word has started, so a pair of quotes alone still yields an empty word.
  bool quoted = false, any = false;
  for (char c : args) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
      if (any) words.push_back(std::move(word));
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(std::move(word));

  BrowserArguments out;
  for (const auto& w : words) {
    if (w == "--disable-web-security") {
      out.disableWebSecurity = true;
    } else if (w == "--autoplay-policy=no-user-gesture-required") {
      out.autoplayWithoutGesture = true;
    } else if (w == "--enable-logging" || StartsWithNoCase(w, "--enable-logging=")) {
      out.logging = true;
    } else if (w == "--disable-logging") {
      out.logging = false;
    }
  }
  return out;
}

// Tokens start at 1 and rise with every call from any thread, so no two are equal within the
// process.
EventRegistrationToken NextToken() {
  static std::atomic<std::int64_t> counter{0};
  return EventRegistrationToken{++counter};
}

// Builds a key message lParam: repeat count 1, scan code in bits 16 to 23, extended in bit 24, Alt
// in bit 29 and, for key-up, bits 30 and 31. Scan code 0x1E down gives 0x001E0001; up gives
// 0xC01E0001, which is negative as int32.
std::int32_t KeyLParam(unsigned scanCode, bool extended, bool altDown, bool keyUp) {
  std::uint32_t v = 1u | ((scanCode & 0xFFu) << 16);
  if (extended) v |= 1u << 24;
  if (altDown) v |= 1u << 29;
  if (keyUp) v |= (1u << 30) | (1u << 31);
  return static_cast<std::int32_t>(v);
}

// Moves to the next listed step more than 0.001 above or below current and stays at the end steps:
// 1.0 up gives 1.1, 1.3 down gives 1.25, 5.0 up stays 5.0. Direction 0 resets to 1.0.
double NextZoomStep(double current, int direction) {
  static constexpr std::array<double, 17> kSteps{0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                                 1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};
  constexpr double kEps = 0.001;
  if (direction > 0) {
    for (double s : kSteps) {
      if (s > current + kEps) return s;
    }
    return kSteps.back();
  }
  if (direction < 0) {
    for (auto it = kSteps.rbegin(); it != kSteps.rend(); ++it) {
      if (*it < current - kEps) return *it;
    }
    return kSteps.front();
  }
  return 1.0;
}

}  // namespace kru::engine

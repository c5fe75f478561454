#include "shared/browser/console_relay.h"

#include <vector>

namespace kru {
namespace {

// Every relayed message starts with exactly this line; the script's send() writes the same text,
// so the two must change together.
constexpr std::string_view kTag = "kru-console\n";
// Longer foreign origins are cut to this many bytes before they are printed.
constexpr std::size_t kLongestOrigin = 200;

// Runs at document start in every frame, before the page's own scripts; it keeps its own
// reference to the channel, so a page that replaces window.chrome later changes nothing.
constexpr const char* kScript = R"JS((function () {
  'use strict';
  var webview = window.chrome && window.chrome.webview;
  if (!webview || !window.console) return;
  var post = webview.postMessage;
  function where(stack, skip) {
    var lines = String(stack || '').split('\n');
    for (var i = skip; i < lines.length; i++) {
      var m = /(?:^|@)(\S+?):(\d+):(\d+)$/.exec(lines[i].trim());
      if (m) return { file: m[1], line: m[2] };
    }
    return { file: '', line: '0' };
  }
  function show(value) {
    if (typeof value === 'string') return value;
    if (value instanceof Error) return String(value);
    try {
      var json = JSON.stringify(value);
      return json === undefined ? String(value) : json;
    } catch (e) {
      return String(value);
    }
  }
  function send(level, text, place) {
    try { post('kru-console\n' + level + '\n' + place.file + '\n' + place.line + '\n' + text); }
    catch (e) {}
  }
  ['log', 'info', 'warn', 'error', 'debug'].forEach(function (level) {
    var original = console[level];
    if (typeof original !== 'function') return;
    console[level] = function () {
      send('console.' + level, Array.prototype.map.call(arguments, show).join(' '),
           where(new Error().stack, 1));
      return original.apply(console, arguments);
    };
  });
  window.addEventListener('error', function (e) {
    send('uncaught error', e.message || show(e.error),
         { file: e.filename || '', line: String(e.lineno || 0) });
  });
  window.addEventListener('unhandledrejection', function (e) {
    var reason = e.reason;
    send('unhandled rejection', show(reason), where(reason && reason.stack, 0));
  });
})();)JS";

// Control characters become "?"; line breaks stay unless `oneLine`, which shows them as "\n"
// so that the text cannot start a line of its own.
std::string Printable(std::string_view text, bool oneLine = false) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '\n' && oneLine) {
      out += "\\n";
    } else {
      // Tab passes through, and so does newline unless oneLine is set; other bytes below 0x20 and
      // DEL become '?'. Bytes from 0x80 up are kept, so UTF-8 text survives. For example
      // "a\x1b[2Jb" prints as "a?[2Jb".
      out += (c < 0x20 && c != '\n' && c != '\t') || c == 0x7f ? '?' : ch;
    }
  }
  return out;
}

// Pages are served under the engine's application address; people know them as file:///.
std::string ShownFile(std::string_view file) {
  constexpr std::string_view kAppPrefix = "kru-app://app/";
  if (file.substr(0, kAppPrefix.size()) == kAppPrefix)
    return "file:///" + std::string(file.substr(kAppPrefix.size()));
  return std::string(file);
}

}  // namespace

const std::string& ConsoleRelayScript() {
  static const std::string script = kScript;
  return script;
}

std::string ConsoleLineFor(std::string_view message, std::string_view foreignOrigin) {
  // A message without the tag is not the relay's, so the result is empty, which
  // PrintConsoleMessage reads as not relayed.
  if (message.substr(0, kTag.size()) != kTag) return {};
  message.remove_prefix(kTag.size());
  std::vector<std::string_view> fields;
  for (int i = 0; i < 3; ++i) {
    const auto end = message.find('\n');
    if (end == std::string_view::npos) return {};
    fields.push_back(message.substr(0, end));
    message.remove_prefix(end + 1);
  }
  const bool foreign = !foreignOrigin.empty();
  std::string line;
  if (foreign) line = "[" + Printable(foreignOrigin.substr(0, kLongestOrigin), true) + "] ";
  line += Printable(fields[0]);
  // An empty file, which is the script's fallback when no stack line matched, drops the location,
  // so the line reads "console.log: text".
  if (!fields[1].empty())
    line += " " + Printable(ShownFile(fields[1])) + ":" + Printable(fields[2]);
  line += ": ";
  line += Printable(message, foreign);
  return line;
}

bool PrintConsoleMessage(std::string_view messageAsString, std::FILE* out,
                         std::string_view foreignOrigin) {
  const std::string line = ConsoleLineFor(messageAsString, foreignOrigin);
  if (line.empty()) return false;
  std::fprintf(out, "%s\n", line.c_str());
  std::fflush(out);
  return true;
}

}  // namespace kru

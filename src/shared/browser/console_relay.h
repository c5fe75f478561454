#pragma once
// Console messages of the page on the terminal, for development: a script added to every
// document passes console.log/info/warn/error/debug, uncaught errors and unhandled
// rejections, each with the file and line it came from, to the host as one web message;
// the host prints them.

#include <cstdio>
#include <string>
#include <string_view>

namespace kru {

// The document script that relays the console.
const std::string& ConsoleRelayScript();

// The terminal line for a relayed message ("console.error file:///main.js:3: text"), or
// nothing when `messageAsString` is no relayed message. Control characters of the page's
// text are shown as "?", so a page cannot drive the terminal. A message of a document
// without the bridge (a frame of another site) names its origin first
// ("[https://ads.example] console.log: text") and keeps to one line, its line breaks shown
// as "\n", so that it cannot pass for the application's own output.
std::string ConsoleLineFor(std::string_view messageAsString, std::string_view foreignOrigin = {});

// Prints the line to `out` when the message is a relayed one; tells whether it was.
bool PrintConsoleMessage(std::string_view messageAsString, std::FILE* out,
                         std::string_view foreignOrigin = {});

}  // namespace kru

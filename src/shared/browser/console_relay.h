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
// text are shown as "?", so a page cannot drive the terminal.
std::string ConsoleLineFor(std::string_view messageAsString);

// Prints the line to `out` when the message is a relayed one; tells whether it was.
bool PrintConsoleMessage(std::string_view messageAsString, std::FILE* out);

}  // namespace kru

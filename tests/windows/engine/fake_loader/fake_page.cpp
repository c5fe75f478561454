/*
 * Plays a scripted page for one process. PageNavigated reads the file named by
 * KRU_FAKE_WEBVIEW2_PAGE once, keeps its non-empty lines and arms a thread timer. Each tick runs
 * DeliverNext, which posts the next line through the stored callback and then waits for an answer
 * or a timeout. PageReceived appends each outgoing message or script to the log file. When a
 * non-script answer arrives during a wait, it schedules the next line at once. All of this state
 * sits in the single Page that ThePage returns.
 */
#include "fake_page.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <vector>

namespace fake {

namespace {

// How long a message waits for its answer before the next goes (some get none).
constexpr UINT kAnswerWaitMs = 3000;
// The runtime subscribes to messages around its first navigation: the first goes a bit later.
constexpr UINT kFirstMessageDelayMs = 300;

// Empty when the variable is unset, and also when its value doesn't fit, since
// GetEnvironmentVariableW then returns the size it needs, which is at least 32768.
std::wstring Variable(const wchar_t* name) {
  wchar_t buffer[32768];
  const DWORD n = ::GetEnvironmentVariableW(name, buffer, 32768);
  return n > 0 && n < 32768 ? std::wstring(buffer, n) : std::wstring();
}

std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  // The first call, with no output buffer, measures the result and the second call fills it; the
  // length is given explicitly, so no terminator is counted or stored.
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(n, L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string narrow(n, '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n,
                        nullptr, nullptr);
  return narrow;
}

// started stops a later navigation from restarting the script. next indexes the line to post.
// awaiting is true between a delivery and its answer or timeout. timer is the one pending thread
// timer, 0 when none.
struct Page {
  bool started = false;
  std::vector<std::wstring> lines;
  std::size_t next = 0;
  bool awaiting = false;
  UINT_PTR timer = 0;
  std::wstring source;
  DeliverMessage deliver;
};

Page& ThePage() {
  // Never freed, so it stays valid for any timer callback until the process ends.
  static auto* page = new Page;
  return *page;
}

void CALLBACK DeliverNext(HWND, UINT, UINT_PTR, DWORD);

// Kills any pending timer first, so at most one DeliverNext is ever scheduled; a timer with no
// window fires from this thread's message loop.
void After(UINT milliseconds) {
  Page& page = ThePage();
  if (page.timer) ::KillTimer(nullptr, page.timer);
  page.timer = ::SetTimer(nullptr, 0, milliseconds, DeliverNext);
}

// Reached on a timeout, on an answer through After(0) and on a retry. Clearing awaiting first lets
// a timeout simply move on to the next line.
void CALLBACK DeliverNext(HWND, UINT, UINT_PTR, DWORD) {
  Page& page = ThePage();
  ::KillTimer(nullptr, page.timer);
  page.timer = 0;
  page.awaiting = false;
  if (page.next >= page.lines.size()) return;
  page.awaiting = true;
  // false means nothing listens to web messages yet, so the same line is retried after
  // kFirstMessageDelayMs without advancing next.
  if (!page.deliver(page.source, page.lines[page.next])) {
    page.awaiting = false;
    After(kFirstMessageDelayMs);
    return;
  }
  ++page.next;
  // The answer may have come during the delivery and asked for the next already.
  if (page.awaiting && !page.timer) After(kAnswerWaitMs);
}

}  // namespace

// Only the first navigation with the variable set starts the script; a second call returns at
// once. For example, lines "{}", "" and "[1]\r" give two messages, {} and [1].
void PageNavigated(std::wstring_view uri, DeliverMessage deliver) {
  Page& page = ThePage();
  if (page.started) return;
  const std::wstring file = Variable(L"KRU_FAKE_WEBVIEW2_PAGE");
  if (file.empty()) return;
  page.started = true;
  std::ifstream in(file.c_str());
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) page.lines.push_back(WideFromUtf8(line));
  }
  page.source = uri;
  page.deliver = std::move(deliver);
  After(kFirstMessageDelayMs);
}

void PageReceived(const char* kind, std::wstring_view text) {
  // Read once per process; an empty value turns logging off.
  static const std::wstring log = Variable(L"KRU_FAKE_WEBVIEW2_LOG");
  if (!log.empty()) {
    std::string line = std::string(kind) + ": ";
    // Newlines become the two characters \n and carriage returns are dropped, so each record stays
    // on one line: a\r\nb is logged as a\nb.
    for (const char c : Utf8FromWide(text)) {
      if (c == '\n')
        line += "\\n";
      else if (c != '\r')
        line += c;
    }
    line += '\n';
    if (FILE* out = ::_wfopen(log.c_str(), L"ab")) {
      std::fwrite(line.data(), 1, line.size(), out);
      std::fclose(out);
    }
  }
  Page& page = ThePage();
  // Scripts the runtime runs don't count as answers; a json or string post ends the wait and moves
  // to the next line immediately.
  if (page.awaiting && std::string_view(kind) != "script") {
    page.awaiting = false;
    After(0);
  }
}

}  // namespace fake

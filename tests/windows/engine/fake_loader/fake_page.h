// A scripted page, for running a packed application end to end on the stand-in: when
// KRU_FAKE_WEBVIEW2_PAGE names a file, each of its lines is posted to the runtime as a web
// message once the runtime has navigated to its start page, the next when the runtime has
// answered or after a short wait; what the runtime posts or runs in the page is appended, one
// line each, to the file KRU_FAKE_WEBVIEW2_LOG names.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace fake {

// Delivers one message from a document at source; false while nothing listens to messages.
using DeliverMessage = std::function<bool(const std::wstring& source, const std::wstring& json)>;

// The runtime navigated to uri: the first navigation starts the page's script.
void PageNavigated(std::wstring_view uri, DeliverMessage deliver);

// The runtime posted a message or ran a script ("json", "string" or "script").
void PageReceived(const char* kind, std::wstring_view text);

}  // namespace fake

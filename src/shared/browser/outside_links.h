#pragma once
// Which navigations of the window lead to an outside web page.

#include <string>
#include <string_view>

namespace kru {

// The web origin of an http or https URL ("https://example.com:8443", scheme and host in lower
// case, the default port left out); empty for any other URL.
std::string WebOrigin(std::string_view url);

// A navigation from the document at `from` to `to` leaves for an outside web page: `to` is an
// http(s) page of another origin than `from` (the application's own documents have none).
bool LeavesForOutsidePage(std::string_view from, std::string_view to);

}  // namespace kru

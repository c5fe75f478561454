// Small helpers the parts of the WebKitGTK view share.
#pragma once

#include <libsoup/soup.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine/webkitgtk/engine_internal.h"

namespace kru::engine {

ComPtr<HttpHeaders> HeadersFromSoup(SoupMessageHeaders* soup);
// Everything left in stream, read on the calling thread.
std::vector<std::uint8_t> ReadAll(GInputStream* stream);
// The WebView2 status closest to a failed load's error.
WebErrorStatus MapLoadError(const GError* error);
// Runs fn on the main loop after the current call has returned.
void Later(std::function<void()> fn);

}  // namespace kru::engine

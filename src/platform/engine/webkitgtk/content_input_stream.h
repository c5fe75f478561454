// The content stream of a response as a GInputStream for the engine. The
// stream offers no asynchronous reading of its own, so GIO runs each Read of
// the engine's asynchronous reads on a worker thread of its pool, never on the
// main loop.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/engine/webview2.h"

namespace kru::engine {

// A new reference; the stream holds the content until it is finalized.
// With a view, reading keeps pace with the page (see kFlowWindow).
GInputStream* NewContentInputStream(ICoreWebView2Stream* content, WebKitWebView* view);

// The body of a response for the engine: content held in memory goes out as it
// is; any other content is read lazily (above). *length gets the byte count,
// or -1 when the content cannot tell it beforehand.
GInputStream* ResponseBodyStream(ICoreWebView2Stream* content, WebKitWebView* view, gint64* length);

}  // namespace kru::engine

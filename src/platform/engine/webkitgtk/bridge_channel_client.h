// Web-process end of the direct bridge channel: each page hands its view one end of a
// private socket pair when it is created, and the application's documents of the page
// send their calls through it (bridge_channel_server.h is the view's end; the frames are
// shared/bridge/channel_frames.h). A call waits a moment for its replies, which the view
// sends at once for the messages posted while its handlers ran; replies that come later
// are delivered to their frame from the main loop.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <string>
#include <string_view>
#include <vector>

namespace kru::engine {

// page -> view: no parameters, one descriptor: the view's end of the bridge channel. Keep in
// step with engine_internal.h.
inline constexpr const char* kMsgBridgeChannelToView = "kru.bridge.channel";

// Gives late replies, in order, to the frame they name (the frame that asked), on the main
// thread.
using BridgeChannelDelivery = void (*)(WebKitWebPage* page, guint64 frame,
                                       const std::vector<std::string>& messages);

// On the main thread, when the page is created.
void OpenBridgeChannel(WebKitWebPage* page, BridgeChannelDelivery deliver);

enum class ChannelOutcome {
  Answered,    // *replies holds the messages posted in answer, as a JSON array text
  Pending,     // sent; the replies come later through the delivery function
  Unavailable  // not sent: the page has no working channel
};

// On the main thread: sends a message of `frame` (its document's URI and whether it speaks
// for it, as for the engine's own message) with its raw parts, written from where they are.
ChannelOutcome CallThroughChannel(WebKitWebPage* page, guint64 frame, bool speaksForUri,
                                  const char* uri, std::string json,
                                  const std::vector<std::string_view>& parts, std::string* replies);

}  // namespace kru::engine

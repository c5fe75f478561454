// The view's end of the direct bridge channel (bridge_channel_client.h): reads the calls
// of its pages' application documents on the interface thread's main loop, hands each to
// the view as a web message and sends back, in one frame, the messages posted while the
// handlers ran.
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/bridge/channel_frames.h"

namespace kru::engine {

class BridgeChannelServer : public std::enable_shared_from_this<BridgeChannelServer> {
 public:
  // Runs one call and returns the messages posted in answer.
  using Handler = std::function<std::vector<std::string>(TChannelCall& call)>;

  explicit BridgeChannelServer(Handler handler) : handler_(std::move(handler)) {}
  ~BridgeChannelServer();
  BridgeChannelServer(const BridgeChannelServer&) = delete;
  BridgeChannelServer& operator=(const BridgeChannelServer&) = delete;

  // Closes the channels; the handler is not called again. Safe from within the handler.
  void Shutdown();
  // Takes the channel a page sends with kMsgBridgeChannel; false for any other message.
  // `webProcess` is the process the view's page runs in as far as the view knows (0 when
  // it does not know yet): a channel from another process is refused.
  bool TakeChannel(WebKitUserMessage* message, std::uint32_t webProcess);
  std::size_t channelCount() const { return channels_.size(); }

 private:
  struct Channel;
  static gboolean OnReadable(gint fd, GIOCondition condition, gpointer data);
  static gboolean OnWritable(gint fd, GIOCondition condition, gpointer data);
  void Serve(const std::shared_ptr<Channel>& channel, int* served);
  void Flush(const std::shared_ptr<Channel>& channel);
  void DropChannel(Channel* channel);

  Handler handler_;
  bool shutDown_ = false;
  std::vector<std::shared_ptr<Channel>> channels_;
};

}  // namespace kru::engine

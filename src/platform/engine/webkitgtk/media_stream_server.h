// The view's end of the media channels of its web pages: answers each request
// for application media through the view's own request handling (the
// WebResourceRequested path, with a Range header for the offset asked) and
// sends the body down the requester's socket as the reader takes it, never
// holding it whole. See media_stream_protocol.h for the exchange.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/webkitgtk/engine_internal.h"

namespace kru::engine {

// The engine's media player hands GStreamer only the schemes on its allow-list:
// adds the application scheme to it for the web processes started from now on,
// and keeps their muted videos playing while out of view (see the definition).
void AllowAppMediaInWebProcesses();

class MediaStreamServer : public std::enable_shared_from_this<MediaStreamServer> {
 public:
  // The view's answer to a request of the application scheme, as for any
  // other request; null when there is none.
  using Answer = std::function<ComPtr<WebResourceResponse>(const std::string& engineUri,
                                                           ComPtr<HttpHeaders> headers)>;

  explicit MediaStreamServer(Answer answer);
  ~MediaStreamServer();
  MediaStreamServer(const MediaStreamServer&) = delete;
  MediaStreamServer& operator=(const MediaStreamServer&) = delete;

  // Closes the channels and stops the bodies being sent; `answer` is not
  // called again. Safe from within `answer` (a handler may close the view).
  void Shutdown();

  // Takes the channel a page sends with kMsgMediaChannel; false for any other message.
  bool TakeChannel(WebKitUserMessage* message);

 private:
  struct Channel;
  static gboolean OnChannelReady(gint fd, GIOCondition condition, gpointer data);
  void Serve(const std::string& packet, int replyFd);
  void DropChannel(Channel* channel);

  Answer answer_;
  std::vector<std::shared_ptr<Channel>> channels_;
  GCancellable* cancellable_;
  std::shared_ptr<unsigned> sending_;  // bodies on their way, shared with them
};

}  // namespace kru::engine

#include "platform/engine/webkitgtk/bridge_channel_server.h"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <glib-unix.h>
#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/engine/webkitgtk/engine_internal.h"

namespace kru::engine {
namespace {

// A page holds a channel per web process it has lived in; a few are plenty.
constexpr std::size_t kChannelLimit = 8;
// Calls read in one turn of the main loop, so that input and drawing are not held up.
constexpr int kCallsPerTurn = 64;
// A call at least this large leaves the heap with free pages behind it.
constexpr std::size_t kLargeCall = std::size_t{1} << 20;

// The allocator keeps the pages large calls have freed for later calls and hands them back
// to the system only when they lie at the heap's end. Once the calls of a turn have been
// answered, the free pages are handed back, so that a burst of large messages leaves no
// lasting growth behind.
void ReturnFreedPagesWhenIdle() {
  static bool pending = false;
  if (pending) return;
  pending = true;
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer) -> gboolean {
        pending = false;
        malloc_trim(0);
        return G_SOURCE_REMOVE;
      },
      nullptr, nullptr);
}

}  // namespace

struct BridgeChannelServer::Channel {
  std::weak_ptr<BridgeChannelServer> server;
  int fd = -1;
  guint readWatch = 0;
  guint writeWatch = 0;
  TChannelFrameReader reader;
  std::deque<std::string> out;  // frames not yet taken by the socket
  std::size_t outDone = 0;      // of the first of them
};

BridgeChannelServer::~BridgeChannelServer() {
  Shutdown();
}

void BridgeChannelServer::Shutdown() {
  shutDown_ = true;
  while (!channels_.empty()) DropChannel(channels_.back().get());
}

bool BridgeChannelServer::TakeChannel(WebKitUserMessage* message, std::uint32_t webProcess) {
  if (g_strcmp0(webkit_user_message_get_name(message), kMsgBridgeChannel) != 0) return false;
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  if (!fds || g_unix_fd_list_get_length(fds) != 1 || shutDown_) return true;
  const int fd = g_unix_fd_list_get(fds, 0, nullptr);  // a duplicate of the message's
  if (fd < 0) return true;
  int type = 0;
  socklen_t typeSize = sizeof type;
  ucred peer{};
  socklen_t peerSize = sizeof peer;
  const bool stream =
      getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeSize) == 0 && type == SOCK_STREAM;
  const bool ours = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) == 0 &&
                    peer.uid == getuid() &&
                    (webProcess == 0 || static_cast<std::uint32_t>(peer.pid) == webProcess);
  if (!stream || !ours) {
    close(fd);
    return true;
  }
  // The oldest channel goes: its page lives in a process the view left (kept for going
  // back), and such a page sends by the engine's path from then on.
  if (channels_.size() >= kChannelLimit) DropChannel(channels_.front().get());
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  auto channel = std::make_shared<Channel>();
  channel->server = weak_from_this();
  channel->fd = fd;
  channel->readWatch = g_unix_fd_add_full(
      G_PRIORITY_DEFAULT, fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
      &BridgeChannelServer::OnReadable, new std::shared_ptr<Channel>(channel),
      [](gpointer data) { delete static_cast<std::shared_ptr<Channel>*>(data); });
  channels_.push_back(std::move(channel));
  return true;
}

void BridgeChannelServer::DropChannel(Channel* channel) {
  if (channel->readWatch) g_source_remove(channel->readWatch);
  if (channel->writeWatch) g_source_remove(channel->writeWatch);
  if (channel->fd >= 0) close(channel->fd);
  channel->readWatch = channel->writeWatch = 0;
  channel->fd = -1;
  channel->out.clear();
  std::erase_if(channels_, [&](const auto& c) { return c.get() == channel; });
}

gboolean BridgeChannelServer::OnReadable(gint, GIOCondition, gpointer data) {
  // Both stay alive while a call is answered, even if that closes the view.
  const std::shared_ptr<Channel> channel = *static_cast<std::shared_ptr<Channel>*>(data);
  const std::shared_ptr<BridgeChannelServer> server = channel->server.lock();
  if (!server || channel->fd < 0) return G_SOURCE_REMOVE;
  char small[64 * 1024];
  int calls = 0;
  while (channel->fd >= 0 && calls < kCallsPerTurn) {
    std::size_t room = 0;
    char* space = channel->reader.Space(&room);
    char* into = space ? space : small;
    const ssize_t n = recv(channel->fd, into, space ? room : sizeof small, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    const bool ok = n > 0 && (space ? channel->reader.Commit(static_cast<std::size_t>(n))
                                    : channel->reader.Feed(small, static_cast<std::size_t>(n)));
    if (!ok) {  // the page's process is gone, or sent what no page of ours sends
      channel->readWatch = 0;
      server->DropChannel(channel.get());
      return G_SOURCE_REMOVE;
    }
    server->Serve(channel, &calls);
  }
  return channel->fd >= 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void BridgeChannelServer::Serve(const std::shared_ptr<Channel>& channel, int* served) {
  while (channel->fd >= 0) {
    auto frame = channel->reader.Next();
    if (!frame) return;
    if (frame->Body.size() >= kLargeCall) ReturnFreedPagesWhenIdle();
    auto call = frame->Kind == TChannelFrameKind::Call ? TakeChannelCall(std::move(frame->Body))
                                                       : std::nullopt;
    if (!call) {
      channel->readWatch = 0;  // removed by returning from OnReadable
      return DropChannel(channel.get());
    }
    ++*served;
    std::vector<std::string> posted;
    if (!shutDown_) posted = handler_(*call);
    if (channel->fd < 0) return;  // the handler closed the view
    // Every call is answered, if only with no messages: the page does not wait for a
    // reply that will not come.
    channel->out.push_back(FormatChannelReplies({call->Sequence, call->Frame, std::move(posted)}));
    Flush(channel);
  }
}

void BridgeChannelServer::Flush(const std::shared_ptr<Channel>& channel) {
  while (!channel->out.empty()) {
    const std::string& first = channel->out.front();
    const ssize_t n = send(channel->fd, first.data() + channel->outDone,
                           first.size() - channel->outDone, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {  // the page's process is gone; its read watch drops the channel
      channel->out.clear();
      channel->outDone = 0;
      return;
    }
    channel->outDone += static_cast<std::size_t>(n);
    if (channel->outDone == first.size()) {
      channel->out.pop_front();
      channel->outDone = 0;
    }
  }
  if (!channel->out.empty() && !channel->writeWatch) {
    channel->writeWatch = g_unix_fd_add_full(
        G_PRIORITY_DEFAULT, channel->fd, static_cast<GIOCondition>(G_IO_OUT | G_IO_ERR | G_IO_HUP),
        &BridgeChannelServer::OnWritable, new std::shared_ptr<Channel>(channel),
        [](gpointer data) { delete static_cast<std::shared_ptr<Channel>*>(data); });
  }
}

gboolean BridgeChannelServer::OnWritable(gint, GIOCondition, gpointer data) {
  const std::shared_ptr<Channel> channel = *static_cast<std::shared_ptr<Channel>*>(data);
  const std::shared_ptr<BridgeChannelServer> server = channel->server.lock();
  if (!server || channel->fd < 0) return G_SOURCE_REMOVE;
  channel->writeWatch = 0;  // Flush adds another if the socket is full again
  server->Flush(channel);
  return G_SOURCE_REMOVE;
}

}  // namespace kru::engine

#include "platform/engine/webkitgtk/bridge_channel_client.h"

#include <gio/gunixfdlist.h>
#include <glib-unix.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "shared/bridge/channel_frames.h"

namespace kru::engine {
namespace {

constexpr int kChannelSocketRoom = 4 << 20;

constexpr const char* kChannelKey = "kru-bridge-channel";
// How long a call waits for its replies before it leaves them to the main loop. Handlers
// answer in microseconds; one that opens a dialog or works longer answers later, and the
// page is not held up for it.
constexpr int kWaitMs = 20;

struct ClientChannel {
  WebKitWebPage* page = nullptr;  // not held: the channel belongs to the page
  BridgeChannelDelivery deliver = nullptr;
  int fd = -1;
  guint watch = 0;
  guint delivery = 0;
  bool broken = false;
  std::uint64_t nextSequence = 1;
  std::uint64_t unanswered = 0;  // calls sent whose replies have not come yet
  TChannelFrameReader reader;
  std::vector<TChannelReplies> late;  // replies of calls that no longer wait
};

void CloseChannel(gpointer data) {
  auto* channel = static_cast<ClientChannel*>(data);
  if (channel->watch) g_source_remove(channel->watch);
  if (channel->delivery) g_source_remove(channel->delivery);
  close(channel->fd);
  delete channel;
}

void Break(ClientChannel* channel) {
  channel->broken = true;
  if (channel->watch) g_source_remove(channel->watch);
  channel->watch = 0;
}

// Reads what the socket holds; false when it is closed or the view sent nonsense.
bool ReadAvailable(ClientChannel* channel) {
  char small[64 * 1024];
  for (;;) {
    std::size_t room = 0;
    char* space = channel->reader.Space(&room);
    char* into = space ? space : small;
    const std::size_t size = space ? room : sizeof small;
    const ssize_t n = recv(channel->fd, into, size, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) return false;
    const bool ok = space ? channel->reader.Commit(static_cast<std::size_t>(n))
                          : channel->reader.Feed(small, static_cast<std::size_t>(n));
    if (!ok) return false;
  }
}

gboolean DeliverLate(gpointer data) {
  auto* channel = static_cast<ClientChannel*>(data);
  channel->delivery = 0;
  // Delivery runs page scripts, which may send calls that add to the list.
  std::vector<TChannelReplies> late = std::exchange(channel->late, {});
  // Replies for one frame in a row go together: its document is checked once for them.
  std::vector<std::string> run;
  for (std::size_t i = 0; i < late.size(); ++i) {
    for (std::string& json : late[i].Messages) run.push_back(std::move(json));
    if (i + 1 < late.size() && late[i + 1].Frame == late[i].Frame) continue;
    if (!run.empty()) channel->deliver(channel->page, late[i].Frame, run);
    run.clear();
  }
  return G_SOURCE_REMOVE;
}

// Takes the complete frames: the replies of `waiting` (0: none) into *answer, the others
// for delivery from the main loop.
bool TakeFrames(ClientChannel* channel, std::uint64_t waiting,
                std::optional<TChannelReplies>* answer) {
  while (auto frame = channel->reader.Next()) {
    if (frame->Kind != TChannelFrameKind::Replies) return false;
    auto replies = ParseChannelReplies(frame->Body);
    if (!replies) return false;
    if (channel->unanswered > 0) --channel->unanswered;
    if (waiting != 0 && replies->Sequence == waiting) {
      *answer = std::move(replies);
    } else {
      channel->late.push_back(std::move(*replies));
    }
  }
  if (!channel->late.empty() && !channel->delivery)
    channel->delivery = g_idle_add_full(G_PRIORITY_DEFAULT, DeliverLate, channel, nullptr);
  return true;
}

gboolean OnReadable(gint, GIOCondition, gpointer data) {
  auto* channel = static_cast<ClientChannel*>(data);
  std::optional<TChannelReplies> none;
  if (!ReadAvailable(channel) || !TakeFrames(channel, 0, &none)) {
    channel->watch = 0;
    channel->broken = true;
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

bool WaitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = poll(&p, 1, timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

// The number of bytes written: all of them unless the view went away or is stuck.
std::size_t WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        send(fd, bytes.data() + done, bytes.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The view reads on its main loop; a second without progress means it is stuck.
      if (!WaitFor(fd, POLLOUT, 1000)) return done;
    } else {
      return done;
    }
  }
  return done;
}

std::string ArrayText(const std::vector<std::string>& messages) {
  std::size_t size = 2;
  for (const auto& m : messages) size += m.size() + 1;
  std::string out;
  out.reserve(size);
  out += '[';
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (i) out += ',';
    out += messages[i];
  }
  out += ']';
  return out;
}

}  // namespace

void OpenBridgeChannel(WebKitWebPage* page, BridgeChannelDelivery deliver) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0) return;
  // A large call or reply crosses in fewer turns of the two main loops with more room in the
  // socket (the system caps it; memory is taken only for bytes waiting in it).
  for (const int end : pair) {
    const int room = kChannelSocketRoom;
    setsockopt(end, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
  }
  GUnixFDList* fds = g_unix_fd_list_new_from_array(&pair[1], 1);  // takes pair[1]
  webkit_web_page_send_message_to_view(
      page, webkit_user_message_new_with_fd_list(kMsgBridgeChannelToView, nullptr, fds), nullptr,
      nullptr, nullptr);
  g_object_unref(fds);
  auto* channel = new ClientChannel;
  channel->page = page;
  channel->deliver = deliver;
  channel->fd = pair[0];
  channel->watch = g_unix_fd_add(pair[0], static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                 OnReadable, channel);
  g_object_set_data_full(G_OBJECT(page), kChannelKey, channel, CloseChannel);
}

ChannelOutcome CallThroughChannel(WebKitWebPage* page, guint64 frame, bool speaksForUri,
                                  const char* uri, std::string json,
                                  const std::vector<std::string_view>& parts,
                                  std::string* replies) {
  auto* channel = static_cast<ClientChannel*>(g_object_get_data(G_OBJECT(page), kChannelKey));
  if (!channel || channel->broken) return ChannelOutcome::Unavailable;
  const std::uint64_t sequence = channel->nextSequence++;
  // While an earlier call is still with the view (its handler shows a dialog, say), this one
  // will not be answered sooner: it does not wait.
  const bool wait = channel->unanswered == 0;
  ++channel->unanswered;
  TChannelCall call;
  call.Sequence = sequence;
  call.Frame = frame;
  call.SpeaksForUri = speaksForUri;
  call.Uri = uri ? uri : "";
  call.Json = std::move(json);
  const std::string head = FormatChannelCallHead(call, parts);
  std::vector<std::string> prefixes;
  std::vector<std::string_view> pieces{head};
  for (const auto& part : parts) {
    prefixes.push_back(ChannelPartPrefix(part.size()));
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    pieces.push_back(prefixes[i]);
    pieces.push_back(parts[i]);
  }
  std::size_t total = 0, written = 0;
  for (const auto piece : pieces) {
    total += piece.size();
    const std::size_t n = WriteAll(channel->fd, piece);
    written += n;
    if (n < piece.size()) break;
  }
  if (written < total) {
    // The channel is not used again. A call that went in part is not sent a second time.
    Break(channel);
    return written == 0 ? ChannelOutcome::Unavailable : ChannelOutcome::Pending;
  }
  if (!wait) return ChannelOutcome::Pending;
  std::optional<TChannelReplies> answer;
  const gint64 deadline = g_get_monotonic_time() + kWaitMs * 1000;
  while (!answer) {
    const gint64 left = (deadline - g_get_monotonic_time()) / 1000;
    if (left <= 0 || !WaitFor(channel->fd, POLLIN, static_cast<int>(left))) break;
    if (!ReadAvailable(channel) || !TakeFrames(channel, sequence, &answer)) {
      Break(channel);
      break;
    }
  }
  if (!answer) return ChannelOutcome::Pending;
  *replies = ArrayText(answer->Messages);
  return ChannelOutcome::Answered;
}

}  // namespace kru::engine

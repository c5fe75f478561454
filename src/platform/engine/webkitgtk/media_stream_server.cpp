#include "platform/engine/webkitgtk/media_stream_server.h"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/engine/webkitgtk/content_input_stream.h"
#include "platform/engine/webkitgtk/media_stream_protocol.h"

namespace kru::engine {
namespace {

// A page holds a channel per web process it has lived in; a few are plenty.
constexpr std::size_t kChannelLimit = 8;
// Bodies sent at once for one view; a paused video holds one.
constexpr unsigned kSendingLimit = 16;
constexpr gsize kPiece = 64 * 1024;

// One body on its way: the head line, then the content piece by piece, each
// read on a GIO worker thread and written when the socket takes it.
struct Sending {
  GInputStream* content;
  GSocketConnection* connection;
  GOutputStream* out;  // the connection's
  GCancellable* cancellable;
  std::shared_ptr<unsigned> count;
  std::string head;
  std::array<std::uint8_t, kPiece> piece;
};

void Finish(Sending* s) {
  g_input_stream_close(s->content, nullptr, nullptr);
  g_io_stream_close(G_IO_STREAM(s->connection), nullptr, nullptr);
  g_object_unref(s->content);
  g_object_unref(s->connection);
  g_object_unref(s->cancellable);
  --*s->count;
  delete s;
}

void ReadPiece(Sending* s);

void OnPieceWritten(GObject* out, GAsyncResult* result, gpointer data) {
  auto* s = static_cast<Sending*>(data);
  // A failed write is the reader going away (a seek, the page closed).
  if (!g_output_stream_write_all_finish(G_OUTPUT_STREAM(out), result, nullptr, nullptr))
    return Finish(s);
  ReadPiece(s);
}

void OnPieceRead(GObject* in, GAsyncResult* result, gpointer data) {
  auto* s = static_cast<Sending*>(data);
  // The end, or a failure: either way the socket closes; the reader knows the
  // size and takes a short body for a failed one.
  const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(in), result, nullptr);
  if (n <= 0) return Finish(s);
  g_output_stream_write_all_async(s->out, s->piece.data(), static_cast<gsize>(n),
                                  G_PRIORITY_DEFAULT, s->cancellable, OnPieceWritten, s);
}

void ReadPiece(Sending* s) {
  g_input_stream_read_async(s->content, s->piece.data(), s->piece.size(), G_PRIORITY_DEFAULT,
                            s->cancellable, OnPieceRead, s);
}

GSocketConnection* ConnectionOf(int fd) {
  GSocket* socket = g_socket_new_from_fd(fd, nullptr);  // owns fd from here on
  if (!socket) {
    close(fd);
    return nullptr;
  }
  GSocketConnection* connection = g_socket_connection_factory_create_connection(socket);
  g_object_unref(socket);
  return connection;
}

// A head without a body: refusals and answers other than 200 and 206.
void SendHeadOnly(int fd, const MediaHead& head) {
  const std::string line = FormatMediaHead(head);
  // The reader is waiting for it and a fresh socket takes a line: never blocks.
  (void)!send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  close(fd);
}

}  // namespace

void AllowAppMediaInWebProcesses() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The variable adds to the engine's own list (http, https, file, data, ...).
    constexpr const char* kVariable = "WEBKIT_GST_ALLOWED_URI_PROTOCOLS";
    const char* current = g_getenv(kVariable);
    std::string list = current ? current : "";
    gchar** items = g_strsplit(list.c_str(), ",", -1);
    const bool listed = g_strv_contains(items, kAppScheme);
    g_strfreev(items);
    if (!listed) {
      if (!list.empty()) list += ",";
      list += kAppScheme;
      g_setenv(kVariable, list.c_str(), TRUE);
    }
    // The player pauses a muted video whenever the page reports it out of view
    // and is to resume it when it is back. Its view flickers out and in while
    // the first frame gives the element its size, and the resume is lost when
    // it comes before the pause has settled: the video then never advances
    // although the page has asked it to play. A muted video plays on here as
    // in other browsers; a value set outside is kept.
    g_setenv("WEBKIT_GST_ALLOW_PLAYBACK_OF_INVISIBLE_VIDEOS", "1", FALSE);
  });
}

struct MediaStreamServer::Channel {
  std::weak_ptr<MediaStreamServer> server;
  int fd;
  guint watch = 0;
};

MediaStreamServer::MediaStreamServer(Answer answer)
    : answer_(std::move(answer)),
      cancellable_(g_cancellable_new()),
      sending_(std::make_shared<unsigned>(0)) {}

MediaStreamServer::~MediaStreamServer() {
  Shutdown();
  g_object_unref(cancellable_);
}

void MediaStreamServer::Shutdown() {
  while (!channels_.empty()) DropChannel(channels_.back().get());
  g_cancellable_cancel(cancellable_);
}

bool MediaStreamServer::TakeChannel(WebKitUserMessage* message) {
  if (g_strcmp0(webkit_user_message_get_name(message), kMsgMediaChannel) != 0) return false;
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  if (!fds || g_unix_fd_list_get_length(fds) != 1 || g_cancellable_is_cancelled(cancellable_))
    return true;
  const int fd = g_unix_fd_list_get(fds, 0, nullptr);  // a duplicate of the message's
  if (fd < 0) return true;
  int type = 0;
  socklen_t typeSize = sizeof type;
  if (channels_.size() >= kChannelLimit ||
      getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeSize) != 0 || type != SOCK_SEQPACKET) {
    close(fd);
    return true;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  auto channel = std::make_shared<Channel>(Channel{weak_from_this(), fd});
  channel->watch = g_unix_fd_add_full(
      G_PRIORITY_DEFAULT, fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
      &MediaStreamServer::OnChannelReady, new std::shared_ptr<Channel>(channel),
      [](gpointer data) { delete static_cast<std::shared_ptr<Channel>*>(data); });
  channels_.push_back(std::move(channel));
  return true;
}

void MediaStreamServer::DropChannel(Channel* channel) {
  if (channel->watch) g_source_remove(channel->watch);
  if (channel->fd >= 0) close(channel->fd);
  channel->watch = 0;
  channel->fd = -1;
  std::erase_if(channels_, [&](const auto& c) { return c.get() == channel; });
}

gboolean MediaStreamServer::OnChannelReady(gint, GIOCondition, gpointer data) {
  // Both stay alive while a request is answered, even if that closes the view.
  const std::shared_ptr<Channel> channel = *static_cast<std::shared_ptr<Channel>*>(data);
  const std::shared_ptr<MediaStreamServer> server = channel->server.lock();
  if (!server) return G_SOURCE_REMOVE;
  std::string packet(kMediaRequestLimit + 1, '\0');
  while (channel->fd >= 0) {
    iovec io{packet.data(), packet.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(channel->fd, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
    if (n <= 0) {  // the page's process is gone
      channel->watch = 0;
      server->DropChannel(channel.get());
      return G_SOURCE_REMOVE;
    }
    std::vector<int> fds;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
      const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (std::size_t i = 0; i < count; ++i) {
        int received;
        std::memcpy(&received, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
        fds.push_back(received);
      }
    }
    if (fds.size() == 1 && !(msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC))) {
      server->Serve(packet.substr(0, static_cast<std::size_t>(n)), fds[0]);
    } else {
      for (int f : fds) close(f);
    }
  }
  return G_SOURCE_REMOVE;
}

void MediaStreamServer::Serve(const std::string& packet, int replyFd) {
  if (g_cancellable_is_cancelled(cancellable_)) return SendHeadOnly(replyFd, {503, 0, -1});
  const auto request = ParseMediaRequest(packet);
  if (!request || !IsAppUri(request->uri)) return SendHeadOnly(replyFd, {400, 0, -1});
  if (*sending_ >= kSendingLimit) return SendHeadOnly(replyFd, {503, 0, -1});
  auto headers = MakeCom<HttpHeaders>();
  if (request->offset > 0)
    headers->SetHeader("Range", "bytes=" + std::to_string(request->offset) + "-");
  ComPtr<WebResourceResponse> response = answer_(request->uri, headers);
  if (g_cancellable_is_cancelled(cancellable_)) response = nullptr;  // the view closed meanwhile
  if (!response) return SendHeadOnly(replyFd, {404, 0, -1});
  std::string contentRange;
  if (Failed(response->headers().GetHeader("Content-Range", &contentRange))) contentRange.clear();
  gint64 length = -1;
  GInputStream* content = ResponseBodyStream(response->content(), nullptr, &length);
  const MediaHead head = MediaHeadFor(response->status(), contentRange, length);
  if (head.status != 200 && head.status != 206) {
    g_object_unref(content);
    return SendHeadOnly(replyFd, head);
  }
  GSocketConnection* connection = ConnectionOf(replyFd);
  if (!connection) {
    g_object_unref(content);
    return;
  }
  ++*sending_;
  auto* s = new Sending{content,
                        connection,
                        g_io_stream_get_output_stream(G_IO_STREAM(connection)),
                        G_CANCELLABLE(g_object_ref(cancellable_)),
                        sending_,
                        FormatMediaHead(head),
                        {}};
  g_output_stream_write_all_async(s->out, s->head.data(), s->head.size(), G_PRIORITY_DEFAULT,
                                  s->cancellable, OnPieceWritten, s);
}

}  // namespace kru::engine

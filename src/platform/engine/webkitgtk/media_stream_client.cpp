/*
 * Keeps one process-wide list of page channels behind a single mutex, shared by the main thread
 * and GStreamer's threads. OpenMediaChannel makes a SOCK_SEQPACKET pair, sends one end to the view
 * and records the other under the page's id, and ForgetPage removes that entry when the page
 * object is destroyed. NoteTopDocument marks whether a page shows an application document and
 * stamps it with a rising counter. RequestAppMedia picks the most recently stamped application
 * page and sends it a request that carries the write end of a new stream socket, then returns that
 * socket's read end.
 */
#include "platform/engine/webkitgtk/media_stream_client.h"

#include <gio/gunixfdlist.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/engine/webkitgtk/media_stream_protocol.h"

namespace kru::engine {
namespace {

constexpr const char* kChannelKey = "kru-media-channel";

struct PageChannel {
  guint64 page;
  int fd;
  bool application = false;
  // Larger values were stamped later. Zero means never stamped.
  std::uint64_t shownAt = 0;  // when its top document last became the application's
};

// Read by GStreamer's threads, changed on the main thread.
std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}
std::vector<PageChannel>& Channels() {
  static std::vector<PageChannel> channels;
  return channels;
}

void ForgetPage(gpointer data) {
  const auto page = static_cast<guint64>(GPOINTER_TO_SIZE(data));
  std::lock_guard guard(Lock());
  std::erase_if(Channels(), [&](const PageChannel& c) {
    if (c.page != page) return false;
    // Closes each entry that matches the page's id.
    close(c.fd);
    return true;
  });
}

bool SendRequest(int channel, const std::string& packet, int fd) {
  iovec io{const_cast<char*>(packet.data()), packet.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
  for (;;) {
    // MSG_DONTWAIT makes a full channel fail the request instead of blocking. A partial send also
    // counts as a failure.
    const ssize_t n = sendmsg(channel, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    return n == static_cast<ssize_t>(packet.size());
  }
}

}  // namespace

void OpenMediaChannel(WebKitWebPage* page) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return;
  GUnixFDList* fds = g_unix_fd_list_new_from_array(&pair[1], 1);  // takes pair[1]
  webkit_web_page_send_message_to_view(
      page, webkit_user_message_new_with_fd_list(kMsgMediaChannel, nullptr, fds), nullptr, nullptr,
      nullptr);
  g_object_unref(fds);
  const guint64 id = webkit_web_page_get_id(page);
  {
    std::lock_guard guard(Lock());
    Channels().push_back(PageChannel{id, pair[0]});
  }
  // ForgetPage runs when the page object is finalized, with the id carried as a pointer value.
  g_object_set_data_full(G_OBJECT(page), kChannelKey, GSIZE_TO_POINTER(static_cast<gsize>(id)),
                         ForgetPage);
}

void NoteTopDocument(WebKitWebPage* page, bool applicationDocument) {
  static std::uint64_t counter = 0;
  const guint64 id = webkit_web_page_get_id(page);
  std::lock_guard guard(Lock());
  for (PageChannel& c : Channels()) {
    if (c.page != id) continue;
    c.application = applicationDocument;
    // The counter is only changed under the lock.
    if (applicationDocument) c.shownAt = ++counter;
  }
}

int RequestAppMedia(const std::string& uri, std::uint64_t offset) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
  bool sent = false;
  {
    std::lock_guard guard(Lock());
    // Of several application pages in this process, the one shown last.
    const PageChannel* best = nullptr;
    for (const PageChannel& c : Channels())
      if (c.application && (!best || c.shownAt > best->shownAt)) best = &c;
    if (best) sent = SendRequest(best->fd, FormatMediaRequest({offset, uri}), pair[1]);
  }
  // The view holds its own copy of the write end once it has been sent, so this copy is closed.
  // The reader then sees end of stream when the view closes its copy.
  close(pair[1]);
  if (!sent) {
    close(pair[0]);
    return -1;
  }
  return pair[0];
}

}  // namespace kru::engine

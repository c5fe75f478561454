#include "platform/engine/webkitgtk/media_source_element.h"

#include <gst/base/gstbasesrc.h>
#include <gst/gst.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/webkitgtk/media_stream_client.h"
#include "platform/engine/webkitgtk/media_stream_protocol.h"

GST_DEBUG_CATEGORY_STATIC(kru_media_debug);
#define GST_CAT_DEFAULT kru_media_debug

namespace kru::engine {
namespace {

constexpr const char* kScheme = "kru-app";
constexpr const char* kPrefix = "kru-app://app/";
// A forward jump this short is read through rather than asked for anew.
constexpr std::uint64_t kReadThrough = 256 * 1024;
// Demuxers read an element's header and then the element from the same offset:
// the bytes last read are kept for such steps back.
constexpr std::size_t kKeptBack = 1024 * 1024;
// The view answers at once; a view that does not is gone or stuck.
constexpr int kHeadPatienceMs = 30000;

enum class Wait { Ready, Cancelled, TimedOut, Failed };

// Waits until fd can be read or the cancellable fires.
Wait AwaitReadable(int fd, GCancellable* cancellable, int timeoutMs) {
  GPollFD cancel{};
  const bool canCancel = g_cancellable_make_pollfd(cancellable, &cancel);
  pollfd fds[2] = {{fd, POLLIN, 0}, {canCancel ? cancel.fd : -1, POLLIN, 0}};
  int n;
  // Each retry after EINTR starts the full timeout again.
  do n = poll(fds, 2, timeoutMs);
  while (n < 0 && errno == EINTR);
  if (canCancel) g_cancellable_release_fd(cancellable);
  if (g_cancellable_is_cancelled(cancellable)) return Wait::Cancelled;
  if (n == 0) return Wait::TimedOut;
  return n < 0 ? Wait::Failed : Wait::Ready;
}

// Per-element state. kept holds exactly the bytes from keptFrom() up to position, and size is -1
// while no head has given a total.
struct Source {
  std::mutex lock;  // uri: set by the application thread, read by the streaming one
  std::string uri;
  GCancellable* cancellable = g_cancellable_new();
  int fd = -1;
  std::uint64_t position = 0;  // offset of the next byte fd gives
  std::int64_t size = -1;
  std::vector<std::uint8_t> kept;  // the bytes just before `position`

  ~Source() {
    if (fd >= 0) close(fd);
    g_object_unref(cancellable);
  }
  // For example, position 5000 with 1000 kept bytes gives 4000.
  std::uint64_t keptFrom() const { return position - kept.size(); }
  void Drop() {
    if (fd >= 0) close(fd);
    fd = -1;
    kept.clear();
  }
  // Reads up to `count` bytes; 0 at the end, -1 on failure or when cancelled.
  gssize Read(void* buffer, std::size_t count, int timeoutMs = -1) {
    for (;;) {
      if (AwaitReadable(fd, cancellable, timeoutMs) != Wait::Ready) return -1;
      const ssize_t n = read(fd, buffer, count);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      return n;
    }
  }
  // Reads `count` bytes of the body (fewer if it ends first) and keeps them;
  // the count read, -1 on failure.
  gssize Pull(std::uint8_t* buffer, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
      const gssize n = Read(buffer + got, count - got);
      if (n < 0) return -1;
      // The peer closed the socket, so got may stay below count.
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    kept.insert(kept.end(), buffer, buffer + got);
    // kept grows to 2 MiB and is then cut back to its last 1 MiB, so each erase is paid for by a
    // megabyte of reads. The cut raises keptFrom().
    if (kept.size() > 2 * kKeptBack)
      kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(kKeptBack));
    position += got;
    return static_cast<gssize>(got);
  }
  // Skips count bytes by pulling them through a scratch buffer, so they still land in kept.
  // Returns false on failure or when the body ends first.
  bool Advance(std::uint64_t count) {
    std::uint8_t scrap[16384];
    while (count > 0) {
      const gssize n = Pull(scrap, std::min<std::uint64_t>(count, sizeof scrap));
      if (n <= 0) return false;
      count -= static_cast<std::uint64_t>(n);
    }
    return true;
  }
};

struct KruMediaSrc {
  GstBaseSrc parent;
  Source* source;
};

struct KruMediaSrcClass {
  GstBaseSrcClass parent;
};

void InitUriHandler(gpointer iface, gpointer);

GType kru_media_src_get_type();
G_DEFINE_TYPE_WITH_CODE(KruMediaSrc, kru_media_src, GST_TYPE_BASE_SRC,
                        G_IMPLEMENT_INTERFACE(GST_TYPE_URI_HANDLER, InitUriHandler))

Source& SourceOf(gpointer element) {
  // Also called with the GstURIHandler pointer, which is the same object. The cast holds because
  // GstBaseSrc is the first member of KruMediaSrc.
  return *reinterpret_cast<KruMediaSrc*>(element)->source;
}

enum class Opened { Ok, End, Failed };

// Asks the view for the body from `offset` on and reads its head; on Ok the
// next byte of fd is the one at `offset`.
Opened Open(GstBaseSrc* element, Source& s, std::uint64_t offset) {
  // The old socket is closed and its kept bytes cleared, so bytes from the previous range can
  // never serve the new one.
  s.Drop();
  std::string uri;
  {
    // SetUri may change the URI from the application thread, so it is copied under the lock.
    std::lock_guard guard(s.lock);
    uri = s.uri;
  }
  GST_DEBUG_OBJECT(element, "asking for %s from %" G_GUINT64_FORMAT, uri.c_str(), offset);
  s.fd = RequestAppMedia(uri, offset);
  if (s.fd < 0) {
    GST_ELEMENT_ERROR(element, RESOURCE, OPEN_READ,
                      ("No application page may play %s", uri.c_str()), (nullptr));
    return Opened::Failed;
  }
  std::string line;
  char c = 0;
  // The head is read one byte at a time so that no body byte past the newline is consumed. It may
  // be at most 64 characters long, and each byte waits up to kHeadPatienceMs.
  while (line.size() < 64) {
    const gssize n = s.Read(&c, 1, kHeadPatienceMs);
    if (n <= 0 || c == '\n') break;
    line += c;
  }
  // A line cut off at 64 characters, or ended by end of stream or a failure, has no newline and
  // counts as unanswered.
  const auto head = c == '\n' ? ParseMediaHead(line) : std::nullopt;
  if (!head) {
    s.Drop();
    // A cancel comes from a flush or a stop, so no error is posted.
    if (g_cancellable_is_cancelled(s.cancellable)) return Opened::Failed;
    GST_ELEMENT_ERROR(element, RESOURCE, READ, ("%s was not answered", uri.c_str()), (nullptr));
    return Opened::Failed;
  }
  GST_DEBUG_OBJECT(element, "answered %d from %" G_GUINT64_FORMAT " of %" G_GINT64_FORMAT,
                   head->status, head->first, head->total);
  // 416 means the offset lies past the end, which the caller treats as end of stream.
  if (head->status == 416) {
    s.Drop();
    return Opened::End;
  }
  // A body that starts after the wanted byte cannot be read back to it.
  if ((head->status != 200 && head->status != 206) || head->first > offset) {
    s.Drop();
    if (head->status == 404) {
      GST_ELEMENT_ERROR(element, RESOURCE, NOT_FOUND, ("%s was not found", uri.c_str()), (nullptr));
    } else {
      GST_ELEMENT_ERROR(element, RESOURCE, READ,
                        ("%s was answered with %d", uri.c_str(), head->status), (nullptr));
    }
    return Opened::Failed;
  }
  // A total of -1 leaves any size already known in place.
  if (head->total >= 0) s.size = head->total;
  // A handler that ignores the range sends it all: read up to the offset.
  s.position = head->first;
  if (!s.Advance(offset - head->first)) {
    s.Drop();
    return Opened::Failed;
  }
  return Opened::Ok;
}

gboolean Start(GstBaseSrc* element) {
  Source& s = SourceOf(element);
  // The size is reset so that only this start's answer sets it. An End answer (416) still counts
  // as a successful start.
  s.size = -1;
  return Open(element, s, 0) != Opened::Failed;
}

gboolean Stop(GstBaseSrc* element) {
  SourceOf(element).Drop();
  return TRUE;
}

gboolean GetSize(GstBaseSrc* element, guint64* size) {
  const Source& s = SourceOf(element);
  if (s.size < 0) return FALSE;
  *size = static_cast<guint64>(s.size);
  return TRUE;
}

gboolean IsSeekable(GstBaseSrc* element) {
  return SourceOf(element).size >= 0;
}

gboolean Unlock(GstBaseSrc* element) {
  // Wakes any poll in Read or Open on the streaming thread.
  g_cancellable_cancel(SourceOf(element).cancellable);
  return TRUE;
}

gboolean UnlockStop(GstBaseSrc* element) {
  g_cancellable_reset(SourceOf(element).cancellable);
  return TRUE;
}

GstFlowReturn Create(GstBaseSrc* element, guint64 offset, guint length, GstBuffer** out) {
  Source& s = SourceOf(element);
  // An offset at or past the known size ends the stream without asking.
  if (s.size >= 0 && offset >= static_cast<guint64>(s.size)) return GST_FLOW_EOS;
  // A cancelled read becomes FLUSHING rather than an error.
  auto failed = [&]() {
    s.Drop();
    if (g_cancellable_is_cancelled(s.cancellable)) return GST_FLOW_FLUSHING;
    GST_ELEMENT_ERROR(element, RESOURCE, READ, ("The media could not be read"), (nullptr));
    return GST_FLOW_ERROR;
  };
  // With keptFrom 4000 and position 5000: offset 4500 is served from kept, offset 5000 + 256 KiB
  // is reached by reading through, and any offset before 4000 or further ahead reopens.
  const bool near = s.fd >= 0 && offset >= s.keptFrom() && offset <= s.position + kReadThrough;
  if (!near) {
    const Opened opened = Open(element, s, offset);
    if (opened == Opened::End) return GST_FLOW_EOS;
    if (opened == Opened::Failed)
      return g_cancellable_is_cancelled(s.cancellable) ? GST_FLOW_FLUSHING : GST_FLOW_ERROR;
  }
  // After this step, offset <= position.
  if (offset > s.position && !s.Advance(offset - s.position)) return failed();
  std::uint64_t want = length;
  // With size 1000, offset 900 and length 4096, want becomes 100.
  if (s.size >= 0)
    want = std::min<std::uint64_t>(want, static_cast<std::uint64_t>(s.size) - offset);
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, want, nullptr);
  GstMapInfo map;
  gst_buffer_map(buffer, &map, GST_MAP_WRITE);
  // What was read already, then the rest from the body.
  const std::size_t fromKept = std::min<std::uint64_t>(want, s.position - offset);
  std::copy_n(s.kept.end() - static_cast<std::ptrdiff_t>(s.position - offset), fromKept, map.data);
  const gssize pulled = s.Pull(map.data + fromKept, want - fromKept);
  gst_buffer_unmap(buffer, &map);
  const std::uint64_t got = fromKept + static_cast<std::uint64_t>(std::max<gssize>(pulled, 0));
  // Short of the size the head gave: the body failed on its way.
  if (pulled < 0 || (s.size >= 0 && got < want)) {
    gst_buffer_unref(buffer);
    return failed();
  }
  // Only possible with an unknown size: nothing was left to read.
  if (got == 0) {
    gst_buffer_unref(buffer);
    return GST_FLOW_EOS;
  }
  gst_buffer_set_size(buffer, static_cast<gssize>(got));
  GST_BUFFER_OFFSET(buffer) = offset;
  GST_BUFFER_OFFSET_END(buffer) = offset + got;
  *out = buffer;
  return GST_FLOW_OK;
}

void Finalize(GObject* object) {
  // The Source destructor closes the socket and releases the cancellable.
  delete reinterpret_cast<KruMediaSrc*>(object)->source;
  G_OBJECT_CLASS(kru_media_src_parent_class)->finalize(object);
}

void kru_media_src_class_init(KruMediaSrcClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = Finalize;
  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  static GstStaticPadTemplate pad =
      GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
  gst_element_class_add_static_pad_template(element, &pad);
  gst_element_class_set_static_metadata(element, "Application media source", "Source",
                                        "Reads media of the packed application", "Kestrune");
  GstBaseSrcClass* base = GST_BASE_SRC_CLASS(klass);
  base->start = Start;
  base->stop = Stop;
  base->get_size = GetSize;
  base->is_seekable = IsSeekable;
  base->unlock = Unlock;
  base->unlock_stop = UnlockStop;
  base->create = Create;
}

void kru_media_src_init(KruMediaSrc* self) {
  // Byte format makes Create's offsets byte offsets into the media.
  self->source = new Source;
  gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_BYTES);
}

GstURIType UriType(GType) {
  return GST_URI_SRC;
}

const gchar* const* Protocols(GType) {
  static const gchar* const protocols[] = {kScheme, nullptr};
  return protocols;
}

gchar* GetUri(GstURIHandler* handler) {
  Source& s = SourceOf(handler);
  std::lock_guard guard(s.lock);
  return s.uri.empty() ? nullptr : g_strdup(s.uri.c_str());
}

gboolean SetUri(GstURIHandler* handler, const gchar* uri, GError** error) {
  // Open reads the URI on the streaming thread, so it may only change in READY or below.
  if (GST_STATE(handler) > GST_STATE_READY) {
    g_set_error_literal(error, GST_URI_ERROR, GST_URI_ERROR_BAD_STATE,
                        "The address cannot change while the media is open");
    return FALSE;
  }
  if (!uri || g_ascii_strncasecmp(uri, kPrefix, std::strlen(kPrefix)) != 0) {
    g_set_error(error, GST_URI_ERROR, GST_URI_ERROR_BAD_URI, "Not application media: %s",
                uri ? uri : "(none)");
    return FALSE;
  }
  Source& s = SourceOf(handler);
  std::lock_guard guard(s.lock);
  s.uri = uri;
  return TRUE;
}

void InitUriHandler(gpointer iface, gpointer) {
  auto* handler = static_cast<GstURIHandlerInterface*>(iface);
  handler->get_type = UriType;
  handler->get_protocols = Protocols;
  handler->get_uri = GetUri;
  handler->set_uri = SetUri;
}

void Register() {
  GST_DEBUG_CATEGORY_INIT(kru_media_debug, "krumediasrc", 0, "application media source");
  // Registered as a static element with no plugin.
  gst_element_register(nullptr, "krumediasrc", GST_RANK_PRIMARY, kru_media_src_get_type());
}

GThread*& SetUpThread() {
  static GThread* thread = nullptr;
  return thread;
}

}  // namespace

void PrepareAppMediaSource() {
  // When GStreamer is already set up, the element is registered at once on this thread and no
  // worker thread is started, so AwaitAppMediaSource finds nothing to join.
  if (gst_is_initialized()) return Register();
  SetUpThread() = g_thread_new(
      "kru-media",
      [](gpointer) -> gpointer {
        // If set-up fails, the element is never registered.
        if (gst_init_check(nullptr, nullptr, nullptr)) Register();
        return nullptr;
      },
      nullptr);
}

void AwaitAppMediaSource() {
  // The handle is cleared as it is taken, so only the first call joins.
  if (GThread* thread = std::exchange(SetUpThread(), nullptr)) g_thread_join(thread);
}

}  // namespace kru::engine

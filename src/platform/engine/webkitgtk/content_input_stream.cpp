#include "platform/engine/webkitgtk/content_input_stream.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace kru::engine {
namespace {

// The engine passes each piece read on to the web process at once, with no
// flow control: a fast reader queues the whole body in this process's IPC
// queue, and every message to the page (bridge replies) waits behind it. So
// after each window a marker message goes to the page along the same channel,
// and reading waits while an earlier marker of that view is unanswered: at most
// about two windows in flight per view, however many bodies are read at once.
// The page does not know the marker and answers it as unhandled, which is all
// that is needed. The web process handles the pieces queued for it before a
// reply, and a call it sends meanwhile waits too: the window is small. 512 KiB rather than
// 128 KiB: five bodies at once came about 70 -> 90 MB/s, with bridge replies still answered
// within a few milliseconds (bench/stream).
constexpr gsize kFlowWindow = 512 * 1024;
constexpr auto kFlowPatience = std::chrono::seconds(10);

// The engine asks 8 KiB at a time and sends each piece to the web process as
// one message. A message over a page (4 KiB) goes through shared memory made
// and unmapped for it, whose unmapping interrupts every core: that, not the
// reading, bounded bodies (bench/stream). Smaller pieces go inline on the
// socket; twice as many messages cost far less.
constexpr gsize kPieceLimit = 3584;

struct FlowState {
  std::mutex lock;
  std::condition_variable answered;
  unsigned sent = 0, acknowledged = 0;
};

// One state per view, shared by the bodies read for it.
std::shared_ptr<FlowState> FlowStateOf(WebKitWebView* view) {
  static std::mutex lock;
  static std::map<WebKitWebView*, std::weak_ptr<FlowState>> states;
  std::lock_guard guard(lock);
  std::erase_if(states, [](const auto& item) { return item.second.expired(); });
  auto& weak = states[view];
  auto state = weak.lock();
  if (!state) weak = state = std::make_shared<FlowState>();
  return state;
}

struct FlowMarker {
  WebKitWebView* view;
  std::shared_ptr<FlowState> state;
};

void OnMarkerAnswered(GObject* view, GAsyncResult* result, gpointer data) {
  auto* marker = static_cast<FlowMarker*>(data);
  GError* error = nullptr;
  if (WebKitUserMessage* reply =
          webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, &error))
    g_object_unref(reply);
  if (error) g_error_free(error);
  {
    std::lock_guard guard(marker->state->lock);
    ++marker->state->acknowledged;
  }
  marker->state->answered.notify_all();
  g_object_unref(marker->view);
  delete marker;
}

gboolean SendMarker(gpointer data) {
  auto* marker = static_cast<FlowMarker*>(data);
  webkit_web_view_send_message_to_page(marker->view, webkit_user_message_new("kru.flow", nullptr),
                                       nullptr, OnMarkerAnswered, marker);
  return G_SOURCE_REMOVE;
}

struct KruContentInputStream {
  GInputStream parent;
  ICoreWebView2Stream* content;
  std::mutex* lock;  // GIO allows one pending operation, but close may race a worker
  WebKitWebView* view;
  std::shared_ptr<FlowState>* flow;
  gsize sinceMarker;
  unsigned lastMarker;  // the number of this stream's last marker, 0 before the first
};

// After a full window, a marker goes to the page. From a worker it is sent on
// the main loop; on the main loop it goes at once.
void MarkWindow(KruContentInputStream* self) {
  if (!self->view || self->sinceMarker < kFlowWindow) return;
  self->sinceMarker = 0;
  FlowState& state = **self->flow;
  {
    std::lock_guard guard(state.lock);
    self->lastMarker = ++state.sent;
  }
  g_main_context_invoke(nullptr, SendMarker,
                        new FlowMarker{WEBKIT_WEB_VIEW(g_object_ref(self->view)), *self->flow});
}

// Reading may go on once the marker before this stream's last is answered.
bool KeptPace(KruContentInputStream* self) {
  if (!self->view || self->lastMarker == 0) return true;
  FlowState& state = **self->flow;
  std::lock_guard guard(state.lock);
  return state.acknowledged + 1 >= self->lastMarker;
}

// On the reading worker: wait until reading may go on.
void KeepPace(KruContentInputStream* self) {
  if (!self->view || self->lastMarker == 0) return;
  FlowState& state = **self->flow;
  std::unique_lock wait(state.lock);
  state.answered.wait_for(wait, kFlowPatience,
                          [&] { return state.acknowledged + 1 >= self->lastMarker; });
}

struct KruContentInputStreamClass {
  GInputStreamClass parent;
};

GType kru_content_input_stream_get_type();
G_DEFINE_TYPE(KruContentInputStream, kru_content_input_stream, G_TYPE_INPUT_STREAM)

gssize ReadFn(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable,
              GError** error) {
  auto* self = reinterpret_cast<KruContentInputStream*>(stream);
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  std::lock_guard guard(*self->lock);
  if (!self->content) return 0;
  KeepPace(self);
  std::size_t read = 0;
  if (Failed(self->content->Read(buffer, count, &read)) || read > count) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED,
                        "The content of the response could not be read");
    return -1;
  }
  self->sinceMarker += read;
  MarkWindow(self);
  KeepPace(self);
  return static_cast<gssize>(read);
}

gboolean CloseFn(GInputStream* stream, GCancellable*, GError**) {
  auto* self = reinterpret_cast<KruContentInputStream*>(stream);
  std::lock_guard guard(*self->lock);
  if (self->content) self->content->Release();
  self->content = nullptr;
  return TRUE;
}

void Finalize(GObject* object) {
  auto* self = reinterpret_cast<KruContentInputStream*>(object);
  if (self->content) self->content->Release();
  if (self->view) g_object_unref(self->view);
  delete self->flow;
  delete self->lock;
  G_OBJECT_CLASS(kru_content_input_stream_parent_class)->finalize(object);
}

struct PendingRead {
  void* buffer;
  gsize count;
};

void ReadOnWorker(GTask* task, gpointer stream, gpointer data, GCancellable* cancellable) {
  const auto* read = static_cast<PendingRead*>(data);
  GError* error = nullptr;
  const gssize n = ReadFn(G_INPUT_STREAM(stream), read->buffer, read->count, cancellable, &error);
  if (n < 0) return g_task_return_error(task, error);
  g_task_return_int(task, n);
}

// A piece the content has ready (read ahead on a thread of its own) is copied
// here on the interface thread: no worker hop for each small piece. Never
// waits: not while a worker closes the stream, nor for the page's pace.
bool ReadReadyPiece(KruContentInputStream* self, void* buffer, gsize count,
                    GCancellable* cancellable, gsize* read) {
  std::unique_lock guard(*self->lock, std::try_to_lock);
  if (!guard || !self->content || g_cancellable_is_cancelled(cancellable) || !KeptPace(self))
    return false;
  std::size_t n = 0;
  if (self->content->ReadReady(buffer, count, &n) != S_OK || n == 0 || n > count) return false;
  self->sinceMarker += n;
  MarkWindow(self);
  *read = n;
  return true;
}

// The engine asks for small pieces (8 KiB). What is not ready at once is read
// on a worker. Either way pieces are handed back at idle priority (a task
// returned in the iteration that made it completes in a later one), behind the
// engine's own messages (a page's bridge calls among them) and input: bodies in
// flight use the time those leave.
void ReadAsync(GInputStream* stream, void* buffer, gsize count, int, GCancellable* cancellable,
               GAsyncReadyCallback callback, gpointer data) {
  count = std::min(count, kPieceLimit);
  GTask* task = g_task_new(stream, cancellable, callback, data);
  g_task_set_source_tag(task, reinterpret_cast<gpointer>(&ReadAsync));
  g_task_set_priority(task, G_PRIORITY_DEFAULT_IDLE);
  gsize ready = 0;
  if (ReadReadyPiece(reinterpret_cast<KruContentInputStream*>(stream), buffer, count, cancellable,
                     &ready)) {
    g_task_return_int(task, static_cast<gssize>(ready));
    g_object_unref(task);
    return;
  }
  g_task_set_task_data(task, new PendingRead{buffer, count},
                       [](gpointer p) { delete static_cast<PendingRead*>(p); });
  g_task_run_in_thread(task, ReadOnWorker);
  g_object_unref(task);
}

gssize ReadFinish(GInputStream*, GAsyncResult* result, GError** error) {
  return g_task_propagate_int(G_TASK(result), error);
}

void kru_content_input_stream_class_init(KruContentInputStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = Finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = ReadFn;
  G_INPUT_STREAM_CLASS(klass)->read_async = ReadAsync;
  G_INPUT_STREAM_CLASS(klass)->read_finish = ReadFinish;
  G_INPUT_STREAM_CLASS(klass)->close_fn = CloseFn;
}

void kru_content_input_stream_init(KruContentInputStream* self) {
  self->content = nullptr;
  self->lock = new std::mutex;
  self->view = nullptr;
  self->flow = new std::shared_ptr<FlowState>();
  self->sinceMarker = 0;
  self->lastMarker = 0;
}

}  // namespace

GInputStream* NewContentInputStream(ICoreWebView2Stream* content, WebKitWebView* view) {
  auto* self = static_cast<KruContentInputStream*>(
      g_object_new(kru_content_input_stream_get_type(), nullptr));
  if (content) content->AddRef();
  self->content = content;
  self->view = view ? WEBKIT_WEB_VIEW(g_object_ref(view)) : nullptr;
  if (view) *self->flow = FlowStateOf(view);
  return G_INPUT_STREAM(self);
}

GInputStream* ResponseBodyStream(ICoreWebView2Stream* content, WebKitWebView* view,
                                 gint64* length) {
  auto* memory = dynamic_cast<MemoryStream*>(content);
  if (!content || memory) {
    auto* bytes =
        memory ? new std::vector<std::uint8_t>(memory->bytes()) : new std::vector<std::uint8_t>();
    GBytes* gbytes = g_bytes_new_with_free_func(
        bytes->data(), bytes->size(),
        [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, bytes);
    *length = static_cast<gint64>(g_bytes_get_size(gbytes));
    GInputStream* stream = g_memory_input_stream_new_from_bytes(gbytes);
    g_bytes_unref(gbytes);
    return stream;
  }
  std::uint64_t size = 0;
  *length = Succeeded(content->Stat(&size)) && size <= G_MAXINT64 ? static_cast<gint64>(size) : -1;
  return NewContentInputStream(content, view);
}

}  // namespace kru::engine

/*
 * Supplies response bodies to GIO from ICoreWebView2Stream content. ResponseBodyStream copies a
 * MemoryStream's bytes, or nothing for null content, into a memory input stream of known length,
 * and wraps any other stream in a GInputStream subclass whose reads pass through to the content's
 * Read. The wrapper holds one reference on the content from creation until close or finalize, and
 * a mutex shared by read and close keeps a read from using content that close has just released.
 */
#include "platform/engine/content_input_stream.h"

#include <mutex>
#include <vector>

namespace kru::engine {
namespace {

// GInputStream must be the first member so GObject casts between the two pointer types hold.
struct KruContentInputStream {
  GInputStream parent;
  ICoreWebView2Stream* content;
  std::mutex* lock;  // GIO allows one pending operation, but close may race a worker
};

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
  // After close, reads report end of stream instead of failing.
  if (!self->content) return 0;
  std::size_t read = 0;
  // A Read that claims more bytes than were asked for is treated as a failure.
  if (Failed(self->content->Read(buffer, count, &read)) || read > count) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED,
                        "The content of the response could not be read");
    return -1;
  }
  return static_cast<gssize>(read);
}

gboolean CloseFn(GInputStream* stream, GCancellable*, GError**) {
  auto* self = reinterpret_cast<KruContentInputStream*>(stream);
  std::lock_guard guard(*self->lock);
  if (self->content) self->content->Release();
  // Nulling the pointer keeps Finalize from releasing it a second time.
  self->content = nullptr;
  return TRUE;
}

void Finalize(GObject* object) {
  auto* self = reinterpret_cast<KruContentInputStream*>(object);
  if (self->content) self->content->Release();
  delete self->lock;
  G_OBJECT_CLASS(kru_content_input_stream_parent_class)->finalize(object);
}

void kru_content_input_stream_class_init(KruContentInputStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = Finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = ReadFn;
  G_INPUT_STREAM_CLASS(klass)->close_fn = CloseFn;
}

// GObject does not run C++ constructors on instance memory, so the mutex is created here and
// deleted in Finalize.
void kru_content_input_stream_init(KruContentInputStream* self) {
  self->content = nullptr;
  self->lock = new std::mutex;
}

}  // namespace

GInputStream* NewContentInputStream(ICoreWebView2Stream* content) {
  auto* self = static_cast<KruContentInputStream*>(
      g_object_new(kru_content_input_stream_get_type(), nullptr));
  if (content) content->AddRef();
  self->content = content;
  return G_INPUT_STREAM(self);
}

GInputStream* ResponseBodyStream(ICoreWebView2Stream* content, gint64* length) {
  auto* memory = dynamic_cast<MemoryStream*>(content);
  if (!content || memory) {
    auto* bytes =
        memory ? new std::vector<std::uint8_t>(memory->bytes()) : new std::vector<std::uint8_t>();
    // The vector is owned by the GBytes and deleted by the free function when the last reference
    // goes.
    GBytes* gbytes = g_bytes_new_with_free_func(
        bytes->data(), bytes->size(),
        [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, bytes);
    *length = static_cast<gint64>(g_bytes_get_size(gbytes));
    GInputStream* stream = g_memory_input_stream_new_from_bytes(gbytes);
    // The memory stream keeps its own reference to the bytes, so dropping this one leaves them
    // alive.
    g_bytes_unref(gbytes);
    return stream;
  }
  // The length is -1 when Stat fails or the size does not fit gint64.
  std::uint64_t size = 0;
  *length = Succeeded(content->Stat(&size)) && size <= G_MAXINT64 ? static_cast<gint64>(size) : -1;
  return NewContentInputStream(content);
}

}  // namespace kru::engine

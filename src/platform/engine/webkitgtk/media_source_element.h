// A GStreamer source for the application scheme, for the engine's media
// player in the web process: WebKit hands URIs other than http(s) and blob
// straight to GStreamer, which has no source of its own for kru-app://. The
// element asks the view for the bytes (media_stream_client.h), from the offset
// the pipeline wants: it knows the size and is seekable, so demuxers read it
// at random and a seek opens a new range.
#pragma once

namespace kru::engine {

// Makes GStreamer able to play application media in this process. Call it on
// the main thread when the web process starts; GStreamer is set up on a worker
// thread so that the start is not held up.
void PrepareAppMediaSource();

// Before the first document of this process can load media: waits for the
// set-up begun above. Cheap after the first call.
void AwaitAppMediaSource();

}  // namespace kru::engine

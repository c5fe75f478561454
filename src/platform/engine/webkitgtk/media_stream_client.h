// Web-process end of the media channels (media_stream_protocol.h): each page
// of this process gets a private channel to its view, and application media is
// asked for through a page whose top document is one of the application's.
// WebKit itself keeps other documents from loading application media (the
// scheme is local), and a page showing another site is never asked through.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <string>

namespace kru::engine {

// On the main thread, when the page is created: gives its view a channel.
void OpenMediaChannel(WebKitWebPage* page);

// On the main thread, when the page's top document changes.
void NoteTopDocument(WebKitWebPage* page, bool applicationDocument);

// Any thread: asks for the application media at `uri` (engine form) from
// `offset` on. Returns the socket to read the answer from, or -1 when no page
// of the application can ask.
int RequestAppMedia(const std::string& uri, std::uint64_t offset);

}  // namespace kru::engine

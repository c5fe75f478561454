#pragma once
// Answers the browser's requests for "file:///..." URLs: from the application
// folder inside the archive, from the folder of the executable, or from an
// absolute path on disk, in that order.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kru {

class TZipArchive;
class TZipEntryReader;

// Archive entries larger than this are read in pieces while they are sent;
// smaller ones are extracted whole, which is quicker for them.
inline constexpr std::uint64_t kStreamedEntrySize = 1024 * 1024;

struct TAppRequestSource {
  bool HandleRequests = false;
  const TZipArchive* ExeZip = nullptr;
  std::string AppDirName;  // folder of the application inside the archive
  std::string AppDirPath;  // folder of the executable, ending with "/"
  std::string IndexHtml;   // the start page, served for the root ("file:///")
  // A navigation to a missing path without extension gets the start page (App/HistoryFallback).
  bool HistoryFallback = false;
};

struct TAppResponse {
  int StatusCode = 200;
  std::string ReasonPhrase = "OK";
  std::string Headers;  // "Name: value" lines
  std::vector<std::uint8_t> Content;
  // Instead of Content, for large archive entries: BodyLength bytes from
  // BodyFirst on, read by the engine when it wants them (TArchiveBodyStream).
  std::unique_ptr<TZipEntryReader> Body;
  std::uint64_t BodyFirst = 0;
  std::uint64_t BodyLength = 0;

  TAppResponse();
  TAppResponse(TAppResponse&&) noexcept;
  TAppResponse& operator=(TAppResponse&&) noexcept;
  ~TAppResponse();
};

// Percent-escapes decoded as UTF-8 bytes; a "%" not followed by two hex
// digits stays as it is.
std::string DecodeUrlPath(std::string_view path);

// The relative path a "file:///" URL names: every "file:///" removed, the
// query cut off, escapes decoded. Empty for other URLs.
std::string AppRequestPath(std::string_view uri);

// The type a request is served with: text types carry "; charset=utf-8",
// binary ones (images, fonts, WebAssembly...) go without, because the engine
// refuses e.g. "application/wasm; charset=utf-8" for streamed compilation.
std::string ContentTypeHeaderValue(std::string_view mimeType);
std::string AppRequestMimeType(std::string_view path);

// The response for `uri`, or nothing when the request is not ours or matches
// no file (the engine then answers it itself). A file that exists but cannot
// be read, or an archive entry that cannot be extracted whole, gives 500; a
// streamed entry found damaged on the way fails its body instead.
// `range` is the request's "Range" header: one byte range is answered with 206
// and Content-Range, one outside the file with 416; every answer says
// "Accept-Ranges: bytes".
std::optional<TAppResponse> ResolveAppRequest(std::string_view uri, const TAppRequestSource& source,
                                              std::string_view range = {});

// True when the last segment of `path` has no extension: a route of an application that
// uses the History API, not a file.
bool IsHistoryRoute(std::string_view path);

// The plain page shown for a navigation to a page the application does not have: 404.
TAppResponse NotFoundPage(std::string_view path);

// The answer to the navigation of a document: as ResolveAppRequest, and where that has
// nothing, the start page for a route when HistoryFallback is on, else NotFoundPage.
// Requests that are not the application's stay unanswered.
std::optional<TAppResponse> ResolveAppNavigation(std::string_view uri,
                                                 const TAppRequestSource& source,
                                                 std::string_view range = {});

}  // namespace kru

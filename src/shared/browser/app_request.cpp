#include "shared/browser/app_request.h"

#include "platform/system/native_file.h"
#include "shared/archive/zip_archive.h"
#include "shared/browser/http_range.h"
#include "shared/strings/str_utils.h"
#include "shared/strings/text_utils.h"

namespace kru {
namespace {

constexpr std::string_view kFilePrefix = "file:///";

// Splits on '/' and looks for a segment that is exactly "..": "a/../b" is true, while "a..b" and
// "..x" are false. The loop runs while start <= size, so the last segment is checked too, even the
// empty one after a trailing slash.
bool HasParentSegment(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto end = std::min(path.find('/', start), path.size());
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// Missing paths and directories both give false, so the lookup moves on to the next place.
bool IsRegularFile(const std::string& path) {
  const std::optional<TFileInfo> info = FileInfoOf(path);
  return info && info->IsRegular;
}

// Every answer that carries content states Accept-Ranges, so the browser may ask for parts later.
std::string OkHeaders(std::string_view mimeType) {
  return "Content-Type: " + ContentTypeHeaderValue(mimeType) + "\r\nAccept-Ranges: bytes";
}

// 200 with everything, 206 with the part asked for, or 416; `range` measured
// against `size`.
TAppResponse Answer(std::string_view mimeType, const THttpRange& range, std::uint64_t size) {
  // A Whole range keeps only the OkHeaders and the status the response starts with.
  TAppResponse response;
  response.Headers = OkHeaders(mimeType);
  if (range.Kind == THttpRange::TKind::Part) {
    response.StatusCode = 206;
    response.ReasonPhrase = "Partial Content";
    response.Headers += "\r\nContent-Range: " + ContentRangeValue(range, size);
  } else if (range.Kind == THttpRange::TKind::Unsatisfiable) {
    response.StatusCode = 416;
    response.ReasonPhrase = "Range Not Satisfiable";
    // For 416 the headers are replaced, not extended: nothing of the file is sent, so the type
    // becomes plain text.
    response.Headers =
        "Content-Type: text/plain; charset=utf-8\r\nAccept-Ranges: bytes"
        "\r\nContent-Range: " +
        ContentRangeValue(range, size);
  }
  return response;
}

// Used for content held whole in memory. A Part with First 100 and Length 50 copies bytes 100 to
// 149, a Whole moves the vector in unchanged, and an Unsatisfiable range leaves Content empty.
TAppResponse Ok(std::string_view mimeType, std::vector<std::uint8_t> content,
                std::string_view rangeHeader) {
  const THttpRange range = ResolveHttpRange(rangeHeader, content.size());
  TAppResponse response = Answer(mimeType, range, content.size());
  if (range.Kind == THttpRange::TKind::Part) {
    const auto first = content.begin() + static_cast<std::ptrdiff_t>(range.First);
    response.Content.assign(first, first + static_cast<std::ptrdiff_t>(range.Length));
  } else if (range.Kind == THttpRange::TKind::Whole) {
    response.Content = std::move(content);
  }
  return response;
}

// Answers an entry or file that exists but could not be read, with an empty body.
TAppResponse ServerError() {
  TAppResponse response;
  response.StatusCode = 500;
  response.ReasonPhrase = "Internal Server Error";
  response.Headers = "Content-Type: text/plain; charset=utf-8";
  return response;
}

}  // namespace

TAppResponse::TAppResponse() = default;
TAppResponse::TAppResponse(TAppResponse&&) noexcept = default;
TAppResponse& TAppResponse::operator=(TAppResponse&&) noexcept = default;
TAppResponse::~TAppResponse() = default;

std::string DecodeUrlPath(std::string_view path) {
  return PercentDecode(path);
}

std::string AppRequestPath(std::string_view uri) {
  if (!StartsWithNoCase(uri, kFilePrefix)) return {};
  std::string path;
  path.reserve(uri.size());
  for (std::size_t i = kFilePrefix.size(); i < uri.size();) {
    if (uri.compare(i, kFilePrefix.size(), kFilePrefix) == 0) {
      i += kFilePrefix.size();
    } else {
      path.push_back(uri[i++]);
    }
  }
  // Query and fragment are cut before decoding, so only a literal '?' or '#' ends the path.
  // "a.html?x=1#t" gives "a.html", while an encoded "%23" survives as a '#' in the name.
  if (const auto cut = path.find_first_of("?#"); cut != std::string::npos) path.resize(cut);
  return DecodeUrlPath(path);
}

std::string ContentTypeHeaderValue(std::string_view mimeType) {
  const std::string type = AsciiLowerCase(mimeType);
  auto endsWith = [&type](std::string_view suffix) {
    return type.size() >= suffix.size() &&
           type.compare(type.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  // The test runs on the lower-cased type, but the answer keeps the caller's spelling. "Text/HTML"
  // gives "Text/HTML; charset=utf-8", "image/svg+xml" also gets the charset, and "image/png" is
  // returned unchanged.
  const bool textual = type.starts_with("text/") || endsWith("+xml") || endsWith("+json") ||
                       type == "application/json" || type == "application/javascript" ||
                       type == "application/ecmascript" || type == "application/xml" ||
                       type == "server-parsed-html";
  return textual ? std::string(mimeType) + "; charset=utf-8" : std::string(mimeType);
}

std::string AppRequestMimeType(std::string_view path) {
  // Only the last segment's extension counts: "v1.2/readme" has none and goes to GetFileMIMEType
  // as "readme". "app.MJS" is lower-cased to ".mjs" and becomes text/javascript.
  const auto slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  if (dot != std::string_view::npos) {
    const std::string ext = AsciiLowerCase(name.substr(dot));
    if (ext == ".js" || ext == ".mjs") return "text/javascript";
    // Streamed WebAssembly compilation accepts no other type; systems without
    // a registration for .wasm would otherwise say application/octet-stream.
    if (ext == ".wasm") {
      const std::string type = TStrUtils::GetFileMIMEType(name);
      return type == "application/octet-stream" ? std::string("application/wasm") : type;
    }
  }
  return TStrUtils::GetFileMIMEType(name);
}

std::optional<TAppResponse> ResolveAppRequest(std::string_view uri, const TAppRequestSource& source,
                                              std::string_view rangeHeader) {
  // nullopt means this code gives no answer for the request.
  if (!source.HandleRequests || !StartsWithNoCase(uri, kFilePrefix)) return std::nullopt;
  std::string path = AppRequestPath(uri);
  // The application's root is its start page, as a web server's is.
  if (path.empty() && !source.IndexHtml.empty() && source.ExeZip &&
      (uri.size() == kFilePrefix.size() || uri[kFilePrefix.size()] == '?' ||
       uri[kFilePrefix.size()] == '#'))
    path = source.IndexHtml;
  // Decoding can turn "%00" into a NUL character, so such paths are refused before any lookup.
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  const std::string mimeType = AppRequestMimeType(path);

  if (!source.AppDirName.empty() && source.ExeZip) {
    const std::string entry = source.AppDirName + "/" + path;
    // FindFile gives -1 for an entry the archive does not hold; the lookup then falls through to
    // the files beside the executable.
    if (source.ExeZip->FindFile(entry) != -1) {
      if (source.ExeZip->KnownDamaged(entry)) return ServerError();
      const auto size = source.ExeZip->ReadableSize(entry);
      // A project folder served in place has no piece-wise readers; its files come whole.
      auto reader = size && *size > kStreamedEntrySize ? source.ExeZip->OpenReader(entry) : nullptr;
      // A large entry without a reader is an error, except in a folder, whose large files fall
      // through to whole extraction.
      if (size && *size > kStreamedEntrySize && !reader && !source.ExeZip->IsFolder())
        return ServerError();
      if (reader) {
        const THttpRange range = ResolveHttpRange(rangeHeader, *size);
        TAppResponse response = Answer(mimeType, range, *size);
        // An unsatisfiable range gets the 416 headers and no body.
        if (range.Kind != THttpRange::TKind::Unsatisfiable) {
          response.Body = std::move(reader);
          response.BodyFirst = range.Kind == THttpRange::TKind::Part ? range.First : 0;
          response.BodyLength = range.Kind == THttpRange::TKind::Part ? range.Length : *size;
        }
        return response;
      }
      std::vector<std::uint8_t> content;
      if (!source.ExeZip->TryExtractToStream(entry, content)) return ServerError();
      return Ok(mimeType, std::move(content), rangeHeader);
    }
  }

  // Files beside the executable: never above its folder.
  if (!source.AppDirPath.empty() && !HasParentSegment(path)) {
    // AppDirPath is joined to the path with no separator added between them.
    const std::string file = source.AppDirPath + path;
    if (IsRegularFile(file)) {
      std::vector<std::uint8_t> content;
      if (!ReadWholeFile(file, content)) return ServerError();
      return Ok(mimeType, std::move(content), rangeHeader);
    }
  }

  // The last place tried is the path read from the file system root.
  const std::string absolute = "/" + path;
  if (IsRegularFile(absolute)) {
    std::vector<std::uint8_t> content;
    if (!ReadWholeFile(absolute, content)) return ServerError();
    return Ok(mimeType, std::move(content), rangeHeader);
  }
  return std::nullopt;
}

}  // namespace kru

namespace kru {

// True when the last segment has no dot. "users/42" and "v1.2/users" are routes, "app.js" is not,
// and an empty path counts as a route.
bool IsHistoryRoute(std::string_view path) {
  const auto slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name.find('.') == std::string_view::npos;
}

// The path is HTML-escaped before it goes into the page: "a<b&c" is shown as "a&lt;b&amp;c".
TAppResponse NotFoundPage(std::string_view path) {
  TAppResponse response;
  response.StatusCode = 404;
  response.ReasonPhrase = "Not Found";
  response.Headers = "Content-Type: text/html; charset=utf-8";
  std::string shown;
  for (const char c : path) {
    if (c == '<')
      shown += "&lt;";
    else if (c == '>')
      shown += "&gt;";
    else if (c == '&')
      shown += "&amp;";
    else if (c == '"')
      shown += "&quot;";
    else
      shown += c;
  }
  const std::string page =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Not found</title></head>"
      "<body style=\"font-family:sans-serif;margin:2em\"><h1>Not found</h1><p>The application "
      "has no page <code>/" +
      shown + "</code>.</p></body></html>";
  response.Content.assign(page.begin(), page.end());
  return response;
}

std::optional<TAppResponse> ResolveAppNavigation(std::string_view uri,
                                                 const TAppRequestSource& source,
                                                 std::string_view rangeHeader) {
  if (auto answer = ResolveAppRequest(uri, source, rangeHeader)) return answer;
  // Past this point the request is the application's and no file matched. It is answered either
  // with the start page or with the 404 page, never with nullopt.
  if (!source.HandleRequests || !StartsWithNoCase(uri, kFilePrefix)) return std::nullopt;
  const std::string path = AppRequestPath(uri);
  if (source.HistoryFallback && !source.IndexHtml.empty() && IsHistoryRoute(path)) {
    if (auto start = ResolveAppRequest(std::string(kFilePrefix) + source.IndexHtml, source))
      return start;
  }
  return NotFoundPage(path);
}

}  // namespace kru

/*
 * Writes and reads the frames of the direct channel, with every integer in little-endian order.
 * Small helpers append fixed-width integers and size-prefixed texts, and TCursor reads them back,
 * checking what is left before each step. TChannelFrameReader takes stream bytes, either copied in
 * through Feed or written in place through Space then Commit. It gathers the 5-byte header, then
 * exactly the announced body, and queues each finished frame for Next. Call and reply bodies are
 * built and parsed with the same field order. JoinChannelParts splices raw parts back into the
 * JSON as escaped strings where their tokens stand.
 */
#include "shared/bridge/channel_frames.h"

#include <algorithm>
#include <cstring>

#include "platform/system/large_buffers.h"

namespace kru {
namespace {

// Cap on the room reserved up front for one body; a longer body grows past it only as its bytes
// arrive.
constexpr std::size_t kReservedBody = std::size_t{64} << 20;

// Lowest byte first: 0x01020304 appends the bytes 04 03 02 01.
void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

void PutU64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

void PutText(std::string& out, std::string_view text) {
  PutU32(out, static_cast<std::uint32_t>(text.size()));
  out.append(text);
}

// Reverses PutU32 by folding from the highest byte down; the caller must guarantee four readable
// bytes at p.
std::uint32_t U32At(const char* p) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

// Reads the body front to back; every read checks what is left.
class TCursor {
 public:
  explicit TCursor(std::string_view body) : FRest(body) {}
  bool U8(std::uint8_t* v) {
    if (FRest.empty()) return false;
    *v = static_cast<std::uint8_t>(FRest[0]);
    FRest.remove_prefix(1);
    return true;
  }
  bool U32(std::uint32_t* v) {
    if (FRest.size() < 4) return false;
    *v = U32At(FRest.data());
    FRest.remove_prefix(4);
    return true;
  }
  // The low word comes first, matching PutU64's byte order.
  bool U64(std::uint64_t* v) {
    std::uint32_t low = 0, high = 0;
    if (!U32(&low) || !U32(&high)) return false;
    *v = (std::uint64_t{high} << 32) | low;
    return true;
  }
  bool Text(std::string* out) {
    std::uint32_t size = 0;
    // A size larger than what is left fails the read; any failure makes the whole parse give null,
    // so the bytes already consumed do not matter.
    if (!U32(&size) || FRest.size() < size) return false;
    out->assign(FRest.data(), size);
    FRest.remove_prefix(size);
    return true;
  }
  // A count of items that each take at least `least` bytes cannot exceed what is left.
  bool Count(std::uint32_t* n, std::size_t least) { return U32(n) && *n <= FRest.size() / least; }
  bool AtEnd() const { return FRest.empty(); }
  // Passes over a text and gives its size.
  bool Skip(std::size_t* skipped) {
    std::uint32_t size = 0;
    if (!U32(&size) || FRest.size() < size) return false;
    FRest.remove_prefix(size);
    *skipped = size;
    return true;
  }

 private:
  std::string_view FRest;
};

// A frame's bytes are written in place: the header first, its length filled in at the end.
std::string StartFrame(TChannelFrameKind kind, std::size_t bodySize) {
  std::string out;
  out.reserve(kChannelFrameHeader + bodySize);
  // The length is written as zero here and patched once the body is complete, by EndFrame or by
  // FormatChannelCallHead.
  PutU32(out, 0);
  out += static_cast<char>(kind);
  return out;
}

void EndFrame(std::string& out) {
  // The length counts everything after the 5-byte header: a 25-byte string records 20.
  const auto size = static_cast<std::uint32_t>(out.size() - kChannelFrameHeader);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((size >> (8 * i)) & 0xff);
}

// Plain bytes are copied in runs with one append each; only quote, backslash and bytes below 0x20
// are escaped, and bytes 0x80 and up pass through unchanged.
void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
  }
  out.append(text.data() + plain, text.size() - plain);
  out += '"';
}

}  // namespace

namespace {

// At and Size locate the token in the JSON text; Part indexes the parts vector.
struct TPartPlace {
  std::size_t At, Size, Part;
};

// Where each part's first stand-in is, in the order of the text; null when a part has none
// or two stand-ins overlap.
std::optional<std::vector<TPartPlace>> PlaceParts(std::string_view json, std::size_t count) {
  std::vector<TPartPlace> places;
  for (std::size_t i = 0; i < count; ++i) {
    // The closing quote is part of the token, so the token of part 1 never matches the start of
    // the token of part 10.
    const std::string token = "\"\\u0000kru-part-" + std::to_string(i) + "\"";
    // Only the first occurrence counts; later copies of the same token stay in the text as they
    // are.
    const std::size_t at = json.find(token);
    if (at == std::string_view::npos) return std::nullopt;
    for (const TPartPlace& p : places)
      if (at < p.At + p.Size && p.At < at + token.size()) return std::nullopt;
    places.push_back({at, token.size(), i});
  }
  // Sorted by position so that JoinChannelParts can copy the text in one pass, front to back.
  std::sort(places.begin(), places.end(),
            [](const TPartPlace& a, const TPartPlace& b) { return a.At < b.At; });
  return places;
}

}  // namespace

bool ChannelPartsPlaced(std::string_view json, std::size_t count) {
  return PlaceParts(json, count).has_value();
}

std::optional<std::string> JoinChannelParts(std::string_view json,
                                            const std::vector<std::string>& parts) {
  // With no parts the text is returned as it is, even if it holds tokens.
  if (parts.empty()) return std::string(json);
  const auto places = PlaceParts(json, parts.size());
  if (!places) return std::nullopt;
  std::size_t size = json.size();
  // A reservation only: each part plus an eighth for escapes and its two quotes; the output may
  // still grow past it.
  for (const std::string& part : parts) size += part.size() + part.size() / 8 + 2;
  std::string out;
  out.reserve(size);
  std::size_t from = 0;
  for (const TPartPlace& p : *places) {
    out.append(json.data() + from, p.At - from);
    AppendJsonString(out, parts[p.Part]);
    // Resume copying just after the replaced token.
    from = p.At + p.Size;
  }
  out.append(json.data() + from, json.size() - from);
  return out;
}

// Queues the frame and resets both header and body state, so the next byte fed starts a new
// header.
void TChannelFrameReader::Complete() {
  FBody.resize(FExpected);
  FReady.push_back({FKind, std::move(FBody)});
  // The moved-from string is replaced, so the next body starts from a fresh, empty buffer.
  FBody = std::string();
  FBodyUsed = 0;
  FExpected = 0;
  FInBody = false;
  FHeaderUsed = 0;
}

bool TChannelFrameReader::Feed(const char* data, std::size_t size) {
  // One call may hold the end of one frame, several whole frames and the start of another. Once
  // the reader has failed, bytes are ignored and false is returned.
  while (!FFailed && size > 0) {
    if (!FInBody) {
      // The header may arrive split across calls; FHeaderUsed keeps how much of it has come.
      const std::size_t take = std::min(size, kChannelFrameHeader - FHeaderUsed);
      std::memcpy(FHeader + FHeaderUsed, data, take);
      FHeaderUsed += take;
      data += take;
      size -= take;
      if (FHeaderUsed < kChannelFrameHeader) break;
      if (!StartBody()) break;
      // An empty body is complete at once, with no further bytes needed.
      if (FExpected == 0) {
        Complete();
        continue;
      }
    }
    // Only bytes up to the announced length are taken; the rest start the next header on the next
    // pass.
    const std::size_t take = std::min(size, FExpected - FBodyUsed);
    if (FBody.size() < FBodyUsed + take) FBody.resize(FBodyUsed + take);
    std::memcpy(FBody.data() + FBodyUsed, data, take);
    FBodyUsed += take;
    data += take;
    size -= take;
    if (FBodyUsed == FExpected) Complete();
  }
  return !FFailed;
}

bool TChannelFrameReader::StartBody() {
  const std::uint32_t length = U32At(FHeader);
  const auto kind = static_cast<std::uint8_t>(FHeader[4]);
  // The length is checked against the limit before any room is reserved for it.
  if (length > FLimit || (kind != static_cast<std::uint8_t>(TChannelFrameKind::Call) &&
                          kind != static_cast<std::uint8_t>(TChannelFrameKind::Replies))) {
    FFailed = true;
    return false;
  }
  FKind = static_cast<TChannelFrameKind>(kind);
  FExpected = length;
  FBodyUsed = 0;
  FInBody = true;
  // Room for a body of up to 64 MiB is set aside at once, so that a large body is not copied
  // each time it outgrows its buffer. Untouched room costs address space, not memory: the
  // body still takes memory only as its bytes arrive.
  FBody.reserve(std::min<std::size_t>(length, kReservedBody));
  // Fewer, larger pages: a large body is written into fresh memory, one fault per page.
  AdviseLargeBuffer(FBody.data(), FBody.capacity());
  return true;
}

char* TChannelFrameReader::Space(std::size_t* size) {
  *size = 0;
  if (FFailed || !FInBody) return nullptr;
  // Grows with what has arrived, never to a size only announced.
  const std::size_t want =
      std::min(FExpected, FBodyUsed + std::max<std::size_t>(FBodyUsed, 1u << 20));
  if (FBody.size() < want) FBody.resize(want);
  *size = FBody.size() - FBodyUsed;
  return FBody.data() + FBodyUsed;
}

bool TChannelFrameReader::Commit(std::size_t size) {
  // Committing more than Space offered fails the reader for good.
  if (FFailed || !FInBody || size > FBody.size() - FBodyUsed) {
    FFailed = true;
    return false;
  }
  FBodyUsed += size;
  if (FBodyUsed == FExpected) Complete();
  return true;
}

std::optional<TChannelFrame> TChannelFrameReader::Next() {
  if (FReady.empty()) return std::nullopt;
  TChannelFrame frame = std::move(FReady.front());
  FReady.pop_front();
  return frame;
}

std::string FormatChannelCallHead(const TChannelCall& call,
                                  const std::vector<std::string_view>& parts) {
  // The head fields in order: sequence, frame, speaks byte, sized URI, sized JSON and the part
  // count. With a URI of 10 bytes, JSON of 20 and one part of 100, head is 59 and the recorded
  // length is 59 + 104 = 163.
  const std::size_t head = 8 + 8 + 1 + 4 + call.Uri.size() + 4 + call.Json.size() + 4;
  std::size_t size = head;
  for (const auto& part : parts) size += 4 + part.size();
  std::string body = StartFrame(TChannelFrameKind::Call, head);
  PutU64(body, call.Sequence);
  PutU64(body, call.Frame);
  body += static_cast<char>(call.SpeaksForUri ? 1 : 0);
  PutText(body, call.Uri);
  PutText(body, call.Json);
  PutU32(body, static_cast<std::uint32_t>(parts.size()));
  const auto length = static_cast<std::uint32_t>(size);
  // Patched by hand, not by EndFrame, because the returned string holds only the head while the
  // length must cover the parts the caller writes after it.
  for (int i = 0; i < 4; ++i) body[i] = static_cast<char>((length >> (8 * i)) & 0xff);
  return body;
}

std::string ChannelPartPrefix(std::size_t size) {
  std::string out;
  PutU32(out, static_cast<std::uint32_t>(size));
  return out;
}

// Gives the same bytes as the head, then each prefix and part, written into one string.
std::string FormatChannelCall(const TChannelCall& call) {
  const std::vector<std::string_view> parts(call.Parts.begin(), call.Parts.end());
  std::string out = FormatChannelCallHead(call, parts);
  for (const auto& part : parts) {
    out += ChannelPartPrefix(part.size());
    out += part;
  }
  return out;
}

std::string FormatChannelReplies(const TChannelReplies& replies) {
  std::size_t size = 8 + 8 + 4;
  for (const auto& m : replies.Messages) size += 4 + m.size();
  std::string body = StartFrame(TChannelFrameKind::Replies, size);
  PutU64(body, replies.Sequence);
  PutU64(body, replies.Frame);
  PutU32(body, static_cast<std::uint32_t>(replies.Messages.size()));
  for (const auto& m : replies.Messages) PutText(body, m);
  EndFrame(body);
  return body;
}

namespace {

// With `lastSize`, the last part is checked but not copied, and its size goes there.
std::optional<TChannelCall> ParseCall(std::string_view body, std::size_t* lastSize) {
  TCursor in(body);
  TChannelCall call;
  std::uint8_t speaks = 0;
  std::uint32_t parts = 0;
  // The speaks byte must be 0 or 1. Count allows at least 4 bytes per part, so a huge announced
  // count cannot size Parts beyond what the body could hold.
  if (!in.U64(&call.Sequence) || !in.U64(&call.Frame) || !in.U8(&speaks) || speaks > 1 ||
      !in.Text(&call.Uri) || !in.Text(&call.Json) || !in.Count(&parts, 4)) {
    return std::nullopt;
  }
  call.SpeaksForUri = speaks == 1;
  call.Parts.resize(parts);
  for (std::size_t i = 0; i < call.Parts.size(); ++i) {
    // With lastSize, the last part is only passed over, and its bytes stay at the very end of the
    // body.
    const bool ok =
        lastSize && i + 1 == call.Parts.size() ? in.Skip(lastSize) : in.Text(&call.Parts[i]);
    if (!ok) return std::nullopt;
  }
  // Any byte after the last field makes the whole body invalid.
  if (!in.AtEnd()) return std::nullopt;
  return call;
}

}  // namespace

std::optional<TChannelCall> ParseChannelCall(std::string_view body) {
  return ParseCall(body, nullptr);
}

std::optional<TChannelCall> TakeChannelCall(std::string body) {
  std::size_t lastSize = 0;
  auto call = ParseCall(body, &lastSize);
  if (call && !call->Parts.empty()) {
    // The last part ends the body: the body's own buffer becomes the part.
    body.erase(0, body.size() - lastSize);
    call->Parts.back() = std::move(body);
  }
  return call;
}

std::optional<TChannelReplies> ParseChannelReplies(std::string_view body) {
  TCursor in(body);
  TChannelReplies replies;
  std::uint32_t count = 0;
  // Each message takes at least its 4-byte size, which bounds the count before Messages is
  // resized.
  if (!in.U64(&replies.Sequence) || !in.U64(&replies.Frame) || !in.Count(&count, 4))
    return std::nullopt;
  replies.Messages.resize(count);
  for (auto& m : replies.Messages)
    if (!in.Text(&m)) return std::nullopt;
  if (!in.AtEnd()) return std::nullopt;
  return replies;
}

}  // namespace kru

/*
 * Takes web messages from the browser, decides whether the sending document may use the bridge,
 * and routes allowed calls to the function whose numeric id the message names. A handler receives
 * the message's "data" object and answers through SendSuccessReply or SendFailureReply, which
 * format {"uuid", "success", "result"} and post the result through FBrowserForm. ReplyFromWorker
 * runs work away from the interface thread. It posts the reply afterwards only while a weak handle
 * to FSelf still locks, so a module that has already been destroyed posts nothing. The argument
 * readers throw EBridgeArgError, and Dispatch turns that into a failure reply.
 */
#include "shared/bridge/browser_external_module.h"

#include <optional>

#include "platform/system/background_work.h"
#include "platform/system/large_buffers.h"
#include "platform/system/uri_parts.h"
#include "shared/bridge/bridge_convert.h"
#include "shared/strings/str_utils.h"
#include "shared/strings/text_utils.h"

namespace kru {

namespace {

// The uuid goes into the reply as the page sent it; only characters that
// would break the JSON text are escaped, which leaves every real uuid as is.
void AppendJsonStringContent(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
}

// Above this size a refused message is not parsed.
constexpr std::size_t kRefusalParseLimit = 64 * 1024;

// The uuid of a call as kru.js writes it, {"id":<number>,"uuid":"<uuid>",...}: the text of
// the first "uuid" member within the message's first bytes, when it has no escapes.
std::optional<std::string> LeadingUuid(std::string_view json) {
  // The key must begin within the first 256 bytes. The value is read from the full text, so it may
  // run past that window, but it may be at most 128 bytes long.
  constexpr std::size_t kLook = 256;
  constexpr std::size_t kLongest = 128;
  const std::string_view head = json.substr(0, kLook);
  const std::size_t key = head.find("\"uuid\"");
  if (key == std::string_view::npos) return std::nullopt;
  // Here 6 is the length of "uuid" with its quotes. Blanks are allowed around the colon.
  std::size_t at = head.find_first_not_of(" \t\r\n", key + 6);
  if (at == std::string_view::npos || head[at] != ':') return std::nullopt;
  at = head.find_first_not_of(" \t\r\n", at + 1);
  if (at == std::string_view::npos || head[at] != '"') return std::nullopt;
  // Taking 129 bytes lets the closing quote of a 128-byte uuid be found at index 128. Any later
  // quote means the value is too long.
  const std::string_view rest = json.substr(at + 1, kLongest + 1);
  const std::size_t end = rest.find('"');
  if (end == std::string_view::npos || end > kLongest) return std::nullopt;
  const std::string_view uuid = rest.substr(0, end);
  for (const char c : uuid) {
    // A value that would need decoding gives no uuid, so the refused call gets no reply.
    if (c == '\\' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
  }
  return std::string(uuid);
}

}  // namespace

std::string UrlOrigin(std::string_view url) {
  const std::optional<TUriParts> uri = ParseUri(url);
  if (!uri) return {};
  std::string origin;
  const std::string lowerScheme = AsciiLowerCase(uri->Scheme);
  // Only web origins can be granted; a user part would hide the real host.
  if ((lowerScheme == "http" || lowerScheme == "https") && !uri->Host.empty() &&
      !uri->HasUserInfo) {
    origin = lowerScheme + "://" + AsciiLowerCase(uri->Host);
    const int port = uri->Port;
    const int defaultPort = lowerScheme == "https" ? 443 : 80;
    if (port > 0 && port != defaultPort) origin += ":" + std::to_string(port);
  }
  return origin;
}

// The host is returned as parsed, not lowercased. A missing port becomes 443 for https and 80
// otherwise.
TUrlEndpoint UrlEndpoint(std::string_view url) {
  if (UrlOrigin(url).empty()) return {};
  const std::optional<TUriParts> uri = ParseUri(url);
  if (!uri) return {};
  const int port = uri->Port;
  const bool https = EqualsNoCase(uri->Scheme, "https");
  return TUrlEndpoint{uri->Host, port > 0 ? port : https ? 443 : 80};
}

// The table is merged here at the latest, so a build whose groups clash
// fails when its first module starts, not at some later call.
TBrowserExternalModule::TBrowserExternalModule()
    : FSelf(std::make_shared<TBrowserExternalModule*>(this)),
      FWorkQueue(std::make_unique<TWorkQueue>()) {
  BridgeFunctions();
}

TBrowserExternalModule::~TBrowserExternalModule() {
  FWorkQueue.reset();
  FMainForm = nullptr;
  FExeZip = nullptr;
  FProjectINI = nullptr;
  FBrowserForm = nullptr;
}

// This is a case-insensitive prefix test, so every file URL counts as an application source.
bool TBrowserExternalModule::IsApplicationSource(std::string_view source) {
  return StartsWithNoCase(source, "file:///");
}

// An empty FGrantedOrigin grants nothing. When FGrantHolds is set, it must still return true at
// the moment of the call.
bool TBrowserExternalModule::HasNativeAccess(std::string_view source) const {
  if (IsApplicationSource(source)) return true;
  return !FGrantedOrigin.empty() && UrlOrigin(source) == FGrantedOrigin &&
         (!FGrantHolds || FGrantHolds());
}

void TBrowserExternalModule::RefuseCall(std::string_view messageAsJson) {
  // A document without the bridge may post any amount: only a small message is read whole,
  // of a larger one only the uuid where the page's library puts it.
  std::optional<std::string> uuid;
  // A 100000-byte message, for example, skips parsing and goes to LeadingUuid. A message that does
  // not parse, is not an object or has no string uuid is dropped without a reply.
  if (messageAsJson.size() <= kRefusalParseLimit) {
    const std::optional<TBridgeJson> message = ParseBridgeJson(messageAsJson);
    if (!message || !message->IsObject()) return;
    const TBridgeJson* uuidValue = message->Find("uuid");
    if (uuidValue == nullptr || uuidValue->Kind() != TBridgeJson::TKind::String) return;
    uuid = uuidValue->Text();
  } else {
    uuid = LeadingUuid(messageAsJson);
  }
  if (uuid) SendFailureReply(*uuid, "\"kru is not available to this page\"");
}

void TBrowserExternalModule::WebMessageReceived(std::string_view source,
                                                std::string_view messageAsString,
                                                std::string_view messageAsJson,
                                                std::vector<std::string>* parts) noexcept {
  try {
    // Other documents learn at once that they have no bridge; the reply reaches only the
    // frame that asked, and nothing runs.
    if (!HasNativeAccess(source)) return RefuseCall(messageAsJson);
    Dispatch(messageAsString, messageAsJson, parts);
  } catch (...) {
    // Nothing may cross into the engine's callback; a request that could not
    // be read gets no reply.
  }
}

void TBrowserExternalModule::Dispatch(std::string_view messageAsString,
                                      std::string_view messageAsJson,
                                      std::vector<std::string>* parts) {
  // When FExeZip is set, this plain string falls through to the parser. It parses as a JSON
  // string, not an object, and is dropped.
  if (FExeZip == nullptr && messageAsString == "kru-webbrowser-clicked") {
    if (FBrowserForm != nullptr) FBrowserForm->FocusBrowser();
    return;
  }

  const std::optional<TBridgeJson> message = ParseBridgeJson(messageAsJson, parts);
  if (!message || !message->IsObject()) return;
  const TBridgeJson* idValue = message->Find("id");
  const TBridgeJson* uuidValue = message->Find("uuid");
  const TBridgeJson* data = message->Find("data");
  // An id or uuid that is an array or object makes GetStringArg throw. WebMessageReceived swallows
  // that, so no reply is sent.
  if (idValue == nullptr || uuidValue == nullptr || data == nullptr || !data->IsObject()) return;
  const std::string idText = GetStringArg(*message, "id");
  const std::string uuid = GetStringArg(*message, "uuid");

  const std::optional<std::int32_t> id = BridgeStrToInt(idText);
  // A non-integer id cannot select a function, and the call gets no reply.
  if (!id) return;
  const TBridgeFunction* function = FindBridgeFunction(*id);
  if (function == nullptr) return;

  // This shows a message box instead of replying, so the page's call stays unanswered.
  if (function->Archive && FExeZip == nullptr) {
    ShowMessage(RuntimeOnlyMessage(function->JavaScriptName));
    return;
  }
  if (function->Handler == nullptr) {
    // The reason is sent as a JSON string, for example "kru.foo() is not available in this
    // runtime".
    SendFailureReply(uuid,
                     TStrUtils::StringToJsonString(std::string("kru.") + function->JavaScriptName +
                                                   "() is not available in this runtime"));
    return;
  }
  // A handler may end the module's life (app.close): nothing below touches
  // the module unless the handler failed.
  try {
    function->Handler(*this, uuid, *data);
  } catch (const std::exception& error) {
    // This catches argument errors from GetStringArg and GetBooleanArg, among others; the error
    // text becomes a JSON string.
    SendFailureReply(uuid, TStrUtils::StringToJsonString(error.what()));
  } catch (...) {
    SendFailureReply(uuid, "\"Unknown error\"");
  }
}

// The uuid is escaped, but result goes in as given and must already be JSON text. For example,
// uuid a1 and result 42 give {"uuid": "a1", "success": true, "result": 42}. The 48 extra bytes
// reserved cover the 42 fixed characters of the longest (false) form.
std::string TBrowserExternalModule::FormatReply(std::string_view uuid, std::string_view result,
                                                bool success) {
  std::string reply;
  reply.reserve(48 + uuid.size() + result.size());
  AdviseLargeBuffer(reply.data(), reply.capacity());
  reply += "{\"uuid\": \"";
  AppendJsonStringContent(reply, uuid);
  reply += "\", \"success\": ";
  reply += success ? "true" : "false";
  reply += ", \"result\": ";
  reply += result;
  reply += '}';
  return reply;
}

void TBrowserExternalModule::SendReply(std::string_view uuid, std::string_view result,
                                       bool success) {
  // Without a browser the reply is dropped.
  if (FBrowserForm == nullptr) return;
  FBrowserForm->PostWebMessageAsJson(FormatReply(uuid, result, success));
}

void TBrowserExternalModule::SendSuccessReply(std::string_view uuid, std::string_view result) {
  SendReply(uuid, result, true);
}

void TBrowserExternalModule::SendFailureReply(std::string_view uuid, std::string_view result) {
  SendReply(uuid, result, false);
}

void TBrowserExternalModule::ReplyFromWorker(std::string_view uuid, TBridgeWork kind,
                                             std::function<TBridgeReply()> work) {
  auto reply = std::make_shared<TBridgeReply>();
  // The target is read now, while the handler's message is current, so a later reply goes to the
  // document that asked even if another message has been handled since.
  const std::uint64_t target = FBrowserForm != nullptr ? FBrowserForm->ReplyTarget() : 0;
  // The shared reply is written by run and read by done. A throwing work function becomes a
  // failure reply.
  std::function<void()> run = [reply, work = std::move(work)] {
    try {
      *reply = work();
    } catch (const std::exception& error) {
      *reply = {TStrUtils::StringToJsonString(error.what()), false};
    } catch (...) {
      *reply = {"\"Unknown error\"", false};
    }
  };
  std::function<void()> done = [reply, target, self = std::weak_ptr(FSelf),
                                uuid = std::string(uuid)] {
    const auto alive = self.lock();
    // The module has been destroyed, so done does nothing.
    if (!alive) return;
    TBrowserExternalModule& module = **alive;
    if (module.FBrowserForm == nullptr) return;
    module.FBrowserForm->PostWebMessageAsJsonTo(target,
                                                FormatReply(uuid, reply->Result, reply->Success));
  };
  // Queued work goes to the module's own FWorkQueue; every other kind goes to
  // RunOffInterfaceThread.
  if (kind == TBridgeWork::Queued) {
    FWorkQueue->Run(std::move(run), std::move(done));
  } else {
    RunOffInterfaceThread(std::move(run), std::move(done));
  }
}

// A missing or null member gives def, and a Boolean gives "true" or "false". A number gives its
// text as written, so 1e3 stays "1e3". An array or object throws.
std::string TBrowserExternalModule::GetStringArg(const TBridgeJson& data, std::string_view key,
                                                 std::string_view def) {
  if (!data.IsObject()) throw EBridgeArgError("The arguments are not a JSON object");
  const TBridgeJson* value = data.Find(key);
  if (value == nullptr || value->IsNull()) return std::string(def);
  switch (value->Kind()) {
    case TBridgeJson::TKind::String:
    case TBridgeJson::TKind::Number:
      return value->Text();
    case TBridgeJson::TKind::Boolean:
      return value->BooleanValue() ? "true" : "false";
    default:
      throw EBridgeArgError("The argument " + std::string(key) + " cannot be read as text");
  }
}

// A string or number counts only when BridgeStrToBool accepts its text; anything else throws.
bool TBrowserExternalModule::GetBooleanArg(const TBridgeJson& data, std::string_view key,
                                           bool def) {
  if (!data.IsObject()) throw EBridgeArgError("The arguments are not a JSON object");
  const TBridgeJson* value = data.Find(key);
  if (value == nullptr || value->IsNull()) return def;
  switch (value->Kind()) {
    case TBridgeJson::TKind::Boolean:
      return value->BooleanValue();
    case TBridgeJson::TKind::String:
    case TBridgeJson::TKind::Number:
      if (const auto b = BridgeStrToBool(value->Text())) return *b;
      [[fallthrough]];
    default:
      throw EBridgeArgError("The argument " + std::string(key) + " cannot be read as a Boolean");
  }
}

std::string TBrowserExternalModule::RuntimeOnlyMessage(std::string_view javaScriptName) {
  return "Calls to kru." + std::string(javaScriptName) + "() works only at runtime.";
}

}  // namespace kru

// The bridge's JSON reader against nlohmann's parser: both take or refuse the same texts,
// and what both take reads the same (strings, keys, numbers as written, nesting). The
// engine's check of the messages it posts takes the same texts as nlohmann's, at any depth.
// Texts with a NUL byte are refused (nlohmann stops reading at one and takes "1\0x"). The
// bridge reads a lone surrogate escape as U+FFFD where nlohmann refuses the text, so the
// reader is compared with nlohmann reading "\ufffd" in its place.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/engine/json_text.h"
#include "shared/bridge/bridge_json.h"

namespace {

// nlohmann's events written as one line per value, nesting limited as the bridge limits it.
class TEventLog {
 public:
  using json = nlohmann::json;

  // Each handler returns true to let nlohmann's SAX parse go on; a false return ends it and makes
  // sax_parse report the text as refused.
  bool null() { return Put("null"); }
  bool boolean(bool value) { return Put(value ? "true" : "false"); }
  bool number_integer(json::number_integer_t value) { return Put("#" + std::to_string(value)); }
  bool number_unsigned(json::number_unsigned_t value) { return Put("#" + std::to_string(value)); }
  // Floats are logged from their source text rather than the parsed double, so "1e400" or "-0.0"
  // compare as written; any character besides digits, signs and exponent letters is logged as '.'.
  bool number_float(json::number_float_t, const std::string& text) {
    std::string written = text;
    for (char& c : written) {
      if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e' || c == 'E')) c = '.';
    }
    return Put("#" + written);
  }
  // Strings get a leading quote and keys a leading 'k', so a string such as "null" or "#1" cannot
  // read like a null or number line in the log.
  bool string(std::string& value) { return Put("\"" + value); }
  // JSON text never yields binary values, so refusing them changes nothing for this input format.
  bool binary(json::binary_t&) { return false; }
  bool start_object(std::size_t) { return Open("{"); }
  bool key(std::string& value) { return Put("k" + value); }
  bool end_object() { return Close("}"); }
  bool start_array(std::size_t) { return Open("["); }
  bool end_array() { return Close("]"); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

  std::string log;

 private:
  bool Put(const std::string& line) {
    log += line;
    log += '\n';
    return true;
  }
  // Depth is tested before it rises, so a limit of N lets N containers stay open and refuses the
  // next; nlohmann then counts any text nested deeper than kBridgeJsonMaxDepth as refused, which
  // the 64- and 65-deep seeds probe.
  bool Open(const char* mark) {
    if (depth >= kru::kBridgeJsonMaxDepth) return false;
    ++depth;
    return Put(mark);
  }
  // Only reached for containers Open let through, since a false return ends the parse, so depth
  // never drops below zero.
  bool Close(const char* mark) {
    --depth;
    return Put(mark);
  }
  std::size_t depth = 0;
};

// Writes the bridge's parsed tree in the same one-line-per-event form as TEventLog; members go out
// in stored order, so the logs match only if the bridge keeps every member, duplicate keys
// included, in the order the text gives them.
void Write(const kru::TBridgeJson& value, std::string& log) {
  using K = kru::TBridgeJson::TKind;
  switch (value.Kind()) {
    case K::Null:
      log += "null\n";
      break;
    case K::Boolean:
      log += value.BooleanValue() ? "true\n" : "false\n";
      break;
    case K::Number:
      log += "#" + value.Text() + "\n";
      break;
    case K::String:
      log += "\"" + value.Text() + "\n";
      break;
    case K::Array:
      log += "[\n";
      for (const auto& item : value.Items()) Write(item, log);
      log += "]\n";
      break;
    case K::Object:
      log += "{\n";
      for (const auto& [key, member] : value.Members()) {
        log += "k" + key + "\n";
        Write(member, log);
      }
      log += "}\n";
      break;
  }
}

long Unit(const std::string& text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

std::string WithLoneSurrogatesReplaced(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    // A trailing backslash with nothing after it is copied as it stands.
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i++];
      continue;
    }
    const long unit = Unit(text, i);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const long low = Unit(text, i + 6);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out.append(text, i, 12);
        i += 12;
        continue;
      }
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      out += "\\ufffd";
      i += 6;
      continue;
    }
    out.append(text, i, 2);
    i += 2;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto parsed = kru::ParseBridgeJson(text);
  const bool checked = kru::engine::IsJsonText(text);
  if (text.find('\0') != std::string::npos) {
    if (parsed || checked) std::abort();
    return 0;
  }
  // The engine's check is held to nlohmann's verdict on the unaltered text, lone surrogates
  // included, unlike the reader below.
  if (checked != nlohmann::json::accept(text)) std::abort();
  TEventLog expected;
  bool taken = false;
  // Strict parsing requires the whole input to be one value; any exception is counted as a
  // refusal.
  try {
    taken = nlohmann::json::sax_parse(WithLoneSurrogatesReplaced(text), &expected,
                                      nlohmann::json::input_format_t::json, true);
  } catch (...) {
    taken = false;
  }
  // Acceptance must agree first; only texts both sides take go on to the log comparison.
  if (taken != parsed.has_value()) std::abort();
  if (!taken) return 0;
  std::string log;
  Write(*parsed, log);
  if (log != expected.log) std::abort();
  return 0;
}

// Seeds cover extreme and out-of-range numbers, every escape kind including lone and paired
// surrogates, raw non-ASCII bytes, surrounding whitespace, nesting of 64 and 65, duplicate keys,
// and near-misses such as a trailing comma, a leading zero or a cut-off keyword.
void KruFuzzSeeds(std::vector<std::string>& seeds) {
  seeds = {
      R"({"id":10001,"uuid":"a","data":{"filePath":"/tmp/x","contents":"line\nnext\r\n"}})",
      R"([0,-0,-0.0,1.5e3,1E-2,-12345678901234567890,18446744073709551615,1e400,1e-400,2.5e-310])",
      R"(["\u00e9\ud83d\ude00\/\b\f\t\"\\","\ud800","\udc00x","\ud83d\u0041","\u0000"])",
      "\xEF\xBB\xBF {\"a\" : [true, false, null]} \r\n\t",
      "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xED\xA0\x80\xC0\xAF\xF4\x90\x80\x80\"",
      "\"abcdefgh\\\"ijklmnop\\\\qrstuvwx\\nyz0123456789\x7F\"",
      std::string(64, '[') + std::string(64, ']'),
      std::string(65, '[') + std::string(65, ']'),
      "{\"a\":1,\"a\":2,\"b\":{}}",
      "[1,]",
      "01",
      "1.",
      "-",
      "tru",
      "{\"a\" 1}",
  };
}

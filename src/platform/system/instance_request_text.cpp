/*
 * Builds and parses the text that a later start sends to the running instance. InstanceRequestText
 * writes the present line, then the cleaned start-up id, then the zero-ended command-line fields
 * when they fit. ParseInstanceRequest checks the first line, takes the id, and hands the rest to
 * ReadCommandLine only when the whole request arrived. Both sides run the id through
 * CleanStartupId, so they agree on its form.
 */
#include "platform/system/instance_request_text.h"

namespace kru {

namespace {

constexpr std::string_view kPresent = "present";
constexpr std::string_view kArguments = "args\n";

// Bytes left after the last zero byte drop the whole list, so a cut-off request brings no command
// line. The first field is the working folder and the rest are the arguments.
void ReadCommandLine(std::string_view rest, TInstanceRequest& request) {
  if (rest.substr(0, kArguments.size()) != kArguments) return;
  rest.remove_prefix(kArguments.size());
  std::vector<std::string> fields;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\0');
    if (end == std::string_view::npos) return;
    fields.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  if (fields.empty()) return;
  request.HasCommandLine = true;
  request.WorkingDir = std::move(fields.front());
  request.Arguments.assign(std::make_move_iterator(fields.begin() + 1),
                           std::make_move_iterator(fields.end()));
}

}  // namespace

std::string CleanStartupId(std::string_view text) {
  std::string id;
  for (char c : text) {
    // Stops at the first space, control byte or non-ASCII byte, so the id ends at the line break
    // after it; for example, "abc def" gives "abc".
    if (c <= ' ' || c > '~') break;
    id += c;
  }
  // An id longer than 256 characters is dropped whole, not cut short.
  return id.size() <= 256 ? id : std::string();
}

std::string InstanceRequestText(std::string_view startupId, const std::string& workingDir,
                                const std::vector<std::string>& arguments) {
  std::string request(kPresent);
  request += '\n';
  request += CleanStartupId(startupId);
  request += '\n';
  // The working folder is also cut at any zero byte and ended by one, so it is always exactly the
  // first field.
  std::string commandLine = workingDir.substr(0, workingDir.find('\0')) + '\0';
  for (const std::string& argument : arguments) {
    // An argument cannot hold a zero byte; one that seems to would split in two.
    commandLine += argument.substr(0, argument.find('\0'));
    commandLine += '\0';
  }
  // When the command line does not fit, no "args" line is written, and the receiver presents the
  // window with HasCommandLine left false.
  if (commandLine.size() <= kMaxInstanceCommandLine) {
    request += kArguments;
    request += commandLine;
  }
  return request;
}

bool ParseInstanceRequest(std::string_view text, bool complete, TInstanceRequest& request) {
  const std::size_t lineEnd = text.find('\n');
  // substr with npos takes the whole text, so a bare "present" with no line break is still a valid
  // request, with an empty id.
  if (text.substr(0, lineEnd) != kPresent) return false;
  if (lineEnd != std::string_view::npos) {
    const std::string_view rest = text.substr(lineEnd + 1);
    request.StartupId = CleanStartupId(rest);
    const std::size_t idEnd = rest.find('\n');
    if (complete && idEnd != std::string_view::npos)
      ReadCommandLine(rest.substr(idEnd + 1), request);
  }
  return true;
}

}  // namespace kru

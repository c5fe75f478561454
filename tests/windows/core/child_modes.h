#pragma once
// The test program started again as a child process, to see a process from outside.

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kru::test {

// The modes, chosen by "--child <mode>":
//   echo <file>   writes its own path and its arguments after <file>, one a line, then
//                 "env=" and the value of KRU_TEST_VALUE, to <file> in UTF-8; exit code 0
//   unpack <password> <entry> <file>
//                 writes the entry of the archive appended to the running program to <file>
//   exit <code>   ends at once with that exit code
//   sleep         waits until it is ended
int RunChildMode(const std::vector<std::string>& args);

// Starts `exe` (this program when empty) with "--child" and `args` (UTF-8); the handles are
// the caller's to close. False when it could not be started.
bool StartChild(const std::vector<std::string>& args, PROCESS_INFORMATION& process,
                const std::filesystem::path& exe = {});

// The command-line form of one argument, as CommandLineToArgvW reads it back.
std::wstring QuotedArgument(const std::wstring& argument);

}  // namespace kru::test

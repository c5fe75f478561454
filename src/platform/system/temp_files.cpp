#include "platform/system/temp_files.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/system/random_bytes.h"

namespace kru {
namespace {

namespace fs = std::filesystem;

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The signal handler may only read these; a slot holds a malloc'ed path or null.
constexpr int kSlotCount = 16;
std::atomic<char*> g_slots[kSlotCount];
static_assert(std::atomic<char*>::is_always_lock_free);

void RemoveTempFilesAndDie(int signal) {
  for (auto& slot : g_slots) {
    if (const char* path = slot.load()) ::unlink(path);
  }
  // SA_RESETHAND restored the default action; it runs once this handler returns.
  ::raise(signal);
}

void InstallHandlersOnce() {
  static const bool installed = [] {
    for (int signal : kTerminationSignals) {
      struct sigaction old {};
      if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
        continue;  // e.g. started with nohup: the signal does not end us
      }
      struct sigaction action {};
      action.sa_handler = RemoveTempFilesAndDie;
      action.sa_flags = SA_RESETHAND;
      sigemptyset(&action.sa_mask);
      for (int other : kTerminationSignals) sigaddset(&action.sa_mask, other);
      ::sigaction(signal, &action, nullptr);
    }
    return true;
  }();
  (void)installed;
}

// Holds the termination signals back while a file is created and recorded, so that none can
// end the process between the two.
class TSignalBlock {
 public:
  TSignalBlock() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kTerminationSignals) sigaddset(&set, signal);
    ::sigprocmask(SIG_BLOCK, &set, &FOld);
  }
  ~TSignalBlock() { ::sigprocmask(SIG_SETMASK, &FOld, nullptr); }
  TSignalBlock(const TSignalBlock&) = delete;
  TSignalBlock& operator=(const TSignalBlock&) = delete;

 private:
  sigset_t FOld;
};

}  // namespace

fs::path CreateTempFileBeside(const fs::path& target, std::string_view suffix) {
  InstallHandlersOnce();
  const TSignalBlock block;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path path = target;
    path += ".tmp" + RandomFileNamePart() + std::string(suffix);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      throw fs::filesystem_error("Cannot create a temporary file", path,
                                 std::error_code(errno, std::generic_category()));
    }
    ::close(fd);
    char* copy = ::strdup(path.c_str());
    for (auto& slot : g_slots) {
      char* expected = nullptr;
      if (copy && slot.compare_exchange_strong(expected, copy)) return path;
    }
    std::free(copy);
    ::unlink(path.c_str());
    throw fs::filesystem_error("Too many temporary files at once", path,
                               std::make_error_code(std::errc::too_many_files_open));
  }
  throw fs::filesystem_error("Cannot find a free temporary name beside", target,
                             std::make_error_code(std::errc::file_exists));
}

void ForgetTempFile(const fs::path& path) {
  for (auto& slot : g_slots) {
    char* current = slot.load();
    if (current && path.native() == current) {
      slot.store(nullptr);
      std::free(current);
      return;
    }
  }
}

}  // namespace kru

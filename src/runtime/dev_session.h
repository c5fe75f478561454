#pragma once
// Development switches of the runtime. `kestrune run` starts the bare runtime (no archive
// appended) with the project folder, the engine library and optionally a development
// server's URL in the environment; only a bare runtime takes them, so a packaged
// application can never be pointed at another folder or have its bridge granted to a web
// origin. KRU_DEBUG=1 turns on the inspector and the console on standard error for any
// application.

#include <memory>
#include <optional>
#include <string>

namespace kru {

class TBrowserForm;
class TBrowserExternalModule;

struct TDevRun {
  std::string ProjectDir;    // absolute
  std::string LoaderPath;    // the engine library, served as the archive's copy of it
  std::string Url;           // a development server to load instead of the start page
  bool TrustRemote = false;  // grant the bridge to a server that is not on this computer
};

inline constexpr const char* kDevProjectVariable = "KRU_RUN_PROJECT";
inline constexpr const char* kDevLoaderVariable = "KRU_RUN_LOADER";
inline constexpr const char* kDevUrlVariable = "KRU_RUN_URL";
inline constexpr const char* kDevTrustRemoteVariable = "KRU_RUN_TRUST_REMOTE";
inline constexpr const char* kDebugVariable = "KRU_DEBUG";

// Set by the start-up of a bare runtime that `kestrune run` started.
extern std::optional<TDevRun> DevRun;

// The development run the environment asks for, if any.
std::optional<TDevRun> DevRunFromEnvironment();

// KRU_DEBUG is set to anything but "" or "0".
bool DebugSwitchOn();

// What a development run or the debugging switch adds to the main window's browser: the
// inspector, the console on standard error, the development server with its origin's
// bridge, and the reload when a file of the project changes. The result keeps the file
// watch alive; destroy it before the browser form.
class TDevelopmentHooks {
 public:
  virtual ~TDevelopmentHooks() = default;
};
std::unique_ptr<TDevelopmentHooks> ApplyDevelopmentSwitches(TBrowserForm& browserForm,
                                                            TBrowserExternalModule& module,
                                                            bool secondaryWindow);

}  // namespace kru

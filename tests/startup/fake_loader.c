/* A stand-in for the engine loader library: reports FAKE_VERSION, or lacks the export.
   With FAKE_NEEDS_ENGINE it reports a version only once the file named by
   KRU_FAKE_ENGINE exists, as a real loader does once the engine has been installed. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#ifndef FAKE_NO_EXPORT
int32_t GetAvailableCoreWebView2BrowserVersionString(const char* folder, char** versionInfo) {
  (void)folder;
#ifdef FAKE_NEEDS_ENGINE
  const char* engine = getenv("KRU_FAKE_ENGINE");
  if (engine == NULL || access(engine, F_OK) != 0) {
    *versionInfo = strdup("");
    return 0;
  }
#endif
  *versionInfo = strdup(FAKE_VERSION);
  return 0;
}
#else
int32_t SomethingElse(void) {
  return 0;
}
#endif

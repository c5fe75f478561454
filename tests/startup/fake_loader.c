/* A stand-in for the engine loader library: reports FAKE_VERSION, or lacks the export. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#ifndef FAKE_NO_EXPORT
int32_t GetAvailableCoreWebView2BrowserVersionString(const char* folder, char** versionInfo) {
  (void)folder;
  *versionInfo = strdup(FAKE_VERSION);
  return 0;
}
#else
int32_t SomethingElse(void) { return 0; }
#endif

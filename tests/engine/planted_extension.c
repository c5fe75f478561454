/* A library someone else put where web-process extensions might be looked for: when any
   process loads it, it leaves "<its own path>.loaded" beside itself. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>

static const char kAnchor = 0;

__attribute__((constructor)) static void MarkLoaded(void) {
  Dl_info info;
  if (!dladdr(&kAnchor, &info) || !info.dli_fname) return;
  char path[4096];
  snprintf(path, sizeof path, "%s.loaded", info.dli_fname);
  FILE* mark = fopen(path, "w");
  if (mark) fclose(mark);
}

#pragma once
// setenv and unsetenv, which the Linux test suites call, for their Windows builds (forced
// include): the C runtime's _putenv_s, so getenv and the Win32 layer see the same value.

#include <stdlib.h>

inline int setenv(const char* name, const char* value, int overwrite) {
  if (overwrite == 0 && getenv(name) != nullptr) return 0;
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name) {
  return _putenv_s(name, "") == 0 ? 0 : -1;
}

/*
 * Wraps setenv and unsetenv. setenv always overwrites an existing value, and both results are
 * ignored.
 */
#include "platform/system/environment.h"

#include <stdlib.h>

namespace kru {

void SetEnvironmentValue(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

void RemoveEnvironmentValue(const std::string& name) {
  ::unsetenv(name.c_str());
}

}  // namespace kru

/*
 * Converts seconds since 1970 to local calendar time with localtime_r, which fills the caller's
 * struct.
 */
#include "platform/system/local_time.h"

namespace kru {

bool LocalTimeOf(std::int64_t seconds, std::tm& local) {
  const auto t = static_cast<std::time_t>(seconds);
  return ::localtime_r(&t, &local) != nullptr;
}

}  // namespace kru

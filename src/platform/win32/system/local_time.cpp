#include "platform/system/local_time.h"

#include <time.h>

namespace kru {

// The C runtime's 64-bit conversion uses the time zone of the system's settings (unless
// TZ is set); it refuses times before 1970 and after the year 3000.
bool LocalTimeOf(std::int64_t seconds, std::tm& local) {
  const auto t = static_cast<__time64_t>(seconds);
  return ::_localtime64_s(&local, &t) == 0;
}

}  // namespace kru

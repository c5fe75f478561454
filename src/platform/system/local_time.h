#pragma once
// Calendar time in the user's time zone.

#include <cstdint>
#include <ctime>

namespace kru {

// `seconds` since 1970 as the local calendar time; false when it cannot be represented.
bool LocalTimeOf(std::int64_t seconds, std::tm& local);

}  // namespace kru

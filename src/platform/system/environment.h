#pragma once
// The process environment, for the programs and libraries started after a change.

#include <string>

namespace kru {

void SetEnvironmentValue(const std::string& name, const std::string& value);
void RemoveEnvironmentValue(const std::string& name);

}  // namespace kru

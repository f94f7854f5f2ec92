// The detection service's recovery, which the package sets (its tools have
// no other way to): restarted a few seconds after its first and second
// failure; after a day without failure the count starts again. A third
// failure within the day leaves it stopped, rather than restarting a
// service that cannot run for ever. The actions go with the service when
// the package removes it.
#pragma once

#include <string>

namespace orvi {

constexpr unsigned long kRestartDelayMs = 5000;
constexpr unsigned long kFailureCountResetSeconds = 24 * 60 * 60;

// Sets the failure actions of the installed service `serviceName`. Empty
// when done; else what failed, with the Windows error.
std::string SetRestartOnFailure(const std::wstring& serviceName);

}  // namespace orvi

// Where the admin's allow-list of web origins is kept: the REG_SZ value
// "Allowed Origins" of HKLM\Software\ORVI, in the program's registry view.
#pragma once

#include "print_service/api/origin_policy.h"

namespace orvi {

constexpr char kAllowedOriginsValue[] = "Allowed Origins";

// Reads the value once (the server reads it at start). Absent key or value:
// an inactive policy. A value that exists but cannot be read as text, or a
// key that cannot be opened for another reason than its absence: every
// origin refused, since the admin meant some policy.
OriginPolicy ReadAllowedOrigins();

}  // namespace orvi

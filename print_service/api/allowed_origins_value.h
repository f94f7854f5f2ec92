// Where the admin's allow-list of web origins is kept: the REG_SZ value
// "Allowed Origins", set by Group Policy under Software\Policies\ORVI (for
// the machine or for the user) or by the installer under HKLM\Software\ORVI.
#pragma once

#include "print_service/api/origin_policy.h"

namespace orvi {

constexpr char kAllowedOriginsValue[] = "Allowed Origins";
// The key the administrative template (installer/policy/ORVI.admx) writes.
constexpr char kPolicyKey[] = "Software\\Policies\\ORVI";

// Reads the value once (the server reads it at start) from the first place
// that has it: the machine's policy, the user's policy, the installer's
// value, so that a policy always wins. None has it: an inactive policy. A
// value that exists but cannot be read as text, or a key that cannot be
// opened for another reason than its absence: every origin refused, since
// the admin meant some policy.
OriginPolicy ReadAllowedOrigins();

}  // namespace orvi

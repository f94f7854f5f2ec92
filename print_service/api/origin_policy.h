// The admin's allow-list of web origins (registry value "Allowed Origins"):
// parsing and matching, with no I/O.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvi {

struct OriginPolicy {
  // False when the value is absent or holds nothing: every origin is served.
  bool active = false;
  // Canonical origins (see CanonicalOrigin). Entries of the value that are
  // not origins are left out, so they allow nothing.
  std::vector<std::string> allowed;
};

// "scheme://host[:port]" in the form browsers send in an Origin header:
// scheme and host in lower case, the scheme's default port (http 80,
// https 443) dropped, one trailing "/" ignored. Empty when `text` is not an
// origin (a path, user information, a query, a bad port, "null", ...).
std::string CanonicalOrigin(std::string_view text);

// The origins of a value, separated by spaces, tabs, line ends, commas or
// zero characters.
std::vector<std::string> SplitOriginList(std::string_view value);

// An entry that lifts the policy: every origin is served, as without a
// value. An installer upgrade can write it, where an empty value would keep
// the installed one.
constexpr char kAnyOrigin[] = "*";

// The policy of a registry value; absent, empty and "*" values give an
// inactive one.
OriginPolicy ParseOriginPolicy(std::string_view value);

// A policy that refuses every origin: for a value that exists but cannot be
// read, where the admin meant some policy.
OriginPolicy RefuseAllOrigins();

// Whether a request carrying these Origin header values may be served.
// Without an Origin header (a local program, curl) it always may; while a
// policy is active, only with one header naming a listed origin.
bool IsOriginAllowed(const OriginPolicy& policy, const std::vector<std::string>& originHeaders);

}  // namespace orvi

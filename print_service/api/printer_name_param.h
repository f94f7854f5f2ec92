#pragma once

#include <httplib.h>

#include <string>

namespace orvi {

// The first `printName` parameter (query before form body), up to any zero
// byte: the lookups work on zero-terminated names. Empty without one.
std::string PrinterNameParam(const httplib::Request& req);

}  // namespace orvi

#pragma once

#include <httplib.h>

#include <optional>
#include <string>

namespace orvi {

constexpr int kMaxCopies = 999;

// A value of the `copies` parameter: a whole number from 1 to 999 in
// decimal digits; nothing for anything else.
std::optional<int> ParseCopies(const std::string& value);

// The number of copies a print request asks for: 1 without a `copies`
// parameter, else its first value read by ParseCopies.
std::optional<int> CopiesParam(const httplib::Request& req);

}  // namespace orvi

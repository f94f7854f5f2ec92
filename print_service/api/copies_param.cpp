#include "print_service/api/copies_param.h"

namespace orvi {

std::optional<int> ParseCopies(const std::string& value) {
  if (value.empty() || value.size() > 3) return std::nullopt;
  int copies = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    copies = copies * 10 + (c - '0');
  }
  if (copies < 1 || copies > kMaxCopies) return std::nullopt;
  return copies;
}

std::optional<int> CopiesParam(const httplib::Request& req) {
  if (!req.has_param("copies")) return 1;
  return ParseCopies(req.get_param_value("copies"));
}

}  // namespace orvi

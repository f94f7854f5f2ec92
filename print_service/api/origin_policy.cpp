#include "print_service/api/origin_policy.h"

#include <algorithm>
#include <cctype>

namespace orvi {
namespace {

bool IsAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IsScheme(std::string_view s) {
  if (s.empty() || !IsAlpha(s[0])) return false;
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return IsAlpha(c) || IsDigit(c) || c == '+' || c == '-' || c == '.'; });
}

// A DNS name or IPv4 address as browsers send it (international names
// arrive in their xn-- form), or an IPv6 address in brackets.
bool IsHost(std::string_view h) {
  if (h.empty()) return false;
  if (h.front() == '[') {
    return h.size() > 2 && h.back() == ']' &&
           std::all_of(h.begin() + 1, h.end() - 1, [](char c) { return IsHexDigit(c) || c == ':' || c == '.'; });
  }
  return std::all_of(h.begin(), h.end(),
                     [](char c) { return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_'; });
}

// 1 to 65535 in at most five digits; 0 when `digits` is no such port.
unsigned PortNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), IsDigit)) return 0;
  unsigned port = 0;
  for (char c : digits) port = port * 10 + static_cast<unsigned>(c - '0');
  return port <= 65535 ? port : 0;
}

unsigned DefaultPort(const std::string& scheme) {
  if (scheme == "http") return 80;
  if (scheme == "https") return 443;
  return 0;
}

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == '\0'; }

}  // namespace

std::string CanonicalOrigin(std::string_view text) {
  if (!text.empty() && text.back() == '/') text.remove_suffix(1);
  const size_t schemeEnd = text.find("://");
  if (schemeEnd == std::string_view::npos) return {};
  const std::string scheme = Lower(text.substr(0, schemeEnd));
  if (!IsScheme(scheme)) return {};

  const std::string_view authority = text.substr(schemeEnd + 3);
  const bool bracketed = !authority.empty() && authority.front() == '[';
  const size_t hostEnd = std::min(authority.size(), bracketed ? authority.find(']') + 1 : authority.find(':'));
  const std::string_view host = authority.substr(0, hostEnd);
  const std::string_view rest = authority.substr(hostEnd);
  if (hostEnd == 0 || !IsHost(host)) return {};

  std::string origin = scheme + "://" + Lower(host);
  if (rest.empty()) return origin;
  const unsigned port = rest.front() == ':' ? PortNumber(rest.substr(1)) : 0;
  if (port == 0) return {};
  if (port != DefaultPort(scheme)) origin += ":" + std::to_string(port);
  return origin;
}

std::vector<std::string> SplitOriginList(std::string_view value) {
  std::vector<std::string> entries;
  size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && IsSeparator(value[i])) ++i;
    const size_t start = i;
    while (i < value.size() && !IsSeparator(value[i])) ++i;
    if (i > start) entries.emplace_back(value.substr(start, i - start));
  }
  return entries;
}

OriginPolicy ParseOriginPolicy(std::string_view value) {
  OriginPolicy policy;
  for (const std::string& entry : SplitOriginList(value)) {
    if (entry == kAnyOrigin) return {};
    policy.active = true;
    std::string origin = CanonicalOrigin(entry);
    if (!origin.empty()) policy.allowed.push_back(std::move(origin));
  }
  return policy;
}

OriginPolicy RefuseAllOrigins() { return OriginPolicy{true, {}}; }

bool IsOriginAllowed(const OriginPolicy& policy, const std::vector<std::string>& originHeaders) {
  if (originHeaders.empty() || !policy.active) return true;
  if (originHeaders.size() != 1) return false;
  const std::string origin = CanonicalOrigin(originHeaders.front());
  return !origin.empty() && std::find(policy.allowed.begin(), policy.allowed.end(), origin) != policy.allowed.end();
}

}  // namespace orvi

#include "installer/checks/tray_restart.h"

#include <algorithm>
#include <cwchar>
#include <sstream>

namespace orvi {

std::wstring SessionList(std::vector<unsigned long> sessions) {
  std::sort(sessions.begin(), sessions.end());
  sessions.erase(std::unique(sessions.begin(), sessions.end()), sessions.end());
  std::wstring list;
  for (unsigned long session : sessions) list += (list.empty() ? L"" : L" ") + std::to_wstring(session);
  return list;
}

std::optional<TrayRestart> ParseTrayRestart(const std::wstring& data) {
  const size_t bar = data.find(L'|');
  if (bar == std::wstring::npos || bar + 1 == data.size()) return std::nullopt;
  TrayRestart restart{{}, data.substr(bar + 1)};
  std::wistringstream list(data.substr(0, bar));
  std::wstring word;
  while (list >> word) {
    if (word.find_first_not_of(L"0123456789") != std::wstring::npos || word.size() > 9) return std::nullopt;
    restart.sessions.push_back(std::wcstoul(word.c_str(), nullptr, 10));
  }
  return restart;
}

}  // namespace orvi

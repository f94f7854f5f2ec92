// Which sessions get the tray program again after an upgrade or repair:
// those where it ran when the installation began. The installer's Restart
// Manager restarts it where it closed it; where it could not (turned off
// by policy, a program it had to end by force, or Wine, which has none),
// the package's own deferred action starts it, and a second copy started
// in a session where one runs leaves at once.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvi {

// "1 3": each session once, in order.
std::wstring SessionList(std::vector<unsigned long> sessions);

struct TrayRestart {
  std::vector<unsigned long> sessions;
  std::wstring program;  // the installed ORVIPrintService.exe
};

// The deferred action's data, "<session list>|<program path>"; nothing when
// it is not of that form.
std::optional<TrayRestart> ParseTrayRestart(const std::wstring& data);

}  // namespace orvi

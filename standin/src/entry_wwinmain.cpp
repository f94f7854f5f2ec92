// Program entry on this machine for a wWinMain program.
#include <string>

#include "platform/win32.h"
#include "standin/control_text.h"
#include "standin/control_user.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);

int main(int argc, char** argv) {
  // Ctrl-C or a kill from a terminal closes the program's windows, which is
  // how a window program is asked to quit.
  standin::CloseWindowsOnTerminationSignals();
  // As Windows passes it: the arguments after the program's name.
  std::string arguments;
  for (int i = 1; i < argc; ++i) arguments += (i > 1 ? " " : "") + std::string(argv[i]);
  std::wstring commandLine = standin::AnsiToWide(arguments);
  return wWinMain(GetModuleHandleW(nullptr), nullptr, commandLine.data(), 10);
}

#include "bench/peak_memory.h"

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>

// Under Wine this is the process's VmHWM, as natively.
long PeakMemoryKb() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return 0;
  return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}
#else
#include <cstdlib>
#include <fstream>
#include <string>

long PeakMemoryKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}
#endif

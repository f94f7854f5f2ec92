#include "print_service/logging/request_scope.h"

#include <atomic>
#include <chrono>

namespace orvi {
namespace {

struct ThreadRequest {
  unsigned long number = 0;  // 0: none
  std::chrono::steady_clock::time_point start;
};
thread_local ThreadRequest current;
std::atomic<unsigned long> lastNumber{0};

}  // namespace

void BeginRequest() {
  current.number = ++lastNumber;
  current.start = std::chrono::steady_clock::now();
}

void EnsureRequest() {
  if (current.number == 0) BeginRequest();
}

long long RequestMilliseconds() {
  EnsureRequest();
  const auto elapsed = std::chrono::steady_clock::now() - current.start;
  return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

void EndRequest() { current.number = 0; }

LogSource CurrentLogSource() { return LogSource{current.number, GetCurrentThreadId()}; }

}  // namespace orvi

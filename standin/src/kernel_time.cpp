// The clock and thread identity: local time from the C library, thread
// identifiers handed out in the order threads first ask.
#include <sys/time.h>

#include <atomic>
#include <ctime>

#include "standin/kernel.h"

DWORD WINAPI GetCurrentThreadId() {
  static std::atomic<DWORD> next{1000};
  thread_local const DWORD id = next.fetch_add(4);
  return id;
}

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  timeval now{};
  gettimeofday(&now, nullptr);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  lpSystemTime->wYear = static_cast<WORD>(local.tm_year + 1900);
  lpSystemTime->wMonth = static_cast<WORD>(local.tm_mon + 1);
  lpSystemTime->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  lpSystemTime->wDay = static_cast<WORD>(local.tm_mday);
  lpSystemTime->wHour = static_cast<WORD>(local.tm_hour);
  lpSystemTime->wMinute = static_cast<WORD>(local.tm_min);
  lpSystemTime->wSecond = static_cast<WORD>(local.tm_sec);
  lpSystemTime->wMilliseconds = static_cast<WORD>(now.tv_usec / 1000);
}

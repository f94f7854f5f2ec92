// The clock and thread identity: times from the C library, thread
// identifiers handed out in the order threads first ask.
#include <atomic>
#include <cstdint>
#include <ctime>

#include "standin/kernel.h"

namespace {

// Seconds from 1601-01-01 to 1970-01-01, and FILETIME units in a second.
constexpr uint64_t kEpochDifferenceSeconds = 11644473600ull;
constexpr uint64_t kUnitsPerSecond = 10000000ull;

uint64_t Units(const FILETIME& t) { return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; }

FILETIME FromUnits(uint64_t units) {
  return FILETIME{static_cast<DWORD>(units & 0xFFFFFFFFu), static_cast<DWORD>(units >> 32)};
}

void Fill(LPSYSTEMTIME out, const std::tm& t, unsigned milliseconds) {
  out->wYear = static_cast<WORD>(t.tm_year + 1900);
  out->wMonth = static_cast<WORD>(t.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(t.tm_wday);
  out->wDay = static_cast<WORD>(t.tm_mday);
  out->wHour = static_cast<WORD>(t.tm_hour);
  out->wMinute = static_cast<WORD>(t.tm_min);
  out->wSecond = static_cast<WORD>(t.tm_sec);
  out->wMilliseconds = static_cast<WORD>(milliseconds);
}

}  // namespace

DWORD WINAPI GetCurrentThreadId() {
  static std::atomic<DWORD> next{1000};
  thread_local const DWORD id = next.fetch_add(4);
  return id;
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const uint64_t seconds = static_cast<uint64_t>(now.tv_sec) + kEpochDifferenceSeconds;
  *lpSystemTimeAsFileTime = FromUnits(seconds * kUnitsPerSecond + static_cast<uint64_t>(now.tv_nsec) / 100);
}

BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime) {
  const time_t now = time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const int64_t offsetUnits = static_cast<int64_t>(local.tm_gmtoff) * static_cast<int64_t>(kUnitsPerSecond);
  *lpLocalFileTime = FromUnits(static_cast<uint64_t>(static_cast<int64_t>(Units(*lpFileTime)) + offsetUnits));
  return TRUE;
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
  const uint64_t units = Units(*lpFileTime);
  const time_t seconds = static_cast<time_t>(units / kUnitsPerSecond - kEpochDifferenceSeconds);
  std::tm t{};
  gmtime_r(&seconds, &t);
  Fill(lpSystemTime, t, static_cast<unsigned>(units % kUnitsPerSecond / 10000));
  return TRUE;
}

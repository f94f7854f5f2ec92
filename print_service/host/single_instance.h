// One copy of the program per logon session: a second copy would add a
// second icon and find the port taken by the first.
#pragma once

#include "platform/win32.h"

namespace orvi {

// The name of the session's mutex the first copy holds.
constexpr const wchar_t* kSingleInstanceMutex = L"Local\\ORVIPrintService";

// Holds the session's mutex from construction to destruction. first() is
// false when another copy already holds it (or it could not be made: then
// running is safer than not running at all, so that counts as first).
class SingleInstance {
 public:
  explicit SingleInstance(const wchar_t* name = kSingleInstanceMutex);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  bool first() const { return first_; }

 private:
  HANDLE mutex_ = nullptr;
  bool first_ = true;
};

}  // namespace orvi

// The registration the Restart Manager restarts the program by.
#include "print_service/host/restart_registration.h"

#include <gtest/gtest.h>

#include "platform/win32.h"
#include "standin/control.h"
#include "standin/control_user.h"

namespace {

TEST(RestartRegistrationTest, RestartedAfterAnUpdateOnly) {
  standin::Reset();
  orvi::RegisterForRestartAfterUpdate();
  const auto registration = standin::RegisteredRestart();
  ASSERT_TRUE(registration.has_value());
  EXPECT_EQ(registration->commandLine, L"");
  // Not RESTART_NO_PATCH: an installer's update is what it is for.
  EXPECT_EQ(registration->flags, static_cast<DWORD>(RESTART_NO_CRASH | RESTART_NO_HANG | RESTART_NO_REBOOT));
}

TEST(RestartRegistrationTest, AFailureIsLoggedAndTheProgramGoesOn) {
  standin::Reset();
  standin::FailCall("RegisterApplicationRestart", ERROR_ACCESS_DENIED);
  testing::internal::CaptureStdout();
  orvi::RegisterForRestartAfterUpdate();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "RegisterApplicationRestart failed: 0x80004005\n");
  EXPECT_FALSE(standin::RegisteredRestart().has_value());
}

}  // namespace

// The recovery the package gives the detection service, as the service
// control manager records it, and each failing call's report.
#include "installer/checks/service_recovery.h"

#include <gtest/gtest.h>

#include "platform/win32.h"
#include "standin/control.h"
#include "standin/control_service.h"

namespace {

const std::wstring kService = L"USB Printer Service ORVI";

TEST(ServiceRecoveryTest, RestartsAfterTheFirstAndSecondFailureCountedOverADay) {
  standin::Reset();
  standin::InstallService(kService);
  EXPECT_EQ(orvi::SetRestartOnFailure(L"usb printer service orvi"), "");
  const auto set = standin::ServiceFailureActions(kService);
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(set->resetPeriod, 86400u);
  ASSERT_EQ(set->actions.size(), 3u);
  for (int i : {0, 1}) {
    EXPECT_EQ(set->actions[i].Type, SC_ACTION_RESTART) << i;
    EXPECT_GE(set->actions[i].Delay, 1000u) << i;
    EXPECT_LE(set->actions[i].Delay, 60000u) << i;
  }
  EXPECT_EQ(set->actions[2].Type, SC_ACTION_NONE);
  EXPECT_EQ(set->command, L"");
  EXPECT_EQ(standin::OpenHandleCount(), 0u) << standin::DescribeOpenHandles();
}

TEST(ServiceRecoveryTest, AFailedStepIsReportedWithItsError) {
  struct Case {
    const char* call;  // "": the service is not installed
    const char* report;
  };
  const Case cases[] = {
      {"OpenSCManagerW", "OpenSCManager failed, error 5"},
      {"", "OpenService failed, error 1060"},
      {"ChangeServiceConfig2W", "ChangeServiceConfig2 failed, error 5"},
  };
  for (const Case& c : cases) {
    standin::Reset();
    if (*c.call) {
      standin::InstallService(kService);
      standin::FailCall(c.call, ERROR_ACCESS_DENIED);
    }
    EXPECT_EQ(orvi::SetRestartOnFailure(kService), c.report) << c.call;
    EXPECT_FALSE(standin::ServiceFailureActions(kService).has_value()) << c.call;
    EXPECT_EQ(standin::OpenHandleCount(), 0u) << c.call << standin::DescribeOpenHandles();
  }
}

}  // namespace

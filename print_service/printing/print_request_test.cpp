// A print request's turn at the printer: it waits in order, for a bounded
// time, and prints nothing when the time runs out or its client has gone.
#include "print_service/printing/print_request.h"

#include <gtest/gtest.h>

#include <chrono>

#include "standin/control.h"
#include "standin/control_spooler.h"
#include "support/images.h"

namespace {

using std::chrono::milliseconds;

class PrintRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::Reset();
    standin::InstallQueue(standin::MakeQueue(L"ORVI", 306));
  }
  void TearDown() override {
    EXPECT_EQ(standin::OpenHandleCount(), 0u) << standin::DescribeOpenHandles();
  }
  static std::string Label() { return "h," + test_support::Base64(test_support::SolidPng(12, 12, 9)); }
  std::optional<orvi::PrintRefusal> Print(const orvi::PrintRequest& request, std::string& log) {
    testing::internal::CaptureStdout();
    const auto refusal = orvi::PrintImagePayload(Label(), request);
    log = testing::internal::GetCapturedStdout();
    return refusal;
  }
};

TEST_F(PrintRequestTest, APrintThatCannotHaveThePrinterInTimePrintsNothing) {
  orvi::PrintRequest request;
  request.printName = "ORVI";
  request.printerWait = milliseconds(200);
  std::string log;
  {
    const orvi::PrinterTurn other(orvi::ThePrinter(), milliseconds(0));  // another request's job
    ASSERT_TRUE(other.held());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Print(request, log), orvi::PrintRefusal::PrinterBusy);
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(200));
  }
  EXPECT_EQ(log, "The printer was busy with other requests for 200 ms (1 hold it or wait); nothing printed.\n");
  EXPECT_TRUE(standin::Jobs().empty());
  EXPECT_EQ(Print(request, log), std::nullopt) << log;
  EXPECT_EQ(standin::Jobs().size(), 1u);
}

TEST_F(PrintRequestTest, NothingIsPrintedForAClientThatHasGoneBeforeItsJobStarts) {
  orvi::PrintRequest request;
  request.printName = "ORVI";
  int asked = 0;
  request.clientWaiting = [&] { return ++asked, false; };
  std::string log;
  EXPECT_EQ(Print(request, log), orvi::PrintRefusal::ClientGone);
  EXPECT_EQ(asked, 1);
  EXPECT_NE(log.find("The client closed its connection before its job started; nothing printed.\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(standin::CallCount("StartDocW"), 0);
  EXPECT_TRUE(standin::Jobs().empty());
}

}  // namespace

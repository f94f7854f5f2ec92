// GetPrinterStatus and GetVersion over a loopback socket: the queue's state
// in words and the failures in the words of the other endpoints; the
// project's version.
#include <gtest/gtest.h>
#include <orvi_version.h>

#include <algorithm>

#include "print_service/api/http_server.h"
#include "print_service/printing/printer_status.h"
#include "standin/control.h"
#include "standin/control_spooler.h"
#include "support/loopback_server.h"
#include "support/raw_http.h"

namespace {

std::string Post(int port, const std::string& target) {
  return test_support::ParseRaw(
             test_support::RawExchange(port, "POST " + target +
                                                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                                 "Content-Length: 0\r\n\r\n"))
      .body;
}

std::string Status(int port, const std::string& query) { return Post(port, "/ovapi/GetPrinterStatus" + query); }

std::string Failure(const char* reason) {
  return std::string("{\n\t\"statusCode\":\t\"10002\",\n\t\"resultInfo\":\t\"") + reason + "\"\n}";
}

TEST(PrinterStatusWords, EachStatusBitHasItsWordInOrderAndOfflineIsEitherKind) {
  const struct {
    DWORD status, attributes;
    bool online, paused;
    std::vector<std::string> states;
  } cases[] = {
      {0, 0, true, false, {}},
      {PRINTER_STATUS_PAUSED, 0, true, true, {"paused"}},
      {PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_PAPER_JAM, 0, true, false, {"paper-jam", "paper-out"}},
      {PRINTER_STATUS_OFFLINE, 0, false, false, {"offline"}},
      {0, PRINTER_ATTRIBUTE_WORK_OFFLINE, false, false, {"work-offline"}},
      {PRINTER_STATUS_DOOR_OPEN | PRINTER_STATUS_ERROR, PRINTER_ATTRIBUTE_NETWORK, true, false, {"error", "door-open"}},
      {0x01FFFFFF, PRINTER_ATTRIBUTE_WORK_OFFLINE, false, true,
       {"paused", "error", "pending-deletion", "paper-jam", "paper-out", "manual-feed", "paper-problem", "offline",
        "io-active", "busy", "printing", "output-bin-full", "not-available", "waiting", "processing",
        "initializing", "warming-up", "toner-low", "no-toner", "page-punt", "user-intervention", "out-of-memory",
        "door-open", "server-unknown", "power-save", "work-offline"}},
  };
  for (const auto& c : cases) {
    const orvi::PrinterStatus s = orvi::DescribePrinterStatus(c.status, c.attributes, 3);
    EXPECT_EQ(s.online, c.online) << c.status;
    EXPECT_EQ(s.paused, c.paused) << c.status;
    EXPECT_EQ(s.states, c.states) << c.status;
    EXPECT_EQ(s.jobs, 3u);
  }
}

TEST(StatusEndpointTest, AnswersTheSpoolersStateOrWhyNot) {
  standin::Reset();
  standin::Queue label = standin::MakeQueue(L"ORVI", 306);
  label.status = PRINTER_STATUS_PAPER_OUT;
  label.jobs = 2;
  standin::InstallQueue(label);
  standin::Queue chinese = standin::MakeQueue(L"标签机");
  chinese.attributes = PRINTER_ATTRIBUTE_WORK_OFFLINE;
  standin::InstallQueue(chinese);
  test_support::LoopbackServer server([](httplib::Server& s) { orvi::SetUpServer(s); });

  EXPECT_EQ(Status(server.port(), "?printName=ORVI"),
            "{\n\t\"statusCode\":\t\"10001\",\n\t\"resultInfo\":\t{\n\t\t\"online\":\ttrue,\n\t\t\"paused\":\tfalse,"
            "\n\t\t\"states\":\t[\"paper-out\"],\n\t\t\"jobs\":\t2\n\t}\n}");
  EXPECT_EQ(Status(server.port(), "?printName=%E6%A0%87%E7%AD%BE%E6%9C%BA"),
            "{\n\t\"statusCode\":\t\"10001\",\n\t\"resultInfo\":\t{\n\t\t\"online\":\tfalse,\n\t\t\"paused\":\tfalse,"
            "\n\t\t\"states\":\t[\"work-offline\"],\n\t\t\"jobs\":\t0\n\t}\n}");
  EXPECT_EQ(Status(server.port(), ""), Failure("Printer name is required"));
  EXPECT_EQ(Status(server.port(), "?printName=Nowhere"), Failure("Failed to open printer"));
  standin::FailCall("GetPrinterW", ERROR_ACCESS_DENIED);
  EXPECT_EQ(Status(server.port(), "?printName=ORVI"), Failure("Failed to read printer status"));
  EXPECT_EQ(standin::OpenHandleCount(standin::HandleKind::Printer), 0u);
}

}  // namespace

namespace {

TEST(VersionEndpointTest, AnswersTheProjectVersion) {
  standin::Reset();
  test_support::LoopbackServer server([](httplib::Server& s) { orvi::SetUpServer(s); });
  EXPECT_EQ(Post(server.port(), "/ovapi/GetVersion"),
            "{\n\t\"statusCode\":\t\"10001\",\n\t\"resultInfo\":\t{\n\t\t\"version\":\t\"" ORVI_VERSION
            "\"\n\t}\n}");
  const std::string version = ORVI_VERSION;
  EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;
}

}  // namespace

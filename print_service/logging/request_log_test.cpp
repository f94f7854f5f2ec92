// The print service's log file over the whole server: each request's
// summary line and the lines it logged, under one request number; and the
// answers and standard output it leaves as they were, also when the log's
// folder cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "print_service/api/http_server.h"
#include "print_service/logging/request_summary.h"
#include "print_service/logging/service_log.h"
#include "standin/control.h"
#include "standin/control_spooler.h"
#include "support/images.h"
#include "support/loopback_server.h"
#include "support/raw_http.h"

namespace {

namespace fs = std::filesystem;

const std::wstring kFolder = L"C:\\Users\\user\\AppData\\Local\\ORVI\\Logs";
const std::string kShop = "https://shop.example.com";

std::string ReadLog() {
  std::ifstream in(standin::MapPath(kFolder + L"\\ORVIPrintService.log"), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Request(const std::string& target, const std::string& extraHeaders, const std::string& body) {
  return "POST " + target + " HTTP/1.1\r\n" + extraHeaders + "Content-Type: text/plain\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string Label() { return "data:image/png;base64," + test_support::Base64(test_support::SolidPng(12, 12, 7)); }

struct SummaryCase {
  const char* what;
  std::string request;
  std::string summary;      // the summary line, up to its duration
  std::string loggedLine;   // a line the request logged before it
};

std::vector<SummaryCase> Cases() {
  const std::string label = Label();
  const std::string picture = "h,bm90IGEgcGljdHVyZQ==";
  const std::string length = std::to_string(label.size());
  return {
      {"a printed label",
       Request("/ovapi/PrintImage?printName=ORVI&copies=2", "Host: 127.0.0.1\r\nOrigin: " + kShop + "\r\n", label),
       "POST /ovapi/PrintImage origin=\"https://shop.example.com\" queue=\"ORVI\" copies=\"2\" body=" + length +
           " answer=10001 time=",
       "作业编号："},  // converted from code page 936
      {"a refused picture", Request("/ovapi/PrintImage?printName=ORVI", "Host: 127.0.0.1\r\n", picture),
       "POST /ovapi/PrintImage origin=none queue=\"ORVI\" copies=none body=22 answer=10002 \"Failed to read image\" "
       "time=",
       "Could not load the image tempOV.JPG; nothing printed."},
      {"a refused origin",
       Request("/ovapi/GetPrinters", "Host: 127.0.0.1\r\nOrigin: https://evil.example\r\n", ""),
       "POST /ovapi/GetPrinters origin=\"https://evil.example\" queue=none copies=none body=0 "
       "answer=10002 \"origin not allowed\" HTTP 403 time=",
       ""},
      {"a foreign Host", Request("/ovapi/GetPrinters", "Host: evil.example:6780\r\n", ""),
       "POST /ovapi/GetPrinters origin=none queue=none copies=none body=0 answer=HTTP 403 time=",
       "Refused a request for another host: evil.example:6780"},
      {"a body over the limit, refused before routing",
       "POST /ovapi/PrintImage HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 99999999999\r\n\r\n",
       "POST /ovapi/PrintImage origin=none queue=none copies=none body=99999999999 answer=HTTP 413 time=",
       "Refused a request body over its limit: /ovapi/PrintImage"},
  };
}

const std::regex kLine(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[req (\d+)\] (.*)\r)");

// The request numbers of the lines whose text starts with `text`.
std::vector<std::string> NumbersOf(const std::string& log, const std::string& text) {
  std::vector<std::string> numbers;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, kLine) && m[2].str().rfind(text, 0) == 0) numbers.push_back(m[1]);
  }
  return numbers;
}

class RequestLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::Reset();
    standin::InstallQueue(standin::MakeQueue(L"ORVI", 203));
  }
  void TearDown() override { orvi::UseServiceLog(nullptr); }

  // The answers to the cases, one after another, and what standard output
  // showed meanwhile.
  std::vector<std::string> Exchange(std::string& out) {
    std::vector<std::string> answers;
    testing::internal::CaptureStdout();
    {
      test_support::LoopbackServer server(
          [](httplib::Server& s) { orvi::SetUpServer(s, orvi::ParseOriginPolicy(kShop)); });
      for (const SummaryCase& c : Cases()) answers.push_back(test_support::RawExchange(server.port(), c.request));
    }
    out = testing::internal::GetCapturedStdout();
    return answers;
  }
};

TEST_F(RequestLogTest, EachRequestLeavesItsSummaryUnderTheNumberOfItsLines) {
  orvi::LogWriter log(kFolder, orvi::kServiceLogName);
  orvi::UseServiceLog(&log);
  std::string out;
  Exchange(out);
  log.Stop();
  const std::string text = ReadLog();
  for (const SummaryCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    const auto summaries = NumbersOf(text, c.summary);
    ASSERT_EQ(summaries.size(), 1u) << text;
    if (!c.loggedLine.empty()) {
      EXPECT_EQ(NumbersOf(text, c.loggedLine), summaries) << text;
    }
  }
}

// The log file changes nothing a page or a parent process sees: not when
// it is written, not when its folder cannot be; the lines it could not
// take are counted once it can be written again.
TEST_F(RequestLogTest, AnswersAndStandardOutputAreTheSameWithAWritableOrUnwritableLogOrNone) {
  std::string outWithout;
  const auto without = Exchange(outWithout);

  standin::Reset();
  standin::InstallQueue(standin::MakeQueue(L"ORVI", 203));
  std::string outWritable;
  {
    orvi::LogWriter log(kFolder, orvi::kServiceLogName);
    orvi::UseServiceLog(&log);
    EXPECT_EQ(Exchange(outWritable), without);
    orvi::UseServiceLog(nullptr);
  }
  EXPECT_EQ(outWritable, outWithout);

  standin::Reset();
  standin::InstallQueue(standin::MakeQueue(L"ORVI", 203));
  const fs::path folder = standin::MapPath(kFolder);
  fs::create_directories(folder.parent_path());
  std::ofstream(folder) << "a file where the folder should be";
  orvi::LogWriter log(kFolder, orvi::kServiceLogName);
  orvi::UseServiceLog(&log);
  std::string outUnwritable;
  EXPECT_EQ(Exchange(outUnwritable), without);
  EXPECT_EQ(outUnwritable, outWithout);
  log.Flush();

  fs::remove(folder);
  std::this_thread::sleep_for(orvi::kLogRetryInterval + std::chrono::milliseconds(200));
  orvi::LogToServiceFile("written again");
  log.Stop();
  std::istringstream lines(ReadLog());
  std::string first;
  std::getline(lines, first);
  EXPECT_TRUE(std::regex_search(first, std::regex(R"(\] \d+ log lines are missing before this one: the file could )"
                                                  R"(not be written \(CreateFileW failed with error 3\)\.)")))
      << first;
}

TEST(RequestSummaryTest, EnvelopesAreReadWithoutParsingASuccess) {
  const std::string printed = "{\n\t\"statusCode\":\t\"10001\",\n\t\"resultInfo\":\t\"hahah\"\n}";
  const std::string refused = "{\n\t\"statusCode\":\t\"10002\",\n\t\"resultInfo\":\t\"a \\\"quoted\\\" reason\"\n}";
  ASSERT_TRUE(orvi::ReadEnvelopeAnswer(printed));
  EXPECT_EQ(orvi::ReadEnvelopeAnswer(printed)->statusCode, "10001");
  ASSERT_TRUE(orvi::ReadEnvelopeAnswer(refused));
  EXPECT_EQ(orvi::ReadEnvelopeAnswer(refused)->resultInfo, "a \"quoted\" reason");
  EXPECT_FALSE(orvi::ReadEnvelopeAnswer("<p>Error Status: 404</p>"));
}

// What a page sends is quoted and cut, so that it can neither run on for
// ever nor pass for another field.
TEST(RequestSummaryTest, ValuesThePageSentAreQuotedAndCut) {
  orvi::RequestSummary s;
  s.method = "POST";
  s.path = "/ovapi/PrintImage";
  s.origin = "https://a\" queue=\"fake";
  s.queue = std::string(500, 'q');
  s.bodyBytes = "12";
  s.status = 200;
  s.answer = orvi::EnvelopeAnswer{"10001", ""};
  s.milliseconds = 7;
  EXPECT_EQ(orvi::FormatRequestSummary(s),
            "POST /ovapi/PrintImage origin=\"https://a\\\" queue=\\\"fake\" queue=\"" +
                std::string(orvi::kSummaryValueLimit, 'q') + "...\" copies=none body=12 answer=10001 time=7ms");
}

}  // namespace

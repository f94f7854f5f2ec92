// GetPrinters and PrintImage over a real loopback socket, byte for byte.
#include <gtest/gtest.h>
#include <httplib.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <set>
#include <thread>

#include "print_service/api/copies_param.h"
#include "print_service/api/endpoints.h"
#include "print_service/printing/print_request.h"
#include "standin/control.h"
#include "standin/control_spooler.h"
#include "support/images.h"
#include "support/raw_http.h"
#include "support/test_support.h"

namespace {

using test_support::Base64;
using test_support::Cp936;
using test_support::ParseRaw;
using test_support::RawExchange;

const std::string kJsonHeaders =
    "Access-Control-Allow-Headers: Origin, X-Requested-With, Content-Type, Accept\r\n"
    "Access-Control-Allow-Methods: GET, OPTIONS, POST, HEAD\r\n"
    "Access-Control-Allow-Origin: *\r\n"
    "Connection: close\r\n"
    "Content-Length: LENGTH\r\n"
    "Content-Type: application/json\r\n";

const std::string kPrinted = "{\n\t\"statusCode\":\t\"10001\",\n\t\"resultInfo\":\t\"hahah\"\n}";

std::string SolidPng(uint8_t level) { return test_support::SolidPng(12, 12, level); }

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::filesystem::path ImageFile() {
  return standin::MapPath(std::string("C:\\Users\\Public\\tempOV.JPG"));
}


class PrintingEndpointsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::Reset();
    server_.Post("/ovapi/GetPrinters", orvi::HandleGetPrinters);
    server_.Post("/ovapi/PrintImage", orvi::HandlePrintImage);
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  void TearDown() override {
    server_.stop();
    thread_.join();
    EXPECT_EQ(standin::OpenHandleCount(), 0u) << standin::DescribeOpenHandles();
  }

  std::string Post(const std::string& target, const std::string& body = "",
                   const std::string& contentType = "text/plain") {
    std::string request = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!body.empty() || contentType != "text/plain")
      request += "Content-Type: " + contentType + "\r\n";
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return RawExchange(port_, request);
  }

  // Answer with status, header set and body checked; returns the body.
  std::string PostJson(const std::string& target, const std::string& body = "",
                       const std::string& contentType = "text/plain") {
    const auto response = ParseRaw(Post(target, body, contentType));
    EXPECT_EQ(response.statusLine, "HTTP/1.1 200 OK");
    std::string headers = kJsonHeaders;
    headers.replace(headers.find("LENGTH"), 6, std::to_string(response.body.size()));
    EXPECT_EQ(response.headers, headers);
    return response.body;
  }

  std::string PostJsonLogged(const std::string& target, std::string& log,
                             const std::string& body = "",
                             const std::string& contentType = "text/plain") {
    testing::internal::CaptureStdout();
    std::string answer = PostJson(target, body, contentType);
    log = testing::internal::GetCapturedStdout();
    return answer;
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

TEST_F(PrintingEndpointsTest, TwoQueuesGiveTheTenLineBody) {
  standin::InstallQueue(standin::MakeQueue(L"A"));
  standin::InstallQueue(standin::MakeQueue(L"B"));
  std::string log;
  EXPECT_EQ(PostJsonLogged("/ovapi/GetPrinters", log),
            "{\n\t\"statusCode\":\t\"10001\",\n\t\"resultInfo\":\t{\n\t\t\"printers\":\t[{\n"
            "\t\t\t\t\"name\":\t\"A\"\n\t\t\t}, {\n\t\t\t\t\"name\":\t\"B\"\n\t\t\t}]\n\t}\n}");
  EXPECT_EQ(log, "000===\n\n\nnumber 2\n");
}

TEST_F(PrintingEndpointsTest, NoQueueGivesTheSixLineBody) {
  EXPECT_EQ(PostJson("/ovapi/GetPrinters?onlySupported=1"),
            "{\n\t\"statusCode\":\t\"10001\",\n\t\"resultInfo\":\t{\n\t\t\"printers\":\t[]\n\t}\n}");
}

struct FlagCase {
  std::string target;
  std::string body;
  std::string contentType;
  std::string flags;
  bool listsOffice;
};

TEST_F(PrintingEndpointsTest, FlagsComeFromQueryOrFormFieldsWhateverTheValue) {
  standin::InstallQueue(standin::MakeQueue(L"ORVI"));
  standin::InstallQueue(standin::MakeQueue(L"Office"));
  const FlagCase cases[] = {
      {"/ovapi/GetPrinters?onlySupported=0", "", "text/plain", "001", false},
      {"/ovapi/GetPrinters?onlySupported=false&onlyLocal=", "", "text/plain", "101", false},
      {"/ovapi/GetPrinters?onlysupported=1", "", "text/plain", "000", true},
      {"/ovapi/GetPrinters", "onlySupported=1&onlyOnline=x", "application/x-www-form-urlencoded",
       "011", false},
      {"/ovapi/GetPrinters", "{\"onlySupported\": 1}", "application/json", "000", true},
  };
  for (const FlagCase& c : cases) {
    std::string log;
    const std::string body = PostJsonLogged(c.target, log, c.body, c.contentType);
    EXPECT_EQ(log.substr(0, 7), c.flags + "===\n") << c.target << " " << c.body;
    EXPECT_NE(body.find("\"ORVI\""), std::string::npos) << c.target << " " << c.body;
    EXPECT_EQ(body.find("\"Office\"") != std::string::npos, c.listsOffice)
        << c.target << " " << c.body;
  }
}

TEST_F(PrintingEndpointsTest, ChineseQueueNamesGoOutAsCodePage936Bytes) {
  standin::InstallQueue(standin::MakeQueue(L"标签"));
  EXPECT_NE(PostJson("/ovapi/GetPrinters").find("\"" + Cp936("标签") + "\""), std::string::npos);
}

// The first parameter named exactly printName names the queue, so a
// cache-buster or a version parameter cannot re-route the label; without
// one, the last parameter in name order does, as it always has.
TEST_F(PrintingEndpointsTest, PrintsOnTheQueueTheRequestNames) {
  standin::InstallQueue(standin::MakeQueue(L"ORVI", 306));
  standin::InstallQueue(standin::MakeQueue(L"Label", 306));
  const std::string body = "data:image/png;base64," + Base64(SolidPng(0));
  std::string log;
  EXPECT_EQ(PostJsonLogged("/ovapi/PrintImage?b=Label&a=ORVI", log, body), kPrinted);
  EXPECT_TRUE(StartsWith(log, "a = ORVI\nb = Label\na = ORVI\nb = Label\n\nPicture")) << log;
  EXPECT_NE(log.find("pic file is save to tempOV\nstart print\n"), std::string::npos);
  const struct {
    std::string query;
    std::wstring queue;
  } cases[] = {
      {"?printName=ORVI", L"ORVI"},
      {"", L"ORVI"},  // no parameter: the default queue
      {"?printName=ORVI&t=123", L"ORVI"},
      {"?v=2&printName=Label", L"Label"},
      {"?printName=Label&printName=ORVI", L"Label"},
      {"?printname=Label&z=ORVI", L"ORVI"},  // another spelling is any parameter
  };
  for (const auto& c : cases) EXPECT_EQ(PostJson("/ovapi/PrintImage" + c.query, body), kPrinted) << c.query;
  auto jobs = standin::Jobs();
  ASSERT_EQ(jobs.size(), 1u + std::size(cases));
  EXPECT_EQ(jobs[0].queue, L"Label");
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(jobs[i + 1].queue, cases[i].queue) << cases[i].query;
  for (const auto& job : jobs) {
    ASSERT_EQ(job.pages.size(), 1u);
    EXPECT_EQ(job.pages[0].At(11, 11), 0xFF000000u);
  }
}

std::string Refused(const std::string& reason) {
  return "{\n\t\"statusCode\":\t\"10002\",\n\t\"resultInfo\":\t\"" + reason + "\"\n}";
}

struct RefusalCase {
  const char* what;
  std::string query;
  std::string body;
  std::string contentType;
  const char* failingCall;  // made to fail for this request, or null
  std::string reason;
  std::string logLine;  // one line the log must hold
};

// Each refusal is answered with its reason; nothing reaches the spooler, and
// no earlier label is printed in its place (label A was printed first).
// Afterwards the service prints as before, byte for byte.
TEST_F(PrintingEndpointsTest, EveryRefusalSaysWhyAndPrintsNothing) {
  standin::InstallQueue(standin::MakeQueue(L"ORVI", 306));
  const std::string labelA = "h," + Base64(SolidPng(7));
  const std::string multipart =
      "--XyZ\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"a.png\"\r\n"
      "Content-Type: image/png\r\n\r\nh," + Base64(SolidPng(200)) + "\r\n--XyZ--\r\n";
  const RefusalCase cases[] = {
      {"empty body", "?printName=ORVI", "", "text/plain", nullptr, "Image is required", " pic data is empty "},
      {"no comma", "?printName=ORVI", Base64(SolidPng(9)), "text/plain", nullptr, "Image is required",
       " pic data is empty "},
      {"nothing after the comma", "?printName=ORVI", "data:image/png;base64,", "text/plain", nullptr,
       "Image is required", " pic data is empty "},
      {"multipart", "?printName=ORVI", multipart, "multipart/form-data; boundary=XyZ", nullptr,
       "Image is required", "PrintImage: no part of a multipart body carries the image; nothing printed."},
      {"not a picture", "?printName=ORVI", "h," + Base64("not a picture at all"), "text/plain", nullptr,
       "Failed to read image", "Could not load the image tempOV.JPG; nothing printed."},
      {"a picture that does not decode", "?printName=ORVI", "h," + Base64(test_support::DeclaredPng(300, 200)),
       "text/plain", nullptr, "Failed to read image", "Could not load the image tempOV.JPG; nothing printed."},
      {"unknown queue", "?printName=Nope", labelA, "text/plain", nullptr, "Failed to open printer",
       Cp936("无法打开打印机: ") + "1801"},
      {"too many pixels", "?printName=ORVI", "h," + Base64(test_support::DeclaredPng(12000, 12000)), "text/plain",
       nullptr, "Image is too large",
       "Image of 12000 x 12000 pixels is over the limit of 25000000 pixels; nothing printed."},
      {"longer than any paper", "?printName=ORVI", "h," + Base64(test_support::DeclaredPng(39330, 12)),
       "text/plain", nullptr, "Label is too large for the paper",
       "Image of 39330 x 12 pixels has no paper size; nothing printed."},
      {"smaller than any paper", "?printName=ORVI", "h," + Base64(test_support::DeclaredPng(1, 1)), "text/plain",
       nullptr, "Label is too small for the paper",
       "Image of 1 x 1 pixels is under a tenth of a millimetre; nothing printed."},
      {"no device mode", "?printName=ORVI", labelA, "text/plain", "DocumentPropertiesW",
       "Failed to read printer settings", "Could not read the printer's device mode: size -1"},
      {"no device context", "?printName=ORVI", labelA, "text/plain", "CreateDCW", "Failed to create printer DC",
       "Could not create printer DC: 5"},
      {"document refused", "?printName=ORVI", labelA, "text/plain", "StartDocW", "Spooler refused the job",
       Cp936("作业编号：-1")},
      {"document not ended", "?printName=ORVI", labelA, "text/plain", "EndDoc", "Spooler refused the job",
       "EndDoc failed: 5"},
  };
  EXPECT_EQ(PostJson("/ovapi/PrintImage?printName=ORVI", labelA), kPrinted);
  for (const RefusalCase& c : cases) {
    const auto jobsBefore = standin::Jobs();
    if (c.failingCall) standin::FailCall(c.failingCall, ERROR_ACCESS_DENIED, 1);
    std::string log;
    EXPECT_EQ(PostJsonLogged("/ovapi/PrintImage" + c.query, log, c.body, c.contentType), Refused(c.reason))
        << c.what;
    EXPECT_NE(log.find(c.logLine + "\n"), std::string::npos) << c.what << "\n" << log;
    const auto jobs = standin::Jobs();
    const bool started = std::string(c.failingCall ? c.failingCall : "") == "EndDoc";
    ASSERT_EQ(jobs.size(), jobsBefore.size() + (started ? 1 : 0)) << c.what;
    if (started) {
      EXPECT_FALSE(jobs.back().ended) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(ImageFile())) << c.what;
    standin::ClearFailures();
  }
  EXPECT_EQ(PostJson("/ovapi/PrintImage?printName=ORVI", "h," + Base64(SolidPng(90))), kPrinted);
  ASSERT_FALSE(standin::Jobs().empty());
  EXPECT_EQ(standin::Jobs().back().pages.at(0).At(0, 0), 0xFF5A5A5Au);
  EXPECT_FALSE(std::filesystem::exists(ImageFile()));
}

// Sends the request and closes the sending side, so the server meets the end
// of the stream where the body should go on; returns what it sent back.
std::string SendThenHangUp(int port, const std::string& request) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    shutdown(fd, SHUT_WR);
    timeval wait{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char buffer[4096];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return answer;
}

TEST_F(PrintingEndpointsTest, ABodyCutShortIsNeitherSavedNorPrinted) {
  standin::InstallQueue(standin::MakeQueue(L"ORVI", 306));
  PostJson("/ovapi/PrintImage?printName=ORVI", "h," + Base64(SolidPng(7)));
  const size_t jobsBefore = standin::Jobs().size();
  const std::string image = "h," + Base64(SolidPng(200));
  const std::string head = "POST /ovapi/PrintImage?printName=ORVI HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  struct Case {
    const char* what;
    std::string request;
  };
  const Case cases[] = {
      {"half of a declared length",
       head + "Content-Length: " + std::to_string(image.size()) + "\r\n\r\n" + image.substr(0, image.size() / 2)},
      {"chunked without its last chunk",
       head + "Transfer-Encoding: chunked\r\n\r\n10\r\n" + image.substr(0, 16) + "\r\n"},
      {"multipart cut inside a part",
       head + "Content-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: 500\r\n\r\n"
              "--XyZ\r\nContent-Disposition: form-data; name=\"pic\"\r\n\r\nh,QUJD"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    const auto answer = ParseRaw(SendThenHangUp(port_, c.request));
    const std::string log = testing::internal::GetCapturedStdout();
    // The client shut down only its sending side: it still reads the answer.
    EXPECT_EQ(answer.statusLine, "HTTP/1.1 400 Bad Request") << c.what;
    EXPECT_NE(log.find("PrintImage: the request body did not arrive whole; nothing printed.\n"), std::string::npos)
        << c.what << "\n" << log;
    EXPECT_EQ(log.find("start print"), std::string::npos) << c.what;
    EXPECT_FALSE(std::filesystem::exists(ImageFile())) << c.what;
    EXPECT_EQ(standin::Jobs().size(), jobsBefore) << c.what;
  }
}

TEST(CopiesParam, AWholeNumberFromOneTo999) {
  const struct {
    std::string value;
    std::optional<int> copies;
  } cases[] = {{"1", 1},           {"3", 3},           {"999", 999},       {"007", 7},
               {"0", std::nullopt}, {"1000", std::nullopt}, {"-1", std::nullopt}, {"+2", std::nullopt},
               {"2.0", std::nullopt}, {"", std::nullopt}, {" 2", std::nullopt}, {"0x10", std::nullopt},
               {"99999999999", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(orvi::ParseCopies(c.value), c.copies) << c.value;
}

// Copies are pages of one job; a value that is not a whole number in range
// prints nothing and says so; "copies" never names a queue.
TEST_F(PrintingEndpointsTest, CopiesArePagesOfOneJob) {
  standin::InstallQueue(standin::MakeQueue(L"ORVI", 306));
  const std::string body = "h," + Base64(SolidPng(40));
  EXPECT_EQ(PostJson("/ovapi/PrintImage?printName=ORVI&copies=3", body), kPrinted);
  EXPECT_EQ(PostJson("/ovapi/PrintImage?a=ORVI&copies=2", body), kPrinted);
  for (const char* bad : {"0", "1000", "two", ""})
    EXPECT_EQ(PostJson(std::string("/ovapi/PrintImage?printName=ORVI&copies=") + bad, body),
              "{\n\t\"statusCode\":\t\"10002\",\n\t\"resultInfo\":\t\"Copies must be a whole number from 1 to 999\"\n}")
        << bad;
  const auto jobs = standin::Jobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].queue, L"ORVI");
  ASSERT_EQ(jobs[0].pages.size(), 3u);
  for (const auto& page : jobs[0].pages) EXPECT_EQ(page.pixels, jobs[0].pages[0].pixels);
  EXPECT_EQ(jobs[0].pages[2].At(5, 5), 0xFF282828u);
  EXPECT_EQ(jobs[1].queue, L"ORVI");
  EXPECT_EQ(jobs[1].pages.size(), 2u);
}

// A client that has closed its connection (or shut down its sending side,
// which looks the same) before its job starts gets nothing printed: one
// that gave up would send the label again and get it twice. A half-closed
// client still gets its answer, which says so.
TEST_F(PrintingEndpointsTest, NothingIsPrintedForAClientThatHasGone) {
  standin::InstallQueue(standin::MakeQueue(L"ORVI", 306));
  const std::string body = "h," + Base64(SolidPng(7));
  testing::internal::CaptureStdout();
  const auto answer = ParseRaw(SendThenHangUp(
      port_, "POST /ovapi/PrintImage?printName=ORVI HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                 std::to_string(body.size()) + "\r\n\r\n" + body));
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(answer.statusLine, "HTTP/1.1 200 OK");
  EXPECT_EQ(answer.body, Refused("Connection closed before printing"));
  EXPECT_NE(log.find("The client closed its connection before its job started; nothing printed.\n"),
            std::string::npos)
      << log;
  EXPECT_TRUE(standin::Jobs().empty());
}

// The answer is a 400 (the full server adds its error page to it).
TEST_F(PrintingEndpointsTest, ABodyThatStallsIsRefusedAfterTheReadTimeout) {
  server_.set_read_timeout(1, 0);  // the served 5 s would only make the test slow
  standin::InstallQueue(standin::MakeQueue(L"ORVI", 306));
  test_support::RawConnection conn(port_);
  ASSERT_TRUE(conn.connected());
  testing::internal::CaptureStdout();
  conn.Send("POST /ovapi/PrintImage HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\nh,QUJD");
  const std::string answer = conn.ReadResponse(5000);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(answer, "HTTP/1.1 400 Bad Request\r\n" + kJsonHeaders.substr(0, kJsonHeaders.find("Connection")) +
                        "Connection: close\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(log.find("start print"), std::string::npos) << log;
  EXPECT_TRUE(standin::Jobs().empty());
}

TEST_F(PrintingEndpointsTest, ParallelRequestsEachPrintTheirOwnImage) {
  standin::InstallQueue(standin::MakeQueue(L"ORVI", 306));
  const uint8_t levels[] = {10, 60, 110, 160, 210, 250};
  std::vector<std::thread> clients;
  testing::internal::CaptureStdout();
  for (uint8_t level : levels)
    clients.emplace_back([this, level] {
      const auto r = ParseRaw(Post("/ovapi/PrintImage?printName=ORVI", "h," + Base64(SolidPng(level))));
      EXPECT_EQ(r.body, kPrinted);
    });
  for (auto& c : clients) c.join();
  testing::internal::GetCapturedStdout();
  std::set<uint32_t> printed;
  for (const auto& job : standin::Jobs()) {
    ASSERT_EQ(job.pages.size(), 1u);
    const standin::Page& page = job.pages[0];
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) ASSERT_EQ(page.At(x, y), page.At(0, 0)) << "mixed image";
    printed.insert(page.At(0, 0));
  }
  std::set<uint32_t> sent;
  for (uint8_t level : levels) sent.insert(0xFF000000u | level * 0x010101u);
  EXPECT_EQ(printed, sent);
}

// Whatever another user of the PC put in the shared folder under the
// image file's name, the label prints, and the log says why no file was
// written.
TEST_F(PrintingEndpointsTest, ALabelPrintsWhateverIsPlantedInTheSharedFolder) {
  standin::InstallQueue(standin::MakeQueue(L"ORVI", 306));
  std::filesystem::create_directories(ImageFile().parent_path());
  const struct {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"a folder", [] { std::filesystem::create_directory(ImageFile()); }},
      {"a read-only file",
       [] {
         std::ofstream(ImageFile(), std::ios::binary) << "planted";
         std::filesystem::permissions(ImageFile(), std::filesystem::perms::owner_read);
       }},
  };
  for (const auto& c : cases) {
    c.plant();
    std::string log;
    EXPECT_EQ(PostJsonLogged("/ovapi/PrintImage?printName=ORVI", log, "h," + Base64(SolidPng(33))), kPrinted)
        << c.what;
    EXPECT_NE(log.find("; the label is printed from memory.\n"), std::string::npos) << c.what << "\n" << log;
    ASSERT_FALSE(standin::Jobs().empty()) << c.what;
    EXPECT_EQ(standin::Jobs().back().pages.at(0).At(0, 0), 0xFF212121u) << c.what;
    std::filesystem::remove(ImageFile());
  }
  EXPECT_EQ(standin::Jobs().size(), 2u);
}

// Prints waiting for the printer hold their workers: beyond the slots for
// such requests another print is refused at once, so that the workers are
// never all waiting; the waiting ones print in turn.
TEST_F(PrintingEndpointsTest, PrintsBeyondTheWaitingSlotsAreRefusedAtOnce) {
  server_.set_long_request_limit(1);
  standin::InstallQueue(standin::MakeQueue(L"ORVI", 306));
  const std::string body = "h," + Base64(SolidPng(44));
  testing::internal::CaptureStdout();
  std::future<std::string> waiting;
  std::string refused;
  {
    const orvi::PrinterTurn held(orvi::ThePrinter(), std::chrono::milliseconds(0));  // another job prints
    waiting = std::async(std::launch::async, [&] { return Post("/ovapi/PrintImage?printName=ORVI", body); });
    while (orvi::ThePrinter().Queued() < 2) std::this_thread::yield();
    refused = Post("/ovapi/PrintImage?printName=ORVI", body);
  }
  const auto printed = ParseRaw(waiting.get());
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(ParseRaw(refused).body, Refused("Printer is busy"));
  EXPECT_NE(log.find("PrintImage: as many prints as the service takes at once are waiting; nothing printed.\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(printed.body, kPrinted);
  EXPECT_EQ(standin::Jobs().size(), 1u);
}

// 999 copies of a page-sized label hold the printer for one page where the
// driver makes copies, and are refused at once where it does not; a second
// client's label meanwhile prints and is answered promptly.
TEST_F(PrintingEndpointsTest, NineHundredNinetyNineCopiesHoldThePrinterForOnePageAtMost) {
  standin::Queue copier = standin::MakeQueue(L"Copier", 306);
  copier.maxCopies = 9999;
  standin::InstallQueue(copier);
  standin::InstallQueue(standin::MakeQueue(L"ORVI", 306));
  const std::string pageSized = "h," + Base64(test_support::SolidPng(2300, 3300, 0));
  testing::internal::CaptureStdout();
  for (const char* queue : {"Copier", "ORVI"}) {
    auto copies = std::async(std::launch::async, [&] {
      return ParseRaw(Post(std::string("/ovapi/PrintImage?copies=999&printName=") + queue, pageSized)).body;
    });
    const auto start = std::chrono::steady_clock::now();
    const auto second = ParseRaw(Post("/ovapi/PrintImage?printName=ORVI", "h," + Base64(SolidPng(55))));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(second.body, kPrinted) << queue;
    EXPECT_LT(took, std::chrono::seconds(20)) << queue;
    EXPECT_EQ(copies.get(), std::string(queue) == "Copier" ? kPrinted : Refused("Too many copies of a label this large"))
        << queue;
  }
  testing::internal::GetCapturedStdout();
  size_t copierJobs = 0;
  for (const auto& job : standin::Jobs()) {
    if (job.queue != L"Copier") continue;
    ++copierJobs;
    EXPECT_EQ(job.pages.size(), 1u);
    EXPECT_EQ(job.devmode.dmCopies, 999);
  }
  EXPECT_EQ(copierJobs, 1u);
  EXPECT_EQ(standin::Jobs().size(), 3u) << "the refused copies reached the spooler";
}

}  // namespace

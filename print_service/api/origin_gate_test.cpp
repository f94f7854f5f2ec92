// The server with an active origin policy, over a loopback socket, byte
// for byte: listed origins and requests without an Origin header are
// served; other origins get 403 and nothing is listed, resolved or printed.
#include "print_service/api/origin_gate.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "print_service/api/http_server.h"
#include "standin/control.h"
#include "standin/control_spooler.h"
#include "support/raw_http.h"

namespace {

using test_support::ParseRaw;
using test_support::RawConnection;

const std::string kCors =
    "Access-Control-Allow-Headers: Origin, X-Requested-With, Content-Type, Accept\r\n"
    "Access-Control-Allow-Methods: GET, OPTIONS, POST, HEAD\r\n"
    "Access-Control-Allow-Origin: *\r\n";
const std::string kRefusal = "{\n\t\"statusCode\":\t\"10002\",\n\t\"resultInfo\":\t\"origin not allowed\"\n}";
const std::string kRefusalAnswer = "HTTP/1.1 403 Forbidden\r\n" + kCors +
                                   "Connection: close\r\nContent-Length: " + std::to_string(kRefusal.size()) +
                                   "\r\nContent-Type: application/json\r\n\r\n" + kRefusal;

const char* kListed = "http://localhost:8080";

std::string Request(const std::string& method, const std::string& target, const std::string& origin,
                    const std::string& body = "", const std::string& connection = "close",
                    const std::string& contentType = "text/plain") {
  std::string r = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: " + connection + "\r\n";
  if (!origin.empty()) r += "Origin: " + origin + "\r\n";
  if (!body.empty()) {
    r += "Content-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  }
  return r + "\r\n" + body;
}

class OriginGateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::Reset();
    standin::InstallQueue(standin::MakeQueue(L"ORVI", 300));
    orvi::SetUpServer(server_, orvi::ParseOriginPolicy(std::string(kListed) + " https://shop.example.com"));
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    listener_ = std::thread([this] { server_.listen_after_bind(); });
  }
  void TearDown() override {
    server_.stop();
    listener_.join();
  }

  std::string Exchange(const std::string& request) { return test_support::RawExchange(port_, request); }
  // The calls through which the endpoints list, resolve and print.
  static int WorkDone() {
    return standin::CallCount("EnumPrintersW") + standin::CallCount("OpenPrinterW") + standin::CallCount("_wfopen") +
           standin::CallCount("StartDocW");
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread listener_;
};

TEST_F(OriginGateTest, UnlistedOriginsAreRefusedBeforeAnyWork) {
  const std::string image = "data:image/png;base64,AAAA";
  const std::string requests[] = {
      Request("OPTIONS", "/ovapi/GetPrinters", "https://evil.example"),
      Request("OPTIONS", "/ovapi/PrintImage", "http://localhost:8081"),
      Request("OPTIONS", "/ovapi/GetPrinterResolution", "null"),
      Request("POST", "/ovapi/GetPrinters", "https://evil.example", "{}"),
      Request("POST", "/ovapi/GetPrinterResolution?printName=ORVI", "http://localhost", "{}"),
      Request("POST", "/ovapi/PrintImage?printName=ORVI", "https://shop.example.com:8443", image),
      Request("POST", "/ovapi/GetPrinters", "https://evil.example", "onlyLocal=1", "close",
              "application/x-www-form-urlencoded"),
      Request("GET", "/", "https://evil.example"),
  };
  for (const std::string& request : requests) {
    EXPECT_EQ(Exchange(request), kRefusalAnswer) << request;
  }
  EXPECT_EQ(WorkDone(), 0);
}

TEST_F(OriginGateTest, ListedOriginsAndLocalProgramsAreServed) {
  const std::string preflight =
      "HTTP/1.1 204 No Content\r\n" + kCors + "Connection: close\r\nContent-Length: 0\r\n\r\n";
  EXPECT_EQ(Exchange(Request("OPTIONS", "/ovapi/PrintImage", kListed)), preflight);
  EXPECT_EQ(Exchange(Request("OPTIONS", "/ovapi/PrintImage", "HTTPS://SHOP.EXAMPLE.COM:443")), preflight);
  for (const char* origin : {kListed, ""}) {
    const auto answer = ParseRaw(Exchange(Request("POST", "/ovapi/GetPrinters", origin, "{}")));
    EXPECT_EQ(answer.statusLine, "HTTP/1.1 200 OK") << origin;
    EXPECT_NE(answer.body.find("\"ORVI\""), std::string::npos) << origin << answer.body;
  }
  EXPECT_GT(standin::CallCount("EnumPrintersW"), 0);
}

// A refused body is read to its end, so that the connection's next request
// is read where the client sent it and never inside that body (where bytes
// of the page's choosing, read as a request without an Origin header, would
// be served). The body is larger than what the server reads ahead.
TEST_F(OriginGateTest, ARefusedBodyIsReadToItsEnd) {
  const std::string padding(20000, 'a');
  const std::string multipart = "--b\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\n" + padding + "\r\n--b--\r\n";
  const std::string bodies[][2] = {{"text/plain", padding}, {"multipart/form-data; boundary=b", multipart}};
  for (const auto& [contentType, body] : bodies) {
    RawConnection conn(port_);
    ASSERT_TRUE(conn.connected());
    conn.Send(
        Request("POST", "/ovapi/PrintImage?printName=ORVI", "https://evil.example", body, "keep-alive", contentType));
    EXPECT_EQ(ParseRaw(conn.ReadResponse()).statusLine, "HTTP/1.1 403 Forbidden") << contentType;
    conn.Send(Request("GET", "/", ""));
    EXPECT_EQ(conn.ReadResponse(),
              "HTTP/1.1 302 Found\r\nConnection: close\r\nContent-Length: 0\r\nLocation: /hi\r\n\r\n")
        << contentType;
    EXPECT_TRUE(conn.ClosedByServer()) << contentType;
  }
  EXPECT_EQ(WorkDone(), 0);
}

}  // namespace

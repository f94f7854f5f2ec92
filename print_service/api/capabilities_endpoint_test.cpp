// GetPrinterCapabilities over a loopback socket: what each kind of queue
// takes, byte for byte, and the failures in the words of the other
// endpoints; the paper arithmetic on its own.
#include <gtest/gtest.h>

#include <string>

#include "print_service/api/http_server.h"
#include "print_service/printing/printer_capabilities.h"
#include "standin/control.h"
#include "standin/control_demo.h"
#include "standin/control_spooler.h"
#include "support/loopback_server.h"
#include "support/raw_http.h"

namespace {

std::string Capabilities(int port, const std::string& query) {
  return test_support::ParseRaw(test_support::RawExchange(
                                    port, "POST /ovapi/GetPrinterCapabilities" + query +
                                              " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                              "Content-Length: 0\r\n\r\n"))
      .body;
}

std::string Failure(const char* reason) {
  return std::string("{\n\t\"statusCode\":\t\"10002\",\n\t\"resultInfo\":\t\"") + reason + "\"\n}";
}

// A paper as an element of the list, three levels deep.
std::string PaperText(const char* name, int width, int length) {
  return std::string("{\n\t\t\t\t\"name\":\t\"") + name + "\",\n\t\t\t\t\"width\":\t" +
         std::to_string(width) + ",\n\t\t\t\t\"length\":\t" + std::to_string(length) + "\n\t\t\t}";
}

class CapabilitiesEndpointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::Reset();
    ASSERT_TRUE(standin::InstallQueuesFromList(
        "Q52 Label Printer@203;ORVI300@300+head=56;Office Laser@600+network"));
    standin::InstallQueue(standin::MakeQueue(L"Plain"));
  }
  void TearDown() override { EXPECT_EQ(standin::OpenHandleCount(), 0u) << standin::DescribeOpenHandles(); }
  test_support::LoopbackServer server{[](httplib::Server& s) { orvi::SetUpServer(s); }};
};

// A 4-inch 203-dpi label printer with 4 x 6 inch labels loaded.
TEST_F(CapabilitiesEndpointTest, ALabelPrinterReportsItsDriverDotsStockAndPapers) {
  const std::string papers = "[" + PaperText("4 x 6 in", 1016, 1524) + ", " + PaperText("4 x 4 in", 1016, 1016) +
                             ", " + PaperText("4 x 3 in", 1016, 762) + ", " + PaperText("4 x 2 in", 1016, 508) +
                             ", " + PaperText("100 x 150 mm", 1000, 1500) + ", " +
                             PaperText("100 x 50 mm", 1000, 500) + ", " + PaperText("2 x 1 in", 508, 254) + ", " +
                             PaperText("50 x 30 mm", 500, 300) + ", " + PaperText("2 x 2 in", 508, 508) + "]";
  EXPECT_EQ(Capabilities(server.port(), "?printName=Q52+Label+Printer"),
            "{\n\t\"statusCode\":\t\"10001\",\n\t\"resultInfo\":\t{\n"
            "\t\t\"driver\":\t\"ORVI Label Driver\",\n\t\t\"labelPrinter\":\ttrue,\n"
            "\t\t\"xDpi\":\t203,\n\t\t\"yDpi\":\t203,\n\t\t\"printQuality\":\t203,\n\t\t\"pageDotsPerMm\":\t8,\n"
            "\t\t\"landscapeRotation\":\t90,\n"
            "\t\t\"paper\":\t{\n\t\t\t\"name\":\t\"4 x 6 in\",\n\t\t\t\"width\":\t1016,\n\t\t\t\"length\":\t1524\n\t\t},\n"
            "\t\t\"maxPaper\":\t{\n\t\t\t\"width\":\t1040,\n\t\t\t\"length\":\t10000\n\t\t},\n"
            "\t\t\"minPaper\":\t{\n\t\t\t\"width\":\t100,\n\t\t\t\"length\":\t60\n\t\t},\n"
            "\t\t\"papers\":\t" + papers + ",\n"
            "\t\t\"printable\":\t{\n\t\t\t\"x\":\t0,\n\t\t\t\"y\":\t0,\n\t\t\t\"width\":\t812,\n"
            "\t\t\t\"height\":\t1218\n\t\t}\n\t}\n}");
}

// A driver that reports no papers and no extents: nulls and an empty list,
// and the page the information context reports as the stock.
TEST_F(CapabilitiesEndpointTest, ADriverThatReportsLittleGivesNullsAndItsPage) {
  EXPECT_EQ(Capabilities(server.port(), "?printName=Plain"),
            "{\n\t\"statusCode\":\t\"10001\",\n\t\"resultInfo\":\t{\n"
            "\t\t\"driver\":\t\"Generic Driver\",\n\t\t\"labelPrinter\":\tfalse,\n"
            "\t\t\"xDpi\":\t300,\n\t\t\"yDpi\":\t300,\n\t\t\"printQuality\":\t300,\n\t\t\"pageDotsPerMm\":\t12,\n"
            "\t\t\"landscapeRotation\":\t90,\n"
            "\t\t\"paper\":\t{\n\t\t\t\"name\":\t\"\",\n\t\t\t\"width\":\t2159,\n\t\t\t\"length\":\t2794\n\t\t},\n"
            "\t\t\"maxPaper\":\tnull,\n\t\t\"minPaper\":\tnull,\n\t\t\"papers\":\t[],\n"
            "\t\t\"printable\":\t{\n\t\t\t\"x\":\t0,\n\t\t\t\"y\":\t0,\n\t\t\t\"width\":\t2550,\n"
            "\t\t\t\"height\":\t3300\n\t\t}\n\t}\n}");
}

// The 2-inch 300-dpi printer takes only the stock that fits its head; the
// office printer is no label printer.
TEST_F(CapabilitiesEndpointTest, NarrowPrinterAndOfficePrinter) {
  const std::string narrow = Capabilities(server.port(), "?printName=ORVI300");
  EXPECT_NE(narrow.find("\"pageDotsPerMm\":\t12,"), std::string::npos) << narrow;
  EXPECT_NE(narrow.find("\"paper\":\t{\n\t\t\t\"name\":\t\"2 x 1 in\",\n\t\t\t\"width\":\t508,"), std::string::npos)
      << narrow;
  EXPECT_NE(narrow.find("\"maxPaper\":\t{\n\t\t\t\"width\":\t560,"), std::string::npos) << narrow;
  EXPECT_EQ(narrow.find("4 x 6 in"), std::string::npos) << narrow;
  EXPECT_NE(narrow.find("\"width\":\t600,\n\t\t\t\"height\":\t300\n"), std::string::npos) << narrow;

  const std::string office = Capabilities(server.port(), "?printName=Office+Laser");
  EXPECT_NE(office.find("\"labelPrinter\":\tfalse,"), std::string::npos) << office;
  EXPECT_NE(office.find("\"paper\":\t{\n\t\t\t\"name\":\t\"Letter\",\n\t\t\t\"width\":\t2159,"), std::string::npos)
      << office;
}

TEST_F(CapabilitiesEndpointTest, FailuresAreAnsweredInTheWordsOfTheOtherEndpoints) {
  EXPECT_EQ(Capabilities(server.port(), ""), Failure("Printer name is required"));
  EXPECT_EQ(Capabilities(server.port(), "?printName=Nowhere"), Failure("Failed to open printer"));
  standin::FailCall("GetPrinterW", ERROR_ACCESS_DENIED);
  EXPECT_EQ(Capabilities(server.port(), "?printName=ORVI300"), Failure("Failed to read printer settings"));
  standin::ClearFailures();
  standin::FailCall("DocumentPropertiesW", ERROR_ACCESS_DENIED);
  EXPECT_EQ(Capabilities(server.port(), "?printName=ORVI300"), Failure("Failed to read printer settings"));
  standin::ClearFailures();
  standin::FailCall("CreateICW", ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Capabilities(server.port(), "?printName=ORVI300"), Failure("Failed to create printer DC"));
}

TEST(PrinterCapabilities, ExtentsUnpackAsWidthThenLength) {
  EXPECT_FALSE(orvi::UnpackExtent(-1));
  EXPECT_FALSE(orvi::UnpackExtent(0));
  EXPECT_FALSE(orvi::UnpackExtent(1040));  // no length
  const auto extent = orvi::UnpackExtent(static_cast<int>(1040u | (10000u << 16)));
  ASSERT_TRUE(extent);
  EXPECT_EQ(extent->width, 1040);
  EXPECT_EQ(extent->length, 10000);
}

// The stock loaded: the listed paper of the device mode's number, else its
// custom size, else the page of the information context.
TEST(PrinterCapabilities, DefaultPaperComesFromTheDeviceModeFirst) {
  const std::vector<orvi::ListedPaper> listed = {{257, {"4 x 6 in", {1016, 1524}}}, {258, {"2 x 1 in", {508, 254}}}};
  const orvi::PaperExtent physical{2159, 2794};
  DEVMODEW listedPaper{};
  listedPaper.dmFields = DM_PAPERSIZE;
  listedPaper.dmPaperSize = 258;
  DEVMODEW unlisted = listedPaper;
  unlisted.dmPaperSize = 300;
  DEVMODEW custom{};
  custom.dmFields = DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
  custom.dmPaperWidth = 580;
  custom.dmPaperLength = 400;
  DEVMODEW customWithoutLength = custom;
  customWithoutLength.dmFields = DM_PAPERWIDTH;
  const struct {
    const DEVMODEW& devmode;
    std::string name;
    int width, length;
  } cases[] = {
      {listedPaper, "2 x 1 in", 508, 254},
      {unlisted, "", 2159, 2794},
      {custom, "", 580, 400},
      {customWithoutLength, "", 2159, 2794},
  };
  for (const auto& c : cases) {
    const orvi::Paper paper = orvi::DefaultPaper(c.devmode, listed, physical);
    EXPECT_EQ(paper.name, c.name);
    EXPECT_EQ(paper.size.width, c.width);
    EXPECT_EQ(paper.size.length, c.length);
  }
}

}  // namespace

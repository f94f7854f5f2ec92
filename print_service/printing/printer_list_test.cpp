// GetPrinterList against the stand-in's spooler.
#include <gtest/gtest.h>

#include <optional>

#include "print_service/printing/narrow_name.h"
#include "print_service/printing/printer_list.h"
#include "standin/control.h"
#include "standin/control_registry.h"
#include "standin/control_spooler.h"
#include "support/test_support.h"

namespace {

class PrinterListTest : public ::testing::Test {
 protected:
  void SetUp() override { standin::Reset(); }
  void TearDown() override {
    EXPECT_EQ(standin::OpenHandleCount(), 0u) << standin::DescribeOpenHandles();
  }
  static void Install(const std::wstring& name, DWORD attributes = 0,
                      const std::wstring& server = L"", const std::wstring& driver = L"Generic Driver") {
    standin::Queue q = standin::MakeQueue(name);
    q.attributes = attributes;
    q.serverName = server;
    q.driverName = driver;
    standin::InstallQueue(q);
  }
  std::vector<std::string> List(bool local, bool online, bool supported, bool labelPrinters = false) {
    testing::internal::CaptureStdout();
    auto names = orvi::GetPrinterList({local, online, supported, labelPrinters});
    log = testing::internal::GetCapturedStdout();
    return names;
  }
  std::string log;
};

using Names = std::vector<std::string>;

TEST_F(PrinterListTest, FiltersInSpoolerOrderAndCountsEveryQueue) {
  Install(L"Office", PRINTER_ATTRIBUTE_NETWORK, L"\\\\srv");
  Install(L"ORVI");
  Install(L"Q52 Label Printer", PRINTER_ATTRIBUTE_WORK_OFFLINE);
  Install(L"ORVI 300DPI");
  EXPECT_EQ(List(false, false, false), (Names{"Office", "ORVI", "Q52 Label Printer", "ORVI 300DPI"}));
  EXPECT_EQ(log, "\\\\srv\n\n\n\nnumber 4\n");
  EXPECT_EQ(List(false, false, true), (Names{"ORVI", "Q52 Label Printer"}));
  EXPECT_EQ(log, "\\\\srv\n\n\n\nnumber 4\n");
  EXPECT_EQ(List(true, true, false), (Names{"ORVI", "ORVI 300DPI"}));
  EXPECT_EQ(List(true, true, true), (Names{"ORVI"}));
}

// The label printers are the queues of the detection service's driver,
// whatever it named them; an office printer called ORVI is not one. Without
// a recorded driver the supported names stand in for it.
TEST_F(PrinterListTest, LabelPrintersAreTheQueuesOfTheLabelDriver) {
  const char key[] = "HKLM\\SOFTWARE\\USB Printer Service ORVI";
  const std::wstring label = L"ORVI Label Driver";
  Install(L"ORVI", 0, L"", L"Office Laser Driver");
  Install(L"ORVI #1", 0, L"", label);
  Install(L"ORVI 300DPI", PRINTER_ATTRIBUTE_WORK_OFFLINE, L"", label);
  Install(L"Versand", 0, L"", label);
  Install(L"Q52 Label Printer");
  struct Case {
    std::optional<std::string> driverValue;
    bool online;
    Names listed;
  };
  const Case cases[] = {
      {"ORVI Label Driver", false, {"ORVI #1", "ORVI 300DPI", "Versand"}},
      {"ORVI Label Driver", true, {"ORVI #1", "Versand"}},
      {"Another Driver", false, {}},
      {"", false, {"ORVI", "Q52 Label Printer"}},
      {std::nullopt, false, {"ORVI", "Q52 Label Printer"}},
  };
  for (const Case& c : cases) {
    standin::DeleteRegistryValue(key, "DriverName");
    if (c.driverValue) standin::SetRegistryString(key, "DriverName", *c.driverValue);
    EXPECT_EQ(List(false, c.online, false, true), c.listed) << c.driverValue.value_or("(none)") << c.online;
    EXPECT_EQ(log, "\n\n\n\n\nnumber 5\n");
  }
}

TEST_F(PrinterListTest, NoQueuesGivesAnEmptyListAndNumberZero) {
  EXPECT_TRUE(List(false, false, false).empty());
  EXPECT_EQ(log, "number 0\n");
}

// Listing an empty spooler first leaves no size to start from, so the
// listing under test asks the size and then fails on its second call when
// `skip` is 1.
TEST_F(PrinterListTest, SpoolerFailureGivesAnEmptyListAndNoLog) {
  for (int skip : {0, 1}) {
    standin::Reset();
    List(false, false, false);
    Install(L"ORVI");
    standin::FailCall("EnumPrintersW", ERROR_NOT_ENOUGH_MEMORY, 1, skip);
    EXPECT_TRUE(List(false, false, false).empty()) << skip;
    EXPECT_EQ(log, "") << skip;
  }
}

// A listing starts from the size the last one needed; queues added since
// must still all be listed.
TEST_F(PrinterListTest, QueuesAddedSinceTheLastListingAreListed) {
  Install(L"P0");
  ASSERT_EQ(List(false, false, false), (Names{"P0"}));
  for (int i = 1; i < 25; ++i) Install(L"P" + std::to_wstring(i));
  Names names = List(false, false, false);
  ASSERT_EQ(names.size(), 25u);
  EXPECT_EQ(names[24], "P24");
  EXPECT_EQ(log.substr(log.size() - 10), "number 25\n");
}

TEST_F(PrinterListTest, ChineseNamesComeOutInCodePage936) {
  Install(L"标签打印机");
  EXPECT_EQ(List(false, false, false), (Names{test_support::Cp936("标签打印机")}));
  EXPECT_EQ(orvi::NarrowName(nullptr), "");
  EXPECT_EQ(orvi::NarrowName(L"A\u00e9\u65e5"), "A" + test_support::Cp936("\u00e9\u65e5"));
}

// Around the length that still converts in one call, and far beyond it.
TEST_F(PrinterListTest, LongNamesConvertWhole) {
  for (size_t length : {255u, 256u, 1000u}) {
    EXPECT_EQ(orvi::NarrowName(std::wstring(length, L'A').c_str()), std::string(length, 'A')) << length;
  }
  for (size_t characters : {127u, 128u, 600u}) {
    std::string expected;
    for (size_t i = 0; i < characters; ++i) expected += test_support::Cp936("\u65e5");
    EXPECT_EQ(orvi::NarrowName(std::wstring(characters, L'\u65e5').c_str()), expected) << characters;
  }
}

}  // namespace

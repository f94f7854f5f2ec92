// Installation values the service cannot use: a run then adds, renames,
// renumbers and deletes nothing, writes no settings and says why; the
// queues it made before stay as they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "detect_service/queues/reconcile.h"
#include "platform/win32.h"
#include "settings_store/trace.h"
#include "standin/control.h"
#include "standin/control_files.h"
#include "standin/control_registry.h"
#include "standin/control_setupapi.h"
#include "standin/control_spooler.h"
#include "standin/control_text.h"
#include "support/installed_machine.h"

namespace {

const char kInstallKey[] = "HKLM\\SOFTWARE\\USB Printer Service ORVI";
const std::wstring kDriver = L"ORVI Label Driver";

std::string LabelPath(int n) {
  return "\\\\?\\usb#vid_8888&pid_0026&mi_02#7&2f0c1a&0&000" + std::to_string(n) +
         "#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
}

struct ValuesCase {
  const char* what;
  const char* value;                 // "PrinterName", "DriverName" or "PrinterPort"
  std::optional<std::string> data;   // nothing: the value is missing
  std::string dataDirectory;         // "": the default
  const char* why;                   // in the trace; null: the values are usable
  friend void PrintTo(const ValuesCase& c, std::ostream* os) { *os << c.what; }
};

std::vector<std::string> traces;

class InstallationValuesTest : public ::testing::TestWithParam<ValuesCase> {
 protected:
  void SetUp() override {
    standin::Reset();
    traces.clear();
    orvi::SetTraceSink([](const std::string& t) { traces.push_back(t); });
    test_support::InstallOrviPrinterSetup();
    for (int i = 0; i < 2; ++i) {
      standin::AttachUsbPrintInterface(i, LabelPath(i));
      standin::InstallDeviceFile(LabelPath(i), std::vector<unsigned char>(64, 0));
    }
    // Queues an earlier run made: one to rename, one to renumber and rename,
    // one too many to delete.
    const std::pair<const wchar_t*, DWORD> earlier[] = {{L"ORVI #0", 1}, {L"Label", 7}, {L"ORVI #2", 9}};
    for (const auto& [name, position] : earlier) {
      standin::Queue q = standin::MakeQueue(name);
      q.driverName = kDriver;
      q.printerData["Position"] = position;
      standin::InstallQueue(q);
    }
  }
  void TearDown() override { orvi::SetTraceSink(nullptr); }

  static std::vector<std::wstring> QueueNames() {
    std::vector<std::wstring> names;
    for (const standin::Queue& q : standin::Queues()) names.push_back(q.name);
    return names;
  }
  static std::vector<std::string> SettingsFiles(const std::string& dataDirectory) {
    std::vector<std::string> files;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(standin::MapPath(dataDirectory), ec))
      files.push_back(e.path().filename().string());
    return files;
  }
};

TEST_P(InstallationValuesTest, ARunWithValuesItCannotUseChangesNothing) {
  const ValuesCase& c = GetParam();
  if (c.data)
    standin::SetRegistryString(kInstallKey, c.value, *c.data);
  else
    standin::DeleteRegistryValue(kInstallKey, c.value);
  std::string dataDirectory = "C:\\ProgramData\\ORVI";
  if (!c.dataDirectory.empty()) {
    dataDirectory = c.dataDirectory;
    standin::SetRegistryString("HKLM\\Software\\ORVI", "Data Directory", dataDirectory);
    std::filesystem::create_directories(standin::MapPath(dataDirectory));
  }
  const std::vector<standin::Queue> before = standin::Queues();

  GetPrinterNum();
  EXPECT_EQ(standin::OpenHandleCount(), 0u) << standin::DescribeOpenHandles();

  if (c.why == nullptr) {  // the boundary that still works
    const std::string base = *c.data;
    const std::wstring wide = standin::AnsiToWide(base);
    EXPECT_EQ(QueueNames(), (std::vector<std::wstring>{wide, wide + L" #1"}));
    EXPECT_EQ(SettingsFiles(dataDirectory).size(), 4u);
    return;
  }
  const std::vector<standin::Queue> after = standin::Queues();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].name, before[i].name);
    EXPECT_EQ(after[i].printerData, before[i].printerData);
    EXPECT_EQ(after[i].attributes, before[i].attributes);
  }
  for (const char* call : {"AddPrinterA", "DeletePrinter", "SetPrinterA", "SetPrinterDataA"})
    EXPECT_EQ(standin::CallCount(call), 0) << call;
  EXPECT_TRUE(SettingsFiles(dataDirectory).empty());
  bool explained = false;
  for (const std::string& t : traces) explained |= t.find(c.why) != std::string::npos;
  EXPECT_TRUE(explained) << "no trace says: " << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Table, InstallationValuesTest,
    ::testing::Values(
        ValuesCase{"PrinterName missing", "PrinterName", std::nullopt, "", "PrinterName is missing"},
        ValuesCase{"PrinterName empty", "PrinterName", "", "", "PrinterName is missing"},
        ValuesCase{"PrinterName of 255 characters does not fit its buffer", "PrinterName", std::string(255, 'P'), "",
                   "PrinterName is missing"},
        ValuesCase{"PrinterName too long for ' 300DPI #999'", "PrinterName", std::string(244, 'P'), "",
                   "too long for the queue names"},
        ValuesCase{"PrinterName too long for the settings path in the default directory", "PrinterName",
                   std::string(220, 'P'), "", "too long for the settings files"},
        ValuesCase{"PrinterName that just fits the settings path", "PrinterName", std::string(219, 'P'), "",
                   nullptr},
        ValuesCase{"a long data directory leaves less room for the name", "PrinterName", std::string(40, 'P'),
                   "C:\\" + std::string(197, 'D'), "too long for the settings files"},
        ValuesCase{"PrinterName with a backslash", "PrinterName", "Label\\Big", "", "cannot hold"},
        ValuesCase{"PrinterName with a comma", "PrinterName", "Label,Big", "", "cannot hold"},
        ValuesCase{"PrinterName with an exclamation mark", "PrinterName", "Label!", "", "cannot hold"},
        ValuesCase{"PrinterName with other punctuation", "PrinterName", "Label (big) #2 & co.", "", nullptr},
        ValuesCase{"PrinterName whose double-byte character ends in 5C, no backslash", "PrinterName",
                   "\xD5\x5C", "", nullptr},
        ValuesCase{"DriverName missing", "DriverName", std::nullopt, "", "DriverName is missing"},
        ValuesCase{"DriverName of 255 characters", "DriverName", std::string(255, 'D'), "", "DriverName is missing"},
        ValuesCase{"PrinterPort missing", "PrinterPort", std::nullopt, "", "PrinterPort is missing"},
        ValuesCase{"PrinterPort empty", "PrinterPort", "", "", "PrinterPort is missing"}),
    [](const ::testing::TestParamInfo<ValuesCase>& info) { return "Row" + std::to_string(info.index); });

}  // namespace

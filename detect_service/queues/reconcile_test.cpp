// One reconciliation, row by row: the attached printers and the queues before
// a run, the queues and settings files after it. Every row runs twice: the
// second run must change nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "detect_service/queues/reconcile.h"
#include "detect_service/queues/service_settings.h"
#include "platform/win32.h"
#include "settings_store/trace.h"
#include "support/test_support.h"
#include "standin/control.h"
#include "standin/control_device_io.h"
#include "standin/control_files.h"
#include "standin/control_registry.h"
#include "standin/control_setupapi.h"
#include "standin/control_spooler.h"
#include "support/installed_machine.h"

namespace {

const std::wstring kDriver = L"ORVI Label Driver";
const char kDataDir[] = "C:\\ProgramData\\ORVI";

std::string LabelPath(int n) {
  return "\\\\?\\usb#vid_8888&pid_0026&mi_02#7&2f0c1a&0&000" + std::to_string(n) +
         "#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
}

struct Attached {
  DWORD index;
  unsigned char code;  // byte 11
  unsigned char printType = 0, thickness = 0, speed = 0;
  bool silent = false;  // its read never returns
};

struct Before {
  std::wstring name;
  std::optional<DWORD> position;
  DWORD attributes = 0;
  DWORD status = 0;
  short quality = 300;
  std::wstring port = L"USB001";
  std::wstring driver = kDriver;
  std::wstring server = L"";  // a connection to another machine's queue
};

const std::wstring kOtherDriver = L"Office Driver";

struct After {
  std::wstring name;
  std::optional<DWORD> position;
  short quality;  // dmPrintQuality and dmYResolution
  bool offline;
  DWORD status = 0;
};

struct Saved {
  std::string name;
  int resolution, printType, thickness, speed;
};

struct Row {
  const char* what;
  std::vector<Attached> attached;
  std::vector<Before> before;
  std::vector<After> after;  // the driver's queues, in enumeration order
  std::vector<Saved> saved;  // every settings file written
  friend void PrintTo(const Row& row, std::ostream* os) { *os << row.what; }
};

std::vector<unsigned char> Block(const Attached& a) {
  std::vector<unsigned char> b(64, 0);
  b[0] = 0x5A;
  b[8] = a.printType;
  b[9] = a.thickness;
  b[10] = a.speed;
  b[11] = a.code;
  return b;
}

void Install(const Row& row) {
  test_support::InstallOrviPrinterSetup();
  standin::InstallDriver(kOtherDriver);
  for (DWORD i = 0; i < 12; ++i)  // other USB printers fill the indexes that rows leave free
    standin::AttachUsbPrintInterface(i, "\\\\?\\usb#vid_04b8&pid_0202#" + std::to_string(i) + "#{x}");
  for (const Attached& a : row.attached) {
    standin::AttachUsbPrintInterface(a.index, LabelPath(static_cast<int>(a.index)));
    if (a.silent)
      standin::InstallSilentDevice(LabelPath(static_cast<int>(a.index)));
    else
      standin::InstallDeviceFile(LabelPath(static_cast<int>(a.index)), Block(a));
  }
  standin::Queue office = standin::MakeQueue(L"Office");
  office.driverName = kOtherDriver;
  office.printerData["Position"] = 1;
  office.attributes = PRINTER_ATTRIBUTE_WORK_OFFLINE;
  standin::InstallQueue(office);
  for (const Before& b : row.before) {
    standin::Queue q = standin::MakeQueue(b.name, b.quality);
    q.driverName = b.driver;
    q.portName = b.port;
    q.attributes = b.attributes;
    q.status = b.status;
    q.serverName = b.server;
    if (b.position) q.printerData["Position"] = *b.position;
    standin::InstallQueue(q);
  }
}

// The queues of other drivers, which no run may change.
std::vector<standin::Queue> OtherDriversQueues() {
  std::vector<standin::Queue> others;
  for (const standin::Queue& q : standin::Queues())
    if (q.driverName != kDriver) others.push_back(q);
  return others;
}

std::string Profile(const std::string& file, const char* key) {
  char value[64] = {0};
  GetPrivateProfileStringA("Print Settings", key, "", value, sizeof(value), file.c_str());
  return value;
}

std::set<std::string> SettingsFiles() {
  std::set<std::string> names;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(standin::MapPath(std::string(kDataDir)), ec))
    names.insert(e.path().filename().string());
  return names;
}

void ExpectOutcome(const Row& row, const std::vector<standin::Queue>& othersBefore) {
  std::vector<standin::Queue> mine;
  for (const standin::Queue& q : standin::Queues())
    if (q.driverName == kDriver) mine.push_back(q);
  const std::vector<standin::Queue> others = OtherDriversQueues();
  ASSERT_EQ(others.size(), othersBefore.size());
  for (size_t i = 0; i < others.size(); ++i) {
    EXPECT_EQ(others[i].name, othersBefore[i].name);
    EXPECT_EQ(others[i].attributes, othersBefore[i].attributes);
    EXPECT_EQ(others[i].printerData, othersBefore[i].printerData);
  }
  ASSERT_EQ(mine.size(), row.after.size());
  for (size_t i = 0; i < mine.size(); ++i) {
    const standin::Queue& q = mine[i];
    const After& a = row.after[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(q.name, a.name);
    auto pos = q.printerData.find("Position");
    EXPECT_EQ(pos == q.printerData.end() ? std::optional<DWORD>() : std::optional<DWORD>(pos->second), a.position);
    EXPECT_EQ(q.devmode.dmPrintQuality, a.quality);
    EXPECT_EQ(q.devmode.dmYResolution, a.quality);
    EXPECT_EQ((q.attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) != 0, a.offline);
    EXPECT_EQ(q.status, a.status);
  }
  std::set<std::string> expectedFiles;
  for (const Saved& s : row.saved) {
    expectedFiles.insert(s.name + ".ini");
    expectedFiles.insert(s.name + ".bin");
    std::string ini = std::string(kDataDir) + "\\" + s.name + ".ini";
    EXPECT_EQ(Profile(ini, "Resolution"), std::to_string(s.resolution)) << s.name;
    EXPECT_EQ(Profile(ini, "Printtype"), std::to_string(s.printType)) << s.name;
    EXPECT_EQ(Profile(ini, "Thickness"), std::to_string(s.thickness)) << s.name;
    EXPECT_EQ(Profile(ini, "Speed"), std::to_string(s.speed)) << s.name;
  }
  EXPECT_EQ(SettingsFiles(), expectedFiles);
}

class ReconcileTest : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    standin::Reset();
    if (getenv("TRACE_DEBUG")) orvi::SetTraceSink([](const std::string& t) { fprintf(stderr, "%s\n", t.c_str()); });
  }
};

TEST_P(ReconcileTest, OneRunBringsTheQueuesInStepAndASecondChangesNothing) {
  const Row& row = GetParam();
  Install(row);
  const std::vector<standin::Queue> others = OtherDriversQueues();
  GetPrinterNum();
  EXPECT_EQ(standin::OpenHandleCount(), 0u) << standin::DescribeOpenHandles();
  {
    SCOPED_TRACE("first run");
    ExpectOutcome(row, others);
  }
  GetPrinterNum();
  {
    SCOPED_TRACE("second run");
    ExpectOutcome(row, others);
  }
  EXPECT_EQ(standin::OpenHandleCount(), 0u) << standin::DescribeOpenHandles();
  EXPECT_EQ(standin::PendingDeviceReads(), 0u);
}

const DWORD kOffline = PRINTER_ATTRIBUTE_WORK_OFFLINE;

INSTANTIATE_TEST_SUITE_P(
    Table, ReconcileTest,
    ::testing::Values(
        Row{"first printer, no queue: added as #0 and named B in the same run",
            {{0, 0, 1, 2, 3}},
            {},
            {{L"ORVI", 1, 300, false}},
            {{"ORVI", 203, 1, 2, 3}}},
        Row{"a second identical 300-dpi printer",
            {{0, 2}, {1, 2}},
            {{L"ORVI", 1}},
            {{L"ORVI 300DPI", 1, 306, false}, {L"ORVI 300DPI #1", 2, 306, false}},
            {{"ORVI 300DPI", 306, 0, 0, 0}, {"ORVI 300DPI #1", 306, 0, 0, 0}}},
        Row{"one 300-dpi printer alone: no suffix, 306 dpi",
            {{3, 2, 9, 8, 7}},
            {},
            {{L"ORVI", 1, 306, false}},
            {{"ORVI", 306, 9, 8, 7}}},
        Row{"all unplugged: the lowest Position stays, all-zero settings, offline",
            {},
            {{L"ORVI 300DPI #1", 2, 0, 0, 306}, {L"ORVI 300DPI", 1, 0, 0, 306}},
            {{L"ORVI", 1, 306, true}},
            {{"ORVI", 203, 0, 0, 0}}},
        Row{"plugged in again: offline cleared and the status reset to 0",
            {{0, 1}},
            {{L"ORVI", 1, kOffline, PRINTER_STATUS_ERROR | PRINTER_STATUS_OFFLINE}},
            {{L"ORVI", 1, 300, false, 0}},
            {{"ORVI", 203, 0, 0, 0}}},
        Row{"an invalid printer is not counted but keeps its entry in the pairing",
            {{0, 5}, {1, 0, 4}},
            {},
            {{L"ORVI", 1, 300, false}},
            {{"ORVI", 203, 0, 0, 0}}},
        Row{"several queues and an invalid code: named as a 203-dpi printer, never empty",
            {{0, 0}, {1, 5, 6}, {2, 0}},
            {},
            {{L"ORVI", 1, 300, false}, {L"ORVI #1", 2, 300, false}},
            {{"ORVI", 203, 0, 0, 0}, {"ORVI #1", 203, 6, 0, 0}}},
        Row{"a queue without Position sorts after the numbered ones and is pruned first",
            {{0, 0}},
            {{L"Hand made", std::nullopt}, {L"ORVI #4", 7}},
            {{L"ORVI", 1, 300, false}},
            {{"ORVI", 203, 0, 0, 0}}},
        Row{"a queue without Position alone: kept, named, never marked offline for lack of a value",
            {},
            {{L"Hand made", std::nullopt}},
            {{L"ORVI", std::nullopt, 300, false}},
            {{"ORVI", 203, 0, 0, 0}}},
        Row{"Positions are renumbered from 1 in Position order",
            {{0, 0}, {1, 0}},
            {{L"ORVI #1", 9}, {L"ORVI", 4}},
            {{L"ORVI #1", 2, 300, false}, {L"ORVI", 1, 300, false}},
            {{"ORVI", 203, 0, 0, 0}, {"ORVI #1", 203, 0, 0, 0}}},
        Row{"a printer at enumeration index 12 is not seen",
            {{12, 2}},
            {{L"ORVI", 1}},
            {{L"ORVI", 1, 300, true}},
            {{"ORVI", 203, 0, 0, 0}}},
        Row{"a queue whose level-2 information exceeds 10240 bytes keeps its name and its settings follow it",
            {{0, 0}},
            {{L"ORVI #0", 1, 0, 0, 300, std::wstring(11000, L'p')}},
            {{L"ORVI #0", 1, 300, false}},
            {{"ORVI #0", 203, 0, 0, 0}}},
        Row{"a printer that never answers counts with an all-zero block; the one after it is reconciled",
            {{0, 1, 7, 7, 7, true}, {1, 2, 4, 5, 6}},
            {},
            {{L"ORVI", 1, 300, false}, {L"ORVI 300DPI #1", 2, 306, false}},
            {{"ORVI", 203, 0, 0, 0}, {"ORVI 300DPI #1", 306, 4, 5, 6}}},
        Row{"a connection of the label driver is another machine's queue: neither deleted nor renamed",
            {{0, 2}},
            {{L"\\\\server\\ORVI", 1, 0, 0, 300, L"USB001", kDriver, L"\\\\server"}, {L"ORVI", 1}},
            {{L"\\\\server\\ORVI", 1, 300, false}, {L"ORVI", 1, 306, false}},
            {{"ORVI", 306, 0, 0, 0}}},
        Row{"a connection without any printer is not named and not marked offline",
            {},
            {{L"\\\\server\\Label", 1, 0, 0, 300, L"USB001", kDriver, L"\\\\server"}},
            {{L"\\\\server\\Label", 1, 300, false}},
            {}},
        Row{"another driver's queue holds the base name: the label queue keeps its own name and settings",
            {{0, 2, 1, 2, 3}},
            {{L"ORVI", std::nullopt, 0, 0, 300, L"USB001", kOtherDriver}, {L"ORVI #0", 1}},
            {{L"ORVI #0", 1, 306, false}},
            {{"ORVI #0", 306, 1, 2, 3}}},
        Row{"another driver's queue holds the first temporary name: the new queue takes the next one",
            {{0, 0}},
            {{L"ORVI #0", std::nullopt, 0, 0, 300, L"USB001", kOtherDriver}},
            {{L"ORVI", 1, 300, false}},
            {{"ORVI", 203, 0, 0, 0}}},
        Row{"a queue deleted between runs: the survivor holds the temporary name, both printers get a queue",
            {{0, 0}, {1, 0}},
            {{L"ORVI #1", 2}},
            {{L"ORVI", 1, 300, false}, {L"ORVI #1", 2, 300, false}},
            {{"ORVI", 203, 0, 0, 0}, {"ORVI #1", 203, 0, 0, 0}}}),
    [](const ::testing::TestParamInfo<Row>& info) { return "Row" + std::to_string(info.index); });

class ReconcileEdgeTest : public ::testing::Test {
 protected:
  void SetUp() override { standin::Reset(); }
};

TEST_F(ReconcileEdgeTest, QueueListStopsAt256Entries) {
  Row row{"", {}, {}, {}, {}};
  for (DWORD p = 1; p <= 300; ++p) row.before.push_back({L"Q" + std::to_wstring(p), p});
  Install(row);
  GetPrinterNum();
  // The first 256 enumerated are in the list: all but the lowest are pruned.
  size_t left = 0;
  for (const standin::Queue& q : standin::Queues()) left += q.driverName == kDriver;
  EXPECT_EQ(left, 1u + 44u);
  EXPECT_TRUE(standin::FindQueue(L"ORVI").has_value());
  EXPECT_EQ(standin::OpenHandleCount(), 0u) << standin::DescribeOpenHandles();
}

TEST_F(ReconcileEdgeTest, AQueueWithItsTargetNameIsNotRenamedOrChanged) {
  Row row{"", {{0, 0}}, {{L"ORVI", 1}}, {}, {}};
  Install(row);
  GetPrinterNum();
  EXPECT_EQ(standin::CallCount("SetPrinterA"), 0);
  EXPECT_EQ(standin::CallCount("SetPrinterDataA"), 0);
  EXPECT_EQ(standin::CallCount("AddPrinterA"), 0);
  EXPECT_EQ(standin::CallCount("DeletePrinter"), 0);
}

TEST_F(ReconcileEdgeTest, QueuesHoldingEachOthersNamesAreRenamedInOneRun) {
  // Each rename is refused while the other queue still holds the name.
  Row row{"", {{0, 0}, {1, 0}}, {{L"ORVI", 2}, {L"ORVI #1", 1}}, {}, {}};
  Install(row);
  GetPrinterNum();
  std::map<std::wstring, DWORD> positions;
  for (const standin::Queue& q : standin::Queues())
    if (q.driverName == kDriver) positions[q.name] = q.printerData.at("Position");
  EXPECT_EQ(positions, (std::map<std::wstring, DWORD>{{L"ORVI", 1}, {L"ORVI #1", 2}}));
  EXPECT_EQ(standin::OpenHandleCount(), 0u) << standin::DescribeOpenHandles();
}

TEST_F(ReconcileEdgeTest, EveryRunSaysWhenDriverNameNamesNoInstalledDriver) {
  struct Case {
    const char* driverName;
    const char* said;  // null: nothing is said
  };
  const Case cases[] = {
      {"ORVI Label Driver", nullptr},
      {"ORVI Lable Driver", "*** DriverName \"ORVI Lable Driver\" names no printer driver installed on this PC: "
                            "no queue can be added until it is installed\r\n"},
      {"orvi label driver", "(the installed \"ORVI Label Driver\" differs in letter case"},
  };
  static std::vector<std::string>* texts = nullptr;
  for (const Case& c : cases) {
    standin::Reset();
    Install(Row{"", {{0, 0}}, {}, {}, {}});
    standin::SetRegistryString("HKLM\\SOFTWARE\\USB Printer Service ORVI", "DriverName", c.driverName);
    std::vector<std::string> seen;
    texts = &seen;
    orvi::SetTraceSink([](const std::string& t) { texts->push_back(t); });
    for (int run = 0; run < 2; ++run) GetPrinterNum();
    orvi::SetTraceSink(nullptr);
    size_t said = 0;
    for (const std::string& t : seen) said += t.find(c.said ? c.said : "names no printer driver") != std::string::npos;
    EXPECT_EQ(said, c.said ? 2u : 0u) << c.driverName;
    EXPECT_EQ(standin::OpenHandleCount(), 0u) << standin::DescribeOpenHandles();
  }
  EXPECT_EQ(standin::CallCount("EnumPrinterDriversA"), 4) << "a size query and a listing per run";
}

TEST_F(ReconcileEdgeTest, WithoutTheInstallationKeyNoQueueIsTouched) {
  Row row{"", {{0, 0}}, {{L"Mine", 1}}, {}, {}};
  Install(row);
  szPrinterName[0] = szDriverName[0] = szPrinterPort[0] = '\0';  // as in a first run
  standin::DenyRegistryKey("HKLM\\SOFTWARE\\USB Printer Service ORVI");
  GetPrinterNum();
  EXPECT_TRUE(standin::FindQueue(L"Mine").has_value());
  EXPECT_EQ(standin::CallCount("SetPrinterA"), 0);
  EXPECT_EQ(standin::OpenHandleCount(), 0u) << standin::DescribeOpenHandles();
}

}  // namespace

namespace {

std::vector<std::string>* capturedTraces = nullptr;

TEST_F(ReconcileEdgeTest, TracesOfARunWithoutPrinters) {
  std::vector<std::string> texts;
  capturedTraces = &texts;
  orvi::SetTraceSink([](const std::string& t) {
    if (t.rfind("SavePrinterData", 0) != 0) capturedTraces->push_back(t);  // the store's own traces
  });
  Row row{"", {}, {{L"ORVI", 1}}, {}, {}};
  Install(row);
  standin::DetachUsbPrintInterface(0);  // no USB printer interface at all
  GetPrinterNum();
  orvi::SetTraceSink(nullptr);
  std::vector<std::string> expected = {"*** PrinterName=ORVI, DriverName=ORVI Label Driver, PrinterPort=USB001\r\n",
                                       test_support::Cp936("枚举设备开始！\r\n")};
  for (int i = 0; i < 10; ++i) expected.push_back("szDevicePath[i]= i=" + std::to_string(i) + "\r\n");
  for (const char* t : {"szDevicePath[1]: \r\n", "枚举设备开始！\r\n", "获取有效的打印机数量 0\r\n",
                        "**** GetPrinterNum() = 0\r\n", "enablePrinterNum有效的打印机数量=0\r\n",
                        "idx=1,dwprinternum=0 \r\n", "修改打印机的名称 idx=1\r\n", "PrintName=ORVI\r\n",
                        "如果是一台台打印机，修改为Printer,data[11]=0\r\n", "data[11] == 0x01时处理data[11]=0\r\n",
                        "枚举打印机 pcReturned=2\r\n", "对打印机更新状态idx=1", "Printer[i]->pPrinterName的值ORVI \r\n",
                        "testifornotintoOpenPrinter", "获得打印数据位置1 0\r\n",
                        "进入if ((int)dwPosition > enablePrinterNum) 的if语句\r\n", "设置打印机ORVI Status=0 脱机\r\n",
                        "设置打印机111 Status= ？？？1024   @@@ ORVI\r\n", "打印机状态的值等于1\r\n"})
    expected.push_back(test_support::Cp936(t));
  EXPECT_EQ(texts, expected);
}

}  // namespace

namespace {

// Settings files before and after a run: each file named by its queue name
// and told apart by a mark in a section the service never writes. Files
// marked kOthers belong to other drivers' queues: no run may change them.
const char kOthers[] = "office";

struct FilesRow {
  const char* what;
  std::vector<Attached> attached;
  std::vector<Before> before;
  std::map<std::string, std::string> filesBefore;  // queue name -> mark
  std::map<std::string, std::string> filesAfter;   // queue name -> mark ("": written fresh)
  friend void PrintTo(const FilesRow& row, std::ostream* os) { *os << row.what; }
};

std::string IniPath(const std::string& name) { return std::string(kDataDir) + "\\" + name + ".ini"; }

void WriteMarkedFiles(const std::string& name, const std::string& mark) {
  std::ofstream(standin::MapPath(IniPath(name)), std::ios::binary)
      << "[Print Settings]\r\nResolution=999\r\n[Kept]\r\nMark=" << mark << "\r\n";
  std::ofstream(standin::MapPath(std::string(kDataDir) + "\\" + name + ".bin"), std::ios::binary)
      << std::string(63, '\xEE');
}

std::string Mark(const std::string& name) {
  char value[32] = {0};
  GetPrivateProfileStringA("Kept", "Mark", "", value, sizeof(value), IniPath(name).c_str());
  return value;
}

class SettingsFilesTest : public ::testing::TestWithParam<FilesRow> {
 protected:
  void SetUp() override { standin::Reset(); }
};

TEST_P(SettingsFilesTest, FilesFollowTheirQueueAndNoneStaysUnderANameNoQueueHas) {
  const FilesRow& row = GetParam();
  Install(Row{row.what, row.attached, row.before, {}, {}});
  std::filesystem::create_directories(standin::MapPath(std::string(kDataDir)));
  std::map<std::string, std::string> before = row.filesBefore, after = row.filesAfter;
  before["Office"] = after["Office"] = kOthers;  // the queue every row has
  for (const auto& [name, mark] : before) WriteMarkedFiles(name, mark);
  std::set<std::string> expected;
  for (const auto& [name, mark] : after) expected.insert({name + ".ini", name + ".bin"});

  for (const char* run : {"first run", "second run"}) {
    SCOPED_TRACE(run);
    GetPrinterNum();
    EXPECT_EQ(SettingsFiles(), expected);
    for (const auto& [name, mark] : after) {
      EXPECT_EQ(Mark(name), mark) << name;
      EXPECT_EQ(Profile(IniPath(name), "Resolution") == "999", mark == kOthers)
          << name << ": only other drivers' queues keep settings no run wrote";
    }
    EXPECT_EQ(standin::OpenHandleCount(), 0u) << standin::DescribeOpenHandles();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsFilesTest,
    ::testing::Values(
        FilesRow{"a renamed queue takes its files to its new name",
                 {{0, 0}},
                 {{L"ORVI #0", 1}},
                 {{"ORVI #0", "mine"}},
                 {{"ORVI", "mine"}}},
        FilesRow{"a file left under the new name by a queue gone long ago gives way to the queue's own",
                 {{0, 2}},
                 {{L"ORVI #0", 1}},
                 {{"ORVI #0", "mine"}, {"ORVI", "stale"}},
                 {{"ORVI", "mine"}}},
        FilesRow{"renumbered queues each take their own files along",
                 {{0, 0}, {1, 0}},
                 {{L"ORVI #1", 1}, {L"ORVI #2", 2}},
                 {{"ORVI #1", "first"}, {"ORVI #2", "second"}},
                 {{"ORVI", "first"}, {"ORVI #1", "second"}}},
        FilesRow{"queues that trade names trade files",
                 {{0, 0}, {1, 0}},
                 {{L"ORVI", 2}, {L"ORVI #1", 1}},
                 {{"ORVI", "second"}, {"ORVI #1", "first"}},
                 {{"ORVI", "first"}, {"ORVI #1", "second"}}},
        FilesRow{"a printer of another class renames its queue: the files go along and are rewritten",
                 {{0, 2}, {1, 0}},
                 {{L"ORVI", 1}, {L"ORVI #1", 2}},
                 {{"ORVI", "first"}, {"ORVI #1", "second"}},
                 {{"ORVI 300DPI", "first"}, {"ORVI #1", "second"}}},
        FilesRow{"a deleted queue's files go with it",
                 {},
                 {{L"ORVI", 1}, {L"ORVI #1", 2}},
                 {{"ORVI", "first"}, {"ORVI #1", "second"}},
                 {{"ORVI", "first"}}},
        FilesRow{"a queue that keeps its name keeps its files",
                 {{0, 0}},
                 {{L"ORVI", 1}},
                 {{"ORVI", "mine"}},
                 {{"ORVI", "mine"}}},
        FilesRow{"another driver's queue holds the wanted name: its files stay, the label queue keeps its own",
                 {{0, 0}},
                 {{L"ORVI", std::nullopt, 0, 0, 300, L"USB001", kOtherDriver}, {L"ORVI #0", 1}},
                 {{"ORVI", kOthers}, {"ORVI #0", "mine"}},
                 {{"ORVI", kOthers}, {"ORVI #0", "mine"}}}),
    [](const ::testing::TestParamInfo<FilesRow>& info) { return "Row" + std::to_string(info.index); });

}  // namespace

namespace {

const std::wstring kLogFolder = L"C:\\ProgramData\\ORVI\\Logs";

// The texts of the log file's lines, without their time and thread.
std::vector<std::string> LogTexts() {
  std::ifstream in(standin::MapPath(kLogFolder + L"\\ORVIDetectService.log"), std::ios::binary);
  std::vector<std::string> texts;
  for (std::string line; std::getline(in, line);) texts.push_back(line.substr(line.find("] ") + 2));
  return texts;
}

struct RunLogCase {
  Row row;
  std::string summary;
  std::string traced;  // a trace of the run, between its first line and its summary
};

// A run reads as one paragraph in the service's log: its first line, its
// traces, and a line that says what it found and did.
TEST(RunLogTest, EachRunIsAParagraphEndingInWhatItFoundAndDid) {
  const RunLogCase cases[] = {
      {Row{"a silent printer is cut off", {{0, 1, 7, 7, 7, true}, {1, 2, 4, 5, 6}}, {}, {}, {}},
       "Run: 2 printers attached, 2 valid (printer 1: no answer in 2000 ms, cut off and taken as an all-zero "
       "block, byte 11 = 0, valid; printer 2: byte 11 = 2, valid); queues of the driver: 0 before, 2 added, "
       "0 deleted, 2 renamed, 0 marked offline, 0 brought online, 2 after.\r",
       "GetPrinterConfig ReadFile " + LabelPath(0) + ": no answer in 2000 ms, read cancelled\r"},
      {Row{"all unplugged", {}, {{L"ORVI 300DPI #1", 2, 0, 0, 306}, {L"ORVI 300DPI", 1, 0, 0, 306}}, {}, {}},
       "Run: 0 printers attached, 0 valid; queues of the driver: 2 before, 0 added, 1 deleted, 1 renamed, "
       "1 marked offline, 0 brought online, 1 after.\r",
       "enablePrinterNum有效的打印机数量=0\r"},
      {Row{"an invalid printer", {{0, 5}}, {{L"ORVI", 1, kOffline}}, {}, {}},
       "Run: 1 printers attached, 0 valid (printer 1: byte 11 = 5, not valid); queues of the driver: 1 before, "
       "0 added, 0 deleted, 0 renamed, 0 marked offline, 0 brought online, 1 after.\r",
       "获取有效配置信息data[0]=90 data[8]=0 data[9]=0 data[10]=0 data[11]=5 \r"},
  };
  for (const RunLogCase& c : cases) {
    SCOPED_TRACE(c.row.what);
    standin::Reset();
    Install(c.row);
    orvi::OpenTraceLog(kLogFolder);
    GetPrinterNum();
    orvi::CloseTraceLog();
    const std::vector<std::string> texts = LogTexts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts.front(), "Run begins: the attached printers and the driver's queues are compared.\r");
    EXPECT_EQ(texts.back(), c.summary);
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.traced), texts.end());
    EXPECT_EQ(standin::OpenHandleCount(), 0u) << standin::DescribeOpenHandles();
  }
}

}  // namespace

// The values the package refuses before it installs anything, as a table.
#include "installer/checks/install_values.h"

#include <gtest/gtest.h>

namespace {

using orvi::AnsiText;
using orvi::InstallValues;

InstallValues Sound() { return {{"ORVI"}, {"ORVI Label Driver"}, {"USB001"}, {""}, {"C:\\ProgramData\\ORVI"}}; }

struct ValuesCase {
  const char* what;
  InstallValues values;
  const char* problemStart;  // "" when the values are sound
};

TEST(InstallValuesTest, RefusesWhatTheServiceCouldNotUse) {
  auto with = [](auto change) {
    InstallValues v = Sound();
    change(v);
    return v;
  };
  const std::string longest(orvi::kMaxPrinterNameBytes, 'n');
  const std::string longestValue(orvi::kMaxInstallValueBytes, 'd');
  const ValuesCase cases[] = {
      {"sound values", Sound(), ""},
      {"a printer name at the limit", with([&](InstallValues& v) { v.printerName = {longest}; }), ""},
      {"a Chinese printer name, two bytes a character",
       with([](InstallValues& v) { v.printerName = {"\xB1\xEA\xC7\xA9"}; }), ""},
      {"a Chinese printer name whose second byte is 5C", with([](InstallValues& v) { v.printerName = {"\xD5\x5C"}; }),
       ""},
      {"driver and port names at the limit",
       with([&](InstallValues& v) { v.driverName = v.printerPort = {longestValue}; }), ""},
      {"several good origins",
       with([](InstallValues& v) { v.allowedOrigins = {"https://shop.example.com  http://localhost:8080/"}; }), ""},
      {"a star lifting the policy", with([](InstallValues& v) { v.allowedOrigins = {"*"}; }), ""},
      {"no driver name", with([](InstallValues& v) { v.driverName = {""}; }), "DRIVERNAME is required"},
      {"an empty printer name", with([](InstallValues& v) { v.printerName = {""}; }), "PRINTERNAME is required"},
      {"an empty port", with([](InstallValues& v) { v.printerPort = {""}; }), "PRINTERPORT is required"},
      {"a printer name one byte too long", with([&](InstallValues& v) { v.printerName = {longest + "n"}; }),
       "PRINTERNAME is 221 bytes long"},
      {"a driver name one byte too long", with([&](InstallValues& v) { v.driverName = {longestValue + "d"}; }),
       "DRIVERNAME is 255 bytes long"},
      {"a port name one byte too long", with([&](InstallValues& v) { v.printerPort = {longestValue + "p"}; }),
       "PRINTERPORT is 255 bytes long"},
      {"a printer name with a comma", with([](InstallValues& v) { v.printerName = {"Label, big"}; }),
       "PRINTERNAME may not hold"},
      {"a printer name with a backslash", with([](InstallValues& v) { v.printerName = {"\\\\server\\ORVI"}; }),
       "PRINTERNAME may not hold"},
      {"a printer name with an exclamation mark", with([](InstallValues& v) { v.printerName = {"Label!"}; }),
       "PRINTERNAME may not hold"},
      {"a printer name that is no file name", with([](InstallValues& v) { v.printerName = {"Label?"}; }),
       "PRINTERNAME may not hold"},
      {"a printer name with a tab", with([](InstallValues& v) { v.printerName = {"Label\t1"}; }),
       "PRINTERNAME may not hold"},
      {"a printer name the code page cannot hold", with([](InstallValues& v) {
         v.printerName = AnsiText{"Label ?", false};
       }),
       "PRINTERNAME holds characters"},
      {"a driver name the code page cannot hold", with([](InstallValues& v) {
         v.driverName = AnsiText{"Driver ?", false};
       }),
       "DRIVERNAME holds characters"},
      {"an origin without a scheme",
       with([](InstallValues& v) { v.allowedOrigins = {"https://a.example shop.example.com"}; }),
       "ALLOWEDORIGINS: \"shop.example.com\" is not a web origin"},
      {"a data directory moved to another drive", with([](InstallValues& v) { v.dataDirectory = {"D:\\Labels"}; }),
       ""},
      {"a data directory on a share", with([](InstallValues& v) { v.dataDirectory = {"\\\\srv\\labels\\ORVI"}; }),
       ""},
      {"no data directory", with([](InstallValues& v) { v.dataDirectory = {""}; }), "DATADIRECTORY is required"},
      {"a relative data directory", with([](InstallValues& v) { v.dataDirectory = {"ORVI"}; }),
       "DATADIRECTORY: \"ORVI\" is not a folder path"},
      {"a drive's root, whose .ini files an uninstall would delete",
       with([](InstallValues& v) { v.dataDirectory = {"D:"}; }), "DATADIRECTORY: \"D:\" is not"},
      {"a share's root", with([](InstallValues& v) { v.dataDirectory = {"\\\\srv\\labels"}; }),
       "DATADIRECTORY: \"\\\\srv\\labels\" is not"},
      {"a data directory no file name can hold", with([](InstallValues& v) { v.dataDirectory = {"D:\\a?b"}; }),
       "DATADIRECTORY: \"D:\\a?b\" is not"},
      {"a data directory that leaves no room for a name",
       with([](InstallValues& v) { v.dataDirectory = {"D:\\" + std::string(236, 'd')}; }),
       "DATADIRECTORY is 239 bytes long in this PC's code page; the folder of the queues' settings files may have at "
       "most 238."},
      {"a longer data directory leaves less room for the printer name",
       with([](InstallValues& v) {
         v.dataDirectory = {"D:\\" + std::string(97, 'd')};
         v.printerName = {std::string(140, 'n')};
       }),
       "PRINTERNAME is 140 bytes long in this PC's code page; the base name of the label printers' queues may have "
       "at most 139."},
      {"a name that just fits beside a longer data directory", with([](InstallValues& v) {
         v.dataDirectory = {"D:\\" + std::string(97, 'd')};
         v.printerName = {std::string(139, 'n')};
       }),
       ""},
      {"an origin with a path", with([](InstallValues& v) { v.allowedOrigins = {"https://shop.example.com/labels"}; }),
       "ALLOWEDORIGINS: \"https://shop.example.com/labels\""},
  };
  for (const ValuesCase& c : cases) {
    const std::string problem = orvi::InstallValuesProblem(c.values);
    if (*c.problemStart == '\0') {
      EXPECT_EQ(problem, "") << c.what;
    } else {
      EXPECT_EQ(problem.rfind(c.problemStart, 0), 0u) << c.what << ": " << problem;
    }
  }
}

}  // namespace

namespace {

TEST(InstallValuesTest, ADataDirectoryLosesItsTrailingBackslashes) {
  EXPECT_EQ(orvi::WithoutTrailingBackslash("D:\\Labels\\"), "D:\\Labels");
  EXPECT_EQ(orvi::WithoutTrailingBackslash("D:\\Labels\\\\"), "D:\\Labels");
  EXPECT_EQ(orvi::WithoutTrailingBackslash("D:\\Labels"), "D:\\Labels");
  EXPECT_EQ(orvi::WithoutTrailingBackslash("D:\\"), "D:");
}

}  // namespace

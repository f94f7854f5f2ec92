// How texts become log lines: their code page, their length, their line
// ends and control characters, and the prefix that dates and places them.
#include "log_file/log_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "standin/control.h"
#include "support/test_support.h"

namespace {

using test_support::Cp936;

SYSTEMTIME Noon() {
  SYSTEMTIME t{};
  t.wYear = 2026;
  t.wMonth = 3;
  t.wDay = 7;
  t.wHour = 10;
  t.wMinute = 42;
  t.wSecond = 5;
  t.wMilliseconds = 9;
  return t;
}

std::string Lines(const std::string& text, orvi::LogSource source = {17, 0}) {
  std::string out;
  orvi::AppendLogLines(Noon(), orvi::MakeLogEntry(FILETIME{}, source, text), out);
  return out;
}

TEST(LogTextTest, PrefixSaysTheLocalTimeToTheMillisecondAndWhoWrote) {
  EXPECT_EQ(orvi::LogLinePrefix(Noon(), {118, 4932}), "2026-03-07 10:42:05.009 [req 118] ");
  EXPECT_EQ(orvi::LogLinePrefix(Noon(), {0, 4932}), "2026-03-07 10:42:05.009 [thread 4932] ");
}

// The caller only reads the clock; the writer turns it into local time.
TEST(LogTextTest, TheWriterTurnsTheClockIntoLocalTime) {
  const std::string zone = getenv("TZ") ? getenv("TZ") : "";
  setenv("TZ", "CST-8", 1);  // China: UTC+8, no daylight saving
  tzset();
  const FILETIME utc{0xfbe95c10u, 0x1dcaddbu};  // 2026-03-07 02:42:05.009 UTC
  orvi::LocalClock clock;
  EXPECT_EQ(orvi::LogLinePrefix(clock.LocalTime(utc), {1, 0}), "2026-03-07 10:42:05.009 [req 1] ");
  if (zone.empty()) unsetenv("TZ"); else setenv("TZ", zone.c_str(), 1);
  tzset();
}

struct TextCase {
  const char* what;
  std::string text;
  std::string lines;  // after the prefix of each line
};

TEST(LogTextTest, TextsBecomeWholeUtf8Lines) {
  standin::Reset();
  const std::string p = "2026-03-07 10:42:05.009 [req 17] ";
  const TextCase cases[] = {
      {"ASCII", "start print", p + "start print\r\n"},
      {"code page 936 text", Cp936("作业编号：12"), p + "作业编号：12\r\n"},
      {"a value the page sent in UTF-8", "printName = 标签机", p + "printName = 标签机\r\n"},
      {"a trace with its CR LF", "Enter MyMain\r\n", p + "Enter MyMain\r\n"},
      {"the empty line of a parameter log", "", p + "\r\n"},
      {"a text of several lines", "a = 1\nb = 2\n", p + "a = 1\r\n" + p + "b = 2\r\n"},
      {"an empty line inside", "a\n\nb", p + "a\r\n" + p + "\r\n" + p + "b\r\n"},
      {"a forged line end and escape", "x\rFAKE\x1b[31m\x7f", p + "x\\x0DFAKE\\x1B[31m\\x7F\r\n"},
      {"a tab stays", "a\tb", p + "a\tb\r\n"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Lines(c.text), c.lines);
  }
}

// A cut never leaves half a character: not of UTF-8, not of code page 936.
TEST(LogTextTest, LongTextsAreCutAtACharacterAndSayTheirLength) {
  standin::Reset();
  const std::string p = "2026-03-07 10:42:05.009 [req 17] ";
  const std::string ascii(5000, 'x');
  EXPECT_EQ(Lines(ascii), p + std::string(orvi::kLogTextLimit, 'x') + " [cut: 5000 bytes in all]\r\n");

  std::string utf8 = "xy";  // 2 + 3 * 400 bytes: the cut falls inside a character
  for (int i = 0; i < 400; ++i) utf8 += "标";
  std::string utf8Kept = "xy";
  for (size_t i = 0; i < (orvi::kLogTextLimit - 2) / 3; ++i) utf8Kept += "标";
  EXPECT_EQ(Lines(utf8), p + utf8Kept + " [cut: 1202 bytes in all]\r\n");

  std::string gbk = "x";  // 1 + 2 * 600 bytes
  std::string gbkKept = "x";
  for (int i = 0; i < 600; ++i) gbk += Cp936("标");
  for (size_t i = 0; i < (orvi::kLogTextLimit - 1) / 2; ++i) gbkKept += "标";
  EXPECT_EQ(Lines(gbk), p + gbkKept + " [cut: 1201 bytes in all]\r\n");
}

TEST(LogTextTest, FormatTextIsPrintf) {
  auto format = [](const char* f, ...) {
    va_list args;
    va_start(args, f);
    std::string text = orvi::FormatText(f, args);
    va_end(args);
    return text;
  };
  EXPECT_EQ(format("%d  %d", 40, 30), "40  30");
  EXPECT_EQ(format("%s", ""), "");
  EXPECT_EQ(format("%s!", std::string(3000, 'y').c_str()).size(), 3001u);
}

}  // namespace

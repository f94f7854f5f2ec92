// The log file's writer: whole lines from many threads, its bound, a
// folder it cannot write, and that stopping writes everything.
#include "log_file/log_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "standin/control.h"

namespace {

namespace fs = std::filesystem;

const std::wstring kFolder = L"C:\\ProgramData\\ORVI\\Logs";

fs::path FileOf(const std::wstring& name) { return standin::MapPath(kFolder + L"\\" + name); }

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

const std::regex kLine(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(req|thread) \d+\] (.*)\r)");

class LogWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { standin::Reset(); }
  void TearDown() override { EXPECT_EQ(standin::OpenHandleCount(), 0u) << standin::DescribeOpenHandles(); }
};

// Each thread posts numbered texts; every line in the file is one whole
// text, and each thread's texts come in their order.
TEST_F(LogWriterTest, EightThreadsAtOnceGiveWholeLinesInOrder) {
  constexpr int kThreads = 8;
  constexpr int kTexts = 2000;
  {
    orvi::LogWriter log(kFolder, L"Test");
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&log, t] {
        for (int i = 0; i < kTexts; ++i)
          log.Post({static_cast<unsigned long>(t + 1), 0}, "text " + std::to_string(i) + std::string(i % 97, '.'));
      });
    for (auto& thread : threads) thread.join();
  }
  std::map<std::string, int> next;
  int lines = 0;
  // About 1.5 MiB: the older lines are in the file before.
  for (const std::string& line : LinesOf(Read(FileOf(L"Test.1.log")) + Read(FileOf(L"Test.log")))) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, kLine)) << line;
    const std::string who = line.substr(24, line.find(']') - 24);
    const std::string expected = "text " + std::to_string(next[who]) + std::string(next[who] % 97, '.');
    ASSERT_EQ(m[2].str(), expected) << who;
    ++next[who];
    ++lines;
  }
  EXPECT_EQ(lines, kThreads * kTexts);
}

// Stopping writes every text posted before it, however many are queued.
TEST_F(LogWriterTest, StopWritesEverythingPostedBefore) {
  orvi::LogWriter log(kFolder, L"Test");
  for (int i = 0; i < 5000; ++i) log.Post({0, 1}, "line " + std::to_string(i));
  log.Stop();
  log.Post({0, 1}, "after the stop");
  const auto lines = LinesOf(Read(FileOf(L"Test.log")));
  ASSERT_EQ(lines.size(), 5000u);
  EXPECT_NE(lines.back().find("line 4999"), std::string::npos);
}

// The newest lines are in "<name>.log", older ones in ".1", ".2"...; no file
// is larger than its bound and no more files are kept.
TEST_F(LogWriterTest, FilesRotateAtTheirSizeAndTheOldestGo) {
  const orvi::LogFileLimits limits{4000, 3};
  {
    orvi::LogWriter log(kFolder, L"Test", limits);
    for (int i = 0; i < 300; ++i) {
      log.Post({0, 1}, "line " + std::to_string(i) + std::string(40, '-'));
      if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(standin::MapPath(kFolder))) {
    names.push_back(entry.path().filename().string());
    EXPECT_LE(fs::file_size(entry.path()), limits.maxBytes) << names.back();
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Test.1.log", "Test.2.log", "Test.log"}));
  const auto newest = LinesOf(Read(FileOf(L"Test.log")));
  const auto older = LinesOf(Read(FileOf(L"Test.1.log")));
  ASSERT_FALSE(newest.empty());
  ASSERT_FALSE(older.empty());
  EXPECT_NE(newest.back().find("line 299-"), std::string::npos);
  // The files follow on from each other.
  const int lastOlder = std::stoi(older.back().substr(older.back().find("line ") + 5));
  const int firstNewest = std::stoi(newest.front().substr(newest.front().find("line ") + 5));
  EXPECT_EQ(firstNewest, lastOlder + 1);
}

// Whatever is posted, the folder stays under its bound: the files' size
// times their number (plus one line).
TEST_F(LogWriterTest, AFloodKeepsTheFolderUnderItsBound) {
  {
    orvi::LogWriter log(kFolder, L"Test");
    const std::string big(3000, 'z');  // cut to the line limit
    for (int i = 0; i < 30000; ++i) log.Post({0, 1}, big);
  }
  uintmax_t total = 0;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(standin::MapPath(kFolder))) {
    EXPECT_LE(fs::file_size(entry.path()), orvi::kLogFileLimits.maxBytes);
    total += fs::file_size(entry.path());
    ++files;
  }
  EXPECT_GE(files, 2);
  EXPECT_LE(files, orvi::kLogFileLimits.keptFiles);
  EXPECT_LE(total, uintmax_t{orvi::kLogFileLimits.maxBytes} * orvi::kLogFileLimits.keptFiles);
}

// A folder that cannot be made (a file stands where it should be) loses the
// lines of that time; once it can be written, the file says how many and
// why before the next line.
TEST_F(LogWriterTest, AnUnwritableFolderCountsTheLinesItLost) {
  const fs::path folder = standin::MapPath(kFolder);
  fs::create_directories(folder.parent_path());
  std::ofstream(folder) << "not a folder";
  orvi::LogWriter log(kFolder, L"Test");
  for (int i = 0; i < 3; ++i) {
    log.Post({0, 1}, "lost " + std::to_string(i));
    log.Flush();
  }
  fs::remove(folder);
  std::this_thread::sleep_for(orvi::kLogRetryInterval + std::chrono::milliseconds(200));
  log.Post({0, 1}, "kept");
  log.Stop();
  const auto lines = LinesOf(Read(FileOf(L"Test.log")));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("3 log lines are missing before this one: the file could not be written "
                          "(CreateFileW failed with error 3)."),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("] kept\r"), std::string::npos);
}

// A write the disk refuses loses its lines, counted the same way; the file
// is opened again afterwards.
TEST_F(LogWriterTest, ARefusedWriteIsCountedAndTheNextOneWorks) {
  orvi::LogWriter log(kFolder, L"Test");
  log.Post({0, 1}, "first");
  log.Flush();
  standin::FailCall("WriteFile", ERROR_DISK_FULL, 1);
  log.Post({0, 1}, "refused");
  log.Flush();
  std::this_thread::sleep_for(orvi::kLogRetryInterval + std::chrono::milliseconds(200));
  log.Post({0, 1}, "after");
  log.Stop();
  const auto lines = LinesOf(Read(FileOf(L"Test.log")));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("] first\r"), std::string::npos);
  EXPECT_NE(lines[1].find("1 log line is missing before this one: the file could not be written "
                          "(WriteFile failed with error 112)."),
            std::string::npos)
      << lines[1];
  EXPECT_NE(lines[2].find("] after\r"), std::string::npos);
}

}  // namespace

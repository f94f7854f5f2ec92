// Log lines written by many requests at once.
#include "print_service/printing/log_line.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Lines of concurrent requests may come in any order, but each comes whole:
// no text of one request lands between another's text and its line end.
TEST(LogLineTest, ConcurrentLinesComeWhole) {
  constexpr int kThreads = 8;
  constexpr int kLinesEach = 3000;
  const std::string longTail(300, 'x');
  std::set<std::string> written;
  for (int t = 0; t < kThreads; ++t) {
    written.insert("thread " + std::to_string(t));
    written.insert("thread " + std::to_string(t) + longTail);
  }
  testing::internal::CaptureStdout();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &longTail] {
      const std::string text = "thread " + std::to_string(t);
      for (int i = 0; i < kLinesEach; ++i) orvi::LogLine(i % 10 == 0 ? text + longTail : text);
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::istringstream out(testing::internal::GetCapturedStdout());
  int lines = 0;
  for (std::string line; std::getline(out, line); ++lines) {
    ASSERT_EQ(written.count(line), 1u) << "line " << lines << ": " << line.substr(0, 80);
  }
  EXPECT_EQ(lines, kThreads * kLinesEach);
}

}  // namespace

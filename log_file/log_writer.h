// A log file written by a thread of its own: callers post texts to a
// bounded queue and go on at once, so that the file never delays them;
// the writer turns them into lines and appends them in batches. What
// cannot be written (the queue full, the folder not writable) is counted
// and said in the file once it can be written again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "log_file/log_text.h"
#include "log_file/rotating_file.h"

namespace orvi {

// The queue holds at most this many bytes of text; texts beyond it are
// dropped (and counted) until the writer catches up.
constexpr size_t kLogQueueBytes = 4u << 20;
// After a failed open or write, the file is tried again no sooner than
// this; texts posted meanwhile are counted as dropped.
constexpr std::chrono::milliseconds kLogRetryInterval{2000};

class LogWriter {
 public:
  LogWriter(std::wstring folder, std::wstring name, LogFileLimits limits = kLogFileLimits);
  // Stops the writer: every text posted before is written (or counted).
  ~LogWriter();
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  // Queues `text` with the moment and source of the call; never waits for
  // the file.
  void Post(LogSource source, const std::string& text);
  // Returns once every text posted before the call is in the file or
  // counted as lost: the writer does not wait for more to gather.
  void Flush();
  // Writes everything posted so far and ends the thread; later posts are
  // ignored. The file is closed.
  void Stop();

 private:
  void Run();
  void WriteBatch(const std::vector<LogEntry>& batch, bool stopping);
  bool WriteText(const std::string& text);
  void Drop(size_t lines, const std::string& why);
  std::string DroppedNote(LocalClock& clock) const;

  RotatingFile file_;
  std::mutex mutex_;
  std::condition_variable posted_;
  std::condition_variable handled_;
  std::vector<LogEntry> queue_;
  size_t queuedBytes_ = 0;
  size_t droppedInQueue_ = 0;
  // Texts posted and texts the writer has written or counted, for Flush.
  uint64_t postedCount_ = 0;
  uint64_t handledCount_ = 0;
  size_t flushWaiters_ = 0;
  bool stopping_ = false;
  // Writer thread only.
  size_t dropped_ = 0;
  std::string dropReason_;
  std::chrono::steady_clock::time_point retryAt_{};
  bool waitingToRetry_ = false;
  std::thread thread_;
};

}  // namespace orvi

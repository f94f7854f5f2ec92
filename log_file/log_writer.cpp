#include "log_file/log_writer.h"

namespace orvi {
namespace {

// Lines go to the file in writes of about this size.
constexpr size_t kChunkBytes = 64u << 10;
// How long the writer lets texts gather once one has come.
constexpr std::chrono::milliseconds kGatherTime{20};
// What a queued text costs beyond its bytes.
constexpr size_t kEntryOverhead = sizeof(LogEntry);

LogSource WriterSource() { return LogSource{0, GetCurrentThreadId()}; }

}  // namespace

LogWriter::LogWriter(std::wstring folder, std::wstring name, LogFileLimits limits)
    : file_(std::move(folder), std::move(name), limits), thread_(&LogWriter::Run, this) {}

LogWriter::~LogWriter() { Stop(); }

void LogWriter::Post(LogSource source, const std::string& text) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  LogEntry entry = MakeLogEntry(now, source, text);
  const size_t cost = entry.text.size() + kEntryOverhead;
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    ++postedCount_;
    if (queuedBytes_ + cost > kLogQueueBytes) {
      ++droppedInQueue_;
      return;
    }
    // A writer that waits has an empty queue: only the first text wakes it.
    wake = queue_.empty();
    queuedBytes_ += cost;
    queue_.push_back(std::move(entry));
  }
  if (wake) posted_.notify_one();
}

void LogWriter::Flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t target = postedCount_;
  if (handledCount_ >= target) return;
  ++flushWaiters_;
  posted_.notify_one();
  handled_.wait(lock, [&] { return handledCount_ >= target; });
  --flushWaiters_;
}

void LogWriter::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  posted_.notify_one();
  if (thread_.joinable()) thread_.join();
  file_.Close();
}

void LogWriter::Run() {
  // The queue and the batch trade places, each keeping what it has grown
  // to: callers then add to the queue without reallocating under the lock.
  std::vector<LogEntry> batch;
  for (;;) {
    batch.clear();
    size_t droppedInQueue = 0;
    bool stopping = false;
    uint64_t taken = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      posted_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Woken by the first text, the writer lets more gather before it
      // takes them: under load callers then post without waking it, and
      // it wakes a few dozen times a second instead of once a line.
      posted_.wait_for(lock, kGatherTime, [this] { return stopping_ || flushWaiters_ > 0; });
      batch.swap(queue_);
      taken = postedCount_;
      queuedBytes_ = 0;
      droppedInQueue = droppedInQueue_;
      droppedInQueue_ = 0;
      stopping = stopping_;
    }
    if (droppedInQueue > 0) Drop(droppedInQueue, "they came faster than the file took them");
    if (!batch.empty()) WriteBatch(batch, stopping);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      handledCount_ = taken;
    }
    handled_.notify_all();
    if (stopping) return;
  }
}

void LogWriter::Drop(size_t lines, const std::string& why) {
  dropped_ += lines;
  dropReason_ = why;
}

std::string LogWriter::DroppedNote(LocalClock& clock) const {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const std::string text = std::to_string(dropped_) + (dropped_ == 1 ? " log line is" : " log lines are") +
                           " missing before this one: " + dropReason_ + ".";
  std::string note;
  AppendLogLines(clock.LocalTime(now), MakeLogEntry(now, WriterSource(), text), note);
  return note;
}

bool LogWriter::WriteText(const std::string& text) {
  if (file_.Append(text)) {
    waitingToRetry_ = false;
    return true;
  }
  waitingToRetry_ = true;
  retryAt_ = std::chrono::steady_clock::now() + kLogRetryInterval;
  return false;
}

// While the file could not be written lately, a batch is counted without
// trying again (a missing folder would otherwise be looked for with every
// request); the last batch before the program ends is always tried.
void LogWriter::WriteBatch(const std::vector<LogEntry>& batch, bool stopping) {
  if (waitingToRetry_ && !stopping && std::chrono::steady_clock::now() < retryAt_)
    return Drop(batch.size(), "the file could not be written (" + file_.lastFailure() + ")");
  LocalClock clock;
  if (dropped_ > 0) {
    if (!WriteText(DroppedNote(clock)))
      return Drop(batch.size(), "the file could not be written (" + file_.lastFailure() + ")");
    dropped_ = 0;
  }
  std::string chunk;
  chunk.reserve(kChunkBytes + 4 * kLogTextLimit);
  size_t chunkLines = 0;
  for (size_t i = 0; i < batch.size(); ++i) {
    AppendLogLines(clock.LocalTime(batch[i].time), batch[i], chunk);
    ++chunkLines;
    if (chunk.size() < kChunkBytes && i + 1 < batch.size()) continue;
    if (!WriteText(chunk))
      return Drop(chunkLines + batch.size() - i - 1, "the file could not be written (" + file_.lastFailure() + ")");
    chunk.clear();
    chunkLines = 0;
  }
}

}  // namespace orvi

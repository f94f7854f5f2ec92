// Print requests take the printer one at a time, in the order they asked
// for it, and none waits longer than it was told.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

namespace orvi {

class PrinterTurns {
 public:
  // Waits until every caller that came earlier is done, or `wait` has
  // passed. True when the caller then holds the printer (it calls Release
  // when done); false when it gave up, leaving the order of the others.
  bool Take(std::chrono::milliseconds wait);
  void Release();
  // Callers that hold the printer or wait for it now.
  size_t Queued();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<uint64_t> queue_;  // the holder first, then the waiting, in order
  uint64_t next_ = 0;
};

// Holds the printer while it lives, when it could be taken in time.
class PrinterTurn {
 public:
  PrinterTurn(PrinterTurns& turns, std::chrono::milliseconds wait) : turns_(turns), held_(turns.Take(wait)) {}
  ~PrinterTurn() {
    if (held_) turns_.Release();
  }
  PrinterTurn(const PrinterTurn&) = delete;
  PrinterTurn& operator=(const PrinterTurn&) = delete;
  bool held() const { return held_; }

 private:
  PrinterTurns& turns_;
  bool held_;
};

}  // namespace orvi

#include "print_service/printing/printer_turns.h"

#include <algorithm>

namespace orvi {

bool PrinterTurns::Take(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t ticket = next_++;
  queue_.push_back(ticket);
  if (changed_.wait_for(lock, wait, [&] { return queue_.front() == ticket; })) return true;
  queue_.erase(std::find(queue_.begin(), queue_.end(), ticket));
  return false;
}

void PrinterTurns::Release() {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.pop_front();
  changed_.notify_all();
}

size_t PrinterTurns::Queued() {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

}  // namespace orvi

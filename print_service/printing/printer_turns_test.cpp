// Print requests take the printer in the order they asked, and one that
// waited too long leaves without disturbing that order.
#include "print_service/printing/printer_turns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;


TEST(PrinterTurnsTest, CallersGetThePrinterInTheOrderTheyAsked) {
  orvi::PrinterTurns turns;
  ASSERT_TRUE(turns.Take(milliseconds(0)));
  std::mutex mutex;
  std::vector<int> order;
  std::vector<std::thread> callers;
  for (int i = 0; i < 5; ++i) {
    callers.emplace_back([&, i] {
      const orvi::PrinterTurn turn(turns, milliseconds(10000));
      EXPECT_TRUE(turn.held());
      std::lock_guard<std::mutex> lock(mutex);
      order.push_back(i);
    });
    // Each asks once the one before it waits.
    while (turns.Queued() < static_cast<size_t>(i) + 2) std::this_thread::yield();
  }
  turns.Release();
  for (auto& c : callers) c.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(PrinterTurnsTest, OneThatWaitsTooLongGivesUpAndTheNextStillGetsItsTurn) {
  orvi::PrinterTurns turns;
  ASSERT_TRUE(turns.Take(milliseconds(0)));
  std::atomic<bool> laterHeld{false};
  const auto start = std::chrono::steady_clock::now();
  std::thread impatient([&] { EXPECT_FALSE(turns.Take(milliseconds(100))); });
  while (turns.Queued() < 2) std::this_thread::yield();
  std::thread patient([&] {
    const orvi::PrinterTurn turn(turns, milliseconds(5000));
    laterHeld = turn.held();
  });
  impatient.join();
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, milliseconds(100));
  EXPECT_LT(waited, milliseconds(2000));
  EXPECT_FALSE(laterHeld.load()) << "the printer was taken while held";
  turns.Release();
  patient.join();
  EXPECT_TRUE(laterHeld.load());
  EXPECT_TRUE(turns.Take(milliseconds(0))) << "a turn was left behind";
  turns.Release();
}

}  // namespace

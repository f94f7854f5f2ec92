#include "print_service/printing/copies_plan.h"

#include <gtest/gtest.h>

namespace {

TEST(CopiesPlanTest, TheDriverCopiesOnePageOrTheJobDrawsPagesWithinTheBudget) {
  const long long page4x6 = 1224LL * 1836;  // 4 x 6 inch at 306 dpi
  const struct {
    const char* what;
    int copies, driverMaxCopies;
    long long pixels;
    std::optional<orvi::CopiesPlan> plan;
  } cases[] = {
      {"one copy", 1, 0, page4x6, orvi::CopiesPlan{1, 1}},
      {"one copy, driver copies", 1, 9999, page4x6, orvi::CopiesPlan{1, 1}},
      {"driver makes them", 999, 9999, 5000LL * 5000, orvi::CopiesPlan{1, 999}},
      {"driver makes exactly that many", 99, 99, page4x6, orvi::CopiesPlan{1, 99}},
      {"driver makes fewer: pages", 50, 10, page4x6, orvi::CopiesPlan{50, 1}},
      {"no driver copies, within the budget", 50, 0, page4x6, orvi::CopiesPlan{50, 1}},
      {"at the budget", 2, 0, orvi::kCopiesPixelBudget / 2, orvi::CopiesPlan{2, 1}},
      {"a pixel over it", 2, 0, orvi::kCopiesPixelBudget / 2 + 1, std::nullopt},
      {"999 small labels", 999, 0, 400LL * 240, orvi::CopiesPlan{999, 1}},
      {"999 page-sized labels", 999, 0, 2300LL * 3300, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto plan = orvi::PlanCopies(c.copies, c.driverMaxCopies, c.pixels);
    ASSERT_EQ(plan.has_value(), c.plan.has_value()) << c.what;
    if (plan) {
      EXPECT_EQ(plan->pages, c.plan->pages) << c.what;
      EXPECT_EQ(plan->driverCopies, c.plan->driverCopies) << c.what;
    }
  }
}

TEST(CopiesPlanTest, OnlyDriverCopiesChangeTheDeviceMode) {
  DEVMODEW devmode{};
  devmode.dmFields = DM_ORIENTATION;
  devmode.dmCopies = 1;
  orvi::ApplyCopies(devmode, orvi::CopiesPlan{7, 1});
  EXPECT_EQ(devmode.dmFields, static_cast<DWORD>(DM_ORIENTATION));
  EXPECT_EQ(devmode.dmCopies, 1);
  orvi::ApplyCopies(devmode, orvi::CopiesPlan{1, 7});
  EXPECT_EQ(devmode.dmFields, static_cast<DWORD>(DM_ORIENTATION | DM_COPIES | DM_COLLATE));
  EXPECT_EQ(devmode.dmCopies, 7);
  EXPECT_EQ(devmode.dmCollate, DMCOLLATE_TRUE);
}

}  // namespace

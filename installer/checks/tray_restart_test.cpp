// The session list the package hands from the record of running tray
// programs to the action that starts them again.
#include "installer/checks/tray_restart.h"

#include <gtest/gtest.h>

namespace {

TEST(TrayRestartTest, EachSessionOnceInOrder) {
  EXPECT_EQ(orvi::SessionList({}), L"");
  EXPECT_EQ(orvi::SessionList({3, 1, 3, 2}), L"1 2 3");
}

TEST(TrayRestartTest, ReadsTheDeferredActionsData) {
  const std::wstring program = L"C:\\Program Files (x86)\\ORVI\\ORVIPrintService.exe";
  struct Case {
    std::wstring data;
    bool read;
    std::vector<unsigned long> sessions;
  };
  const Case cases[] = {
      {L"1 3|" + program, true, {1, 3}},
      {L"|" + program, true, {}},
      {L"2|D:\\Label printing; tools\\ORVIPrintService.exe", true, {2}},
      {L"1 3", false, {}},
      {L"1|", false, {}},
      {L"1 x|" + program, false, {}},
      {L"-1|" + program, false, {}},
      {L"99999999999|" + program, false, {}},
  };
  for (const Case& c : cases) {
    const auto read = orvi::ParseTrayRestart(c.data);
    ASSERT_EQ(read.has_value(), c.read) << std::string(c.data.begin(), c.data.end());
    if (!read) continue;
    EXPECT_EQ(read->sessions, c.sessions);
    EXPECT_EQ(read->program, c.data.substr(c.data.find(L'|') + 1));
  }
}

}  // namespace

#include "print_service/api/host_check.h"

#include <gtest/gtest.h>

namespace {

TEST(HostCheck, OnlyTheLoopbackNamesOfTheServiceAreOurs) {
  const struct {
    const char* host;
    bool ours;
  } cases[] = {
      {"127.0.0.1", true},          {"127.0.0.1:6780", true},      {"localhost", true},
      {"LocalHost:6780", true},     {"evil.example", false},       {"evil.example:6780", false},
      {"127.0.0.1:80", false},      {"localhost:", false},         {"127.0.0.1:67800", false},
      {"127.0.0.2", false},         {"[::1]:6780", false},         {"localhost.", false},
      {"127.0.0.1.evil.example", false}, {"localhost.evil.example:6780", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(orvi::IsServiceHost(c.host), c.ours) << c.host;
}

}  // namespace

// The one registry read of the policy, against the stand-in registry.
#include "print_service/api/allowed_origins_value.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/win32.h"
#include "standin/control.h"
#include "standin/control_registry.h"

namespace {

const char* kKey = "HKLM\\Software\\ORVI";

// The bytes of a literal, its zeros included, without the one the compiler adds.
template <size_t N>
standin::RegistryValue Value(DWORD type, const char (&bytes)[N]) {
  return {type, std::vector<unsigned char>(bytes, bytes + N - 1)};
}

struct ValueCase {
  const char* what;
  std::function<void()> arrange;
  bool active;
  std::vector<std::string> allowed;
};

TEST(AllowedOriginsValueTest, ReadsThePolicyOnce) {
  const std::string two = "https://shop.example.com HTTP://LOCALHOST:8080/";
  const std::vector<std::string> both = {"https://shop.example.com", "http://localhost:8080"};
  const ValueCase cases[] = {
      {"no key", [] {}, false, {}},
      {"key without the value", [] { standin::CreateRegistryKey(kKey); }, false, {}},
      {"empty value", [] { standin::SetRegistryString(kKey, "Allowed Origins", ""); }, false, {}},
      {"two origins", [&] { standin::SetRegistryString(kKey, "Allowed Origins", two); }, true, both},
      {"expandable string, not expanded",
       [] { standin::SetRegistryValue(kKey, "Allowed Origins", Value(REG_EXPAND_SZ, "http://%HOST%\0")); },
       true,
       {}},
      {"multi-string",
       [] {
         standin::SetRegistryValue(kKey, "Allowed Origins",
                                   Value(REG_MULTI_SZ, "https://shop.example.com\0http://localhost:8080\0\0"));
       },
       true, both},
      {"a number where text belongs: nobody", [] { standin::SetRegistryDword(kKey, "Allowed Origins", 1); }, true, {}},
      {"key that does not open: nobody",
       [&] {
         standin::SetRegistryString(kKey, "Allowed Origins", two);
         standin::DenyRegistryKey(kKey);
       },
       true,
       {}},
  };
  for (const ValueCase& c : cases) {
    standin::Reset();
    c.arrange();
    const orvi::OriginPolicy policy = orvi::ReadAllowedOrigins();
    EXPECT_EQ(policy.active, c.active) << c.what;
    EXPECT_EQ(policy.allowed, c.allowed) << c.what;
    EXPECT_EQ(standin::OpenHandleCount(), 0u) << c.what << standin::DescribeOpenHandles();
  }
}

}  // namespace

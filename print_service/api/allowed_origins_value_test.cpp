// The one registry read of the policy, against the stand-in registry: the
// machine's policy, then the user's, then the installer's value.
#include "print_service/api/allowed_origins_value.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <regex>

#include "platform/win32.h"
#include "standin/control.h"
#include "standin/control_registry.h"

namespace {

const char* kKey = "HKLM\\Software\\ORVI";
const char* kMachinePolicy = "HKLM\\Software\\Policies\\ORVI";
const char* kUserPolicy = "HKCU\\Software\\Policies\\ORVI";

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

void ExpectPolicies(const std::vector<ValueCase>& cases) {
  for (const ValueCase& c : cases) {
    standin::Reset();
    c.arrange();
    const orvi::OriginPolicy policy = orvi::ReadAllowedOrigins();
    EXPECT_EQ(policy.active, c.active) << c.what;
    EXPECT_EQ(policy.allowed, c.allowed) << c.what;
    EXPECT_EQ(standin::OpenHandleCount(), 0u) << c.what << standin::DescribeOpenHandles();
  }
}

TEST(AllowedOriginsValueTest, ReadsTheInstallersValue) {
  const std::string two = "https://shop.example.com HTTP://LOCALHOST:8080/";
  const std::vector<std::string> both = {"https://shop.example.com", "http://localhost:8080"};
  ExpectPolicies({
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
  });
}

TEST(AllowedOriginsValueTest, APolicyWinsOverTheInstallersValue) {
  auto installed = [] { standin::SetRegistryString(kKey, "Allowed Origins", "https://installed.example"); };
  ExpectPolicies({
      {"the machine's policy",
       [&] {
         installed();
         standin::SetRegistryString(kMachinePolicy, "Allowed Origins", "https://machine.example");
       },
       true,
       {"https://machine.example"}},
      {"the user's policy",
       [&] {
         installed();
         standin::SetRegistryString(kUserPolicy, "Allowed Origins", "https://user.example");
       },
       true,
       {"https://user.example"}},
      {"the machine's policy before the user's",
       [&] {
         standin::SetRegistryString(kUserPolicy, "Allowed Origins", "https://user.example");
         standin::SetRegistryString(kMachinePolicy, "Allowed Origins", "https://machine.example");
       },
       true,
       {"https://machine.example"}},
      {"a policy of * lifts the installer's list",
       [&] {
         installed();
         standin::SetRegistryString(kMachinePolicy, "Allowed Origins", "*");
       },
       false,
       {}},
      {"a policy key without the value leaves the installer's list",
       [&] {
         installed();
         standin::SetRegistryString(kMachinePolicy, "Other", "x");
       },
       true,
       {"https://installed.example"}},
      {"a policy key that does not open: nobody",
       [&] {
         installed();
         standin::SetRegistryString(kUserPolicy, "Allowed Origins", "https://user.example");
         standin::DenyRegistryKey(kUserPolicy);
       },
       true,
       {}},
      {"a policy that is no text: nobody",
       [&] {
         installed();
         standin::SetRegistryDword(kMachinePolicy, "Allowed Origins", 1);
       },
       true,
       {}},
  });
}

// What an administrator sets with the template reaches the program: the
// template's key and value name, under either hive, beat the installer's.
TEST(AllowedOriginsValueTest, TheTemplatesPolicyIsTheOneRead) {
  std::ifstream in(ORVI_POLICY_TEMPLATE);
  const std::string admx(std::istreambuf_iterator<char>(in), {});
  std::smatch policy;
  ASSERT_TRUE(std::regex_search(admx, policy,
                                std::regex(R"re(<policy name="AllowedOrigins" class="Both"[^>]*key="([^"]+)")re")));
  std::smatch element;
  ASSERT_TRUE(std::regex_search(admx, element, std::regex(R"re(<text id="AllowedOriginsList" valueName="([^"]+)")re")));
  for (const std::string hive : {"HKLM\\", "HKCU\\"}) {
    standin::Reset();
    standin::SetRegistryString(kKey, "Allowed Origins", "https://installed.example");
    standin::SetRegistryString(hive + policy[1].str(), element[1].str(), "https://policy.example");
    EXPECT_EQ(orvi::ReadAllowedOrigins().allowed, std::vector<std::string>{"https://policy.example"}) << hive;
  }
}

}  // namespace

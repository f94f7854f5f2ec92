// The allow-list's parsing and matching, as tables.
#include "print_service/api/origin_policy.h"

#include <gtest/gtest.h>

namespace {

using orvi::CanonicalOrigin;
using orvi::IsOriginAllowed;
using orvi::ParseOriginPolicy;

struct CanonicalCase {
  const char* text;
  const char* canonical;  // "" when the text is not an origin
};

TEST(OriginPolicyTest, CanonicalForms) {
  const CanonicalCase cases[] = {
      {"https://shop.example.com", "https://shop.example.com"},
      {"HTTPS://Shop.Example.COM", "https://shop.example.com"},
      {"https://shop.example.com/", "https://shop.example.com"},
      {"https://shop.example.com:443", "https://shop.example.com"},
      {"http://shop.example.com:80", "http://shop.example.com"},
      {"http://shop.example.com:443", "http://shop.example.com:443"},
      {"https://shop.example.com:80", "https://shop.example.com:80"},
      {"http://localhost:08080", "http://localhost:8080"},
      {"http://127.0.0.1:65535", "http://127.0.0.1:65535"},
      {"http://[::1]:8080", "http://[::1]:8080"},
      {"http://[FE80::1]", "http://[fe80::1]"},
      {"https://xn--fsqu00a.example", "https://xn--fsqu00a.example"},
      {"chrome-extension://abcdefgh", "chrome-extension://abcdefgh"},
      {"shop.example.com", ""},
      {"null", ""},
      {"", ""},
      {"https://", ""},
      {"://shop.example.com", ""},
      {"1http://shop.example.com", ""},
      {"https://shop.example.com//", ""},
      {"https://shop.example.com/labels", ""},
      {"https://shop.example.com?x=1", ""},
      {"https://shop.example.com#top", ""},
      {"https://user@shop.example.com", ""},
      {"https://shop.example.com:", ""},
      {"https://shop.example.com:0", ""},
      {"https://shop.example.com:65536", ""},
      {"https://shop.example.com:123456", ""},
      {"https://shop.example.com:8o", ""},
      {"https://shop.example.com:443:443", ""},
      {"http://[::1", ""},
      {"http://[]", ""},
      {"http://[::1]x", ""},
      {"https://商店.example", ""},
      {"https://shop example.com", ""},
  };
  for (const CanonicalCase& c : cases) {
    EXPECT_EQ(CanonicalOrigin(c.text), c.canonical) << "'" << c.text << "'";
  }
}

struct DecisionCase {
  const char* what;
  const char* value;                 // the registry value
  std::vector<std::string> origins;  // the request's Origin headers
  bool allowed;
};

TEST(OriginPolicyTest, WhichRequestsAreServed) {
  const char* shop = "https://shop.example.com";
  const DecisionCase cases[] = {
      {"empty value: any origin", "", {"https://evil.example"}, true},
      {"blank value: any origin", " \t\r\n, ", {"https://evil.example"}, true},
      {"a star: any origin", "*", {"https://evil.example"}, true},
      {"a star beside origins: any origin", "https://shop.example.com *", {"https://evil.example"}, true},
      {"listed origin", shop, {"https://shop.example.com"}, true},
      {"another host", shop, {"https://evil.example"}, false},
      {"a subdomain of a listed host", shop, {"https://www.shop.example.com"}, false},
      {"another scheme", shop, {"http://shop.example.com"}, false},
      {"another port", shop, {"https://shop.example.com:8443"}, false},
      {"the default port written out", shop, {"https://shop.example.com:443"}, true},
      {"listed in capitals with a slash", "HTTPS://SHOP.EXAMPLE.COM/", {"https://shop.example.com"}, true},
      {"no Origin header", shop, {}, true},
      {"the opaque origin", shop, {"null"}, false},
      {"two Origin headers", shop, {"https://shop.example.com", "https://shop.example.com"}, false},
      {"first of several", "https://shop.example.com http://localhost:8080", {"https://shop.example.com"}, true},
      {"second of several", "https://shop.example.com http://localhost:8080", {"http://localhost:8080"}, true},
      {"several, port differs", "https://shop.example.com http://localhost:8080", {"http://localhost"}, false},
      {"tabs, commas and line ends separate",
       "https://a.example,\thttps://b.example\r\nhttps://c.example",
       {"https://c.example"},
       true},
      {"only entries that are no origins: nobody", "shop.example.com", {"https://shop.example.com"}, false},
      {"a bad entry beside a good one",
       "shop.example.com https://shop.example.com",
       {"https://shop.example.com"},
       true},
  };
  for (const DecisionCase& c : cases) {
    EXPECT_EQ(IsOriginAllowed(ParseOriginPolicy(c.value), c.origins), c.allowed) << c.what;
  }
}

// A REG_MULTI_SZ value: each string ends with a zero.
TEST(OriginPolicyTest, ZerosInsideTheValueSeparateEntries) {
  const char bytes[] = "https://a.example\0https://b.example\0";
  const std::string value(bytes, sizeof(bytes) - 1);
  const orvi::OriginPolicy policy = ParseOriginPolicy(value);
  EXPECT_TRUE(policy.active);
  EXPECT_EQ(policy.allowed, (std::vector<std::string>{"https://a.example", "https://b.example"}));
}

}  // namespace

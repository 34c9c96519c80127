// Web addresses from the settings open only as https addresses.

#include <gtest/gtest.h>

#include "app/setting_web_address.h"

namespace {

// The scheme matches in upper or lower case and a port may follow the host, but an empty or
// six-digit port, a user name, an empty host label, a space, a control character or a backslash
// refuses the whole address.
TEST(SettingWebAddress, OnlyHttpsAddressesWithAHostOpen) {
  const struct {
    const char* url;
    bool opens;
  } cases[] = {
      {"https://investorservice.cfmmc.com/", true},
      {"HTTPS://Example.com", true},
      {"https://example.com:8443/path?q=1#top", true},
      {"http://example.com/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https:///path", false},
      {"https://exa mple.com", false},
      {"https://example.com/a b", false},
      {"https://example.com/\x01", false},
      {"https://user@example.com/", false},
      {"https://.example.com/", false},
      {"https://example..com/", false},
      {"https://example.com:/", false},
      {"https://example.com:123456/", false},
      {"https://example.com\\evil", false},
      {" https://example.com", false},
      {"/usr/bin/xterm", false},
      {"", false},
  };
  // A mismatch doesn't end the loop, so the remaining rows still run; the streamed address tells
  // which row failed.
  for (const auto& c : cases) EXPECT_EQ(isHttpsWebAddress(c.url), c.opens) << c.url;
}

}  // namespace

/*
 * Checks a settings address in one left-to-right scan over scheme, host, optional port and the
 * rest, and passes only accepted text, converted to UTF-16, to the desktop.
 */
#include "app/setting_web_address.h"

#include <string>

#include "core/trace_print.h"
#include "platform/os/code_page.h"
#include "platform/ui/shell.h"

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool hostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

}  // namespace

bool isHttpsWebAddress(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (url.size() <= kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i)
    if (lower(url[i]) != kScheme[i]) return false;
  std::size_t i = kScheme.size();
  const std::size_t hostStart = i;
  while (i < url.size() && hostChar(url[i])) ++i;
  const std::string_view host = url.substr(hostStart, i - hostStart);
  // An empty host, as when a slash follows the scheme at once, or a host such as ".a", "-a" or
  // "a..b" is refused.
  if (host.empty() || host.front() == '.' || host.front() == '-' || host.find("..") != std::string_view::npos)
    return false;
  if (i < url.size() && url[i] == ':') {
    const std::size_t portStart = ++i;
    while (i < url.size() && url[i] >= '0' && url[i] <= '9') ++i;
    if (i == portStart || i - portStart > 5) return false;
  }
  // The host scan stops at the first character outside its set, so "user@host" is refused here at
  // the '@'.
  if (i < url.size() && url[i] != '/' && url[i] != '?' && url[i] != '#') return false;
  for (; i < url.size(); ++i) {
    // Unsigned, so UTF-8 bytes from 0x80 up pass; as signed char they would be negative and fail
    // the 0x20 test.
    const auto c = static_cast<unsigned char>(url[i]);
    if (c <= 0x20 || c == 0x7F || c == '\\') return false;
  }
  return true;
}

bool openSettingWebAddress(std::string_view url) {
  if (!isHttpsWebAddress(url)) {
    TracePrint("[web] a web address from the settings (%zu bytes) is not an https address; not opened\n", url.size());
    return false;
  }
  std::u16string wide;
  platform::os::utf8ToUtf16(url, wide);
  return platform::ui::OpenWebAddress(wide);
}

// libFuzzer target: the code-page conversions (GBK to UTF-8 and back, UTF-16 to UTF-8). Whatever the
// bytes, each conversion returns a terminated text, and UTF-8 that came from GBK converts back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/code_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* utf8 = acpToUtf8(text.c_str());
  if (utf8 == nullptr) std::abort();
  const std::string copy(utf8);
  const char* back = utf8ToAcp(copy.c_str());
  if (back == nullptr) std::abort();
  utf8ToAcp(text.c_str());
  utf8ToAcpString(text);
  const std::u16string wide = utf8ToCString(copy);
  if (wideToUtf8(wide.c_str()) == nullptr) std::abort();
  std::u16string raw(size / 2, u'\0');
  std::memcpy(raw.data(), data, raw.size() * 2);
  wideToUtf8(raw.c_str());
  return 0;
}

/*
 * Estimates text width from per-character constants and cuts UTF-8 text on character boundaries,
 * stepping by the length that charLength reads from the lead byte.
 */
#include "panes/chart/dom/dom_text_fit.h"

#include "app/ui_scale.h"

namespace panes::chart::dom {

namespace {

std::size_t charLength(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

constexpr const char* kEllipsis = "…";
constexpr std::size_t kMaxPrefixBytes = 156;

}  // namespace

float measureDomText(const std::string& utf8) {
  // The header font: digits and Latin letters about 7 pixels, CJK characters about 13 at 96 DPI.
  float w = 0;
  for (std::size_t i = 0; i < utf8.size(); i += charLength(static_cast<unsigned char>(utf8[i])))
    w += static_cast<unsigned char>(utf8[i]) < 0x80 ? 7.0f : 13.0f;
  return w * currentUiScale();
}

// A character that would pass either limit is left out whole: with 3 bytes allowed, "a中" (1 + 3
// bytes) gives "a".
std::string cutUtf8(const std::string& utf8, std::size_t bytes) {
  std::size_t end = 0;
  while (end < utf8.size()) {
    const std::size_t n = charLength(static_cast<unsigned char>(utf8[end]));
    if (end + n > bytes || end + n > utf8.size()) break;
    end += n;
  }
  return utf8.substr(0, end);
}

// With the default measure at scale 1, "ABCDE" is 35 wide; for width 30, "AB…" needs 14 + 13 = 27
// and "ABC…" 34, so "AB…" is returned. When not even one character fits, the result is "…" alone.
std::string fitTextWithEllipsis(const std::string& utf8, float width,
                                const std::function<float(const std::string&)>& measure) {
  if (measure(utf8) <= width) return utf8;
  std::string prefix;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t n = charLength(static_cast<unsigned char>(utf8[i]));
    if (i + n > utf8.size() || i + n > kMaxPrefixBytes) break;
    const std::string next = utf8.substr(0, i + n);
    if (measure(next + kEllipsis) > width) break;
    prefix = next;
    i += n;
  }
  return prefix + kEllipsis;
}

}  // namespace panes::chart::dom

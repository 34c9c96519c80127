#include "ui/controls/tables/title_extent.h"

#include <algorithm>
#include <string>

namespace ui::controls {

int32_t paddedTitleExtent(const char* title, const std::function<int32_t(const char*)>& measure) {
  if (title == nullptr || *title == 0) return 0;
  const std::string text(title);
  const int32_t drawn = measure(text.c_str());
  if (text.find(' ') == std::string::npos) return drawn;
  // A GBK trail byte is never a blank, so replacing the blanks leaves every character whole.
  std::string blanksAsDigits = text;
  std::replace(blanksAsDigits.begin(), blanksAsDigits.end(), ' ', '0');
  const std::string cells(text.size(), '0');
  return std::max({drawn, measure(blanksAsDigits.c_str()), measure(cells.c_str())});
}

}  // namespace ui::controls

#include "ui/controls/popups/property_grid_item.h"

#include <cstring>

#include "ui/controls/control_text.h"

namespace ui::controls {

PropertyGridItem::PropertyGridItem(int32_t rowId, int32_t rowKind, const char* text) : id(rowId), kind(rowKind) {
  setLabel(text);
}

void PropertyGridItem::setLabel(const char* text) {
  std::memset(label, 0, sizeof label);
  const std::string cut = cutGbk(text != nullptr ? text : "", sizeof label - 1);
  std::memcpy(label, cut.data(), cut.size());
}

void PropertyGridItem::setValue(const std::string& text) {
  std::memset(value, 0, sizeof value);
  const std::string cut = cutGbk(text, sizeof value - 1);
  std::memcpy(value, cut.data(), cut.size());
}

}  // namespace ui::controls

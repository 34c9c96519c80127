#pragma once
// A table of the settings windows in window mode whose messages are handled at the scale of its own
// monitor, so its rows, fonts and hit tests follow the window they sit in wherever it is placed. UI
// thread.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "ui/controls/tables/table_view.h"

namespace panes::settings {

class ScaledTable : public ui::controls::ZRTableScrollViewWnd {
 public:
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;
};

// A column as the settings tables declare it: caption in UTF-8, key of the saved widths, width at 96
// DPI and alignment (1 left, 0 centre).
struct ColumnSpec {
  const char* titleUtf8;
  const char* key;
  float width;
  int32_t align;
};

// The table's columns (the table takes ownership when they are set), captions in GBK.
std::vector<ui::controls::TableColumn*> makeColumns(std::initializer_list<ColumnSpec> specs);

}  // namespace panes::settings

#pragma once
// The column record of the self-drawn tables. Hosts create it with new and give widths in pixels at
// 96 DPI; the table owns it once handed over and scales the widths by its UI scale.

#include <cstdint>
#include <string>

namespace ui::controls {

struct TableColumn {
  char title[64] = {};     // header text, GBK
  std::string key;         // key in the saved widths; empty disables saving
  float width = 0;         // requested width at the stored scale; 0 asks for a width from the title
  int32_t align = 1;       // 1 left, 0 centre, -1 right
  int32_t sortable = 0;    // non-zero: a header click sorts by this column
  int32_t sortState = 0;   // 0 not sorted, 1 or -1 sorted
  float x = 0;             // layout: left edge in content coordinates
  float layoutWidth = 0;   // layout: width after layout
  int32_t editable = 0;    // cells take part in editing (wheel and in-place edit)
  int32_t editKind = 0;    // 0 none, 1 text, 2 integer, 3 decimal
  float minWidth = 0;
  float defaultWidth = 0;  // restored by "恢复默认" and by a saved null width
  bool stretch = false;    // takes the spare width
};

// A column with a title (cut to 63 bytes) and a key; the rest as given.
TableColumn* makeTableColumn(const char* title, std::string key, float width, int32_t align = 1, float minWidth = 0);

}  // namespace ui::controls

/*
 * Runs a table's messages under the UI scale of its own window, and builds table columns from
 * specs in the order given.
 */
#include "panes/settings/scaled_table.h"

#include "app/ui_scale.h"
#include "core/code_page.h"

namespace panes::settings {

platform::ui::LRESULT ScaledTable::windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) {
  // Has to stay alive until the base call returns, so the whole message is handled at this scale.
  const UiScaleScope scale(hwnd());
  return ZRTableScrollViewWnd::windowProc(m, w, l);
}

std::vector<ui::controls::TableColumn*> makeColumns(std::initializer_list<ColumnSpec> specs) {
  std::vector<ui::controls::TableColumn*> columns;
  for (const ColumnSpec& s : specs)
    columns.push_back(ui::controls::makeTableColumn(utf8ToAcpString(s.titleUtf8).c_str(), s.key, s.width, s.align));
  return columns;
}

}  // namespace panes::settings

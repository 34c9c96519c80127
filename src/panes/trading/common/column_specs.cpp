/*
 * Builds one column per spec, in the order of the specs, converting each UTF-8 title to the ANSI
 * code page first.
 */
#include "panes/trading/common/column_specs.h"

#include "core/code_page.h"

namespace panes::trading {

std::vector<ui::controls::TableColumn*> makeSpecColumns(const ColumnSpec* specs, int count) {
  std::vector<ui::controls::TableColumn*> out;
  for (int i = 0; i < count; ++i)
    out.push_back(ui::controls::makeTableColumn(utf8ToAcpString(specs[i].title).c_str(), specs[i].key, 0, specs[i].align));
  return out;
}

}  // namespace panes::trading

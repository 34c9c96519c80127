#pragma once
// The table of a list pane as a child window filling the pane's client area below its header bar:
// created there with the columns (freed when the window cannot be made), laid out again when the
// pane's size changes. UI thread.

#include <string>
#include <vector>

#include "ui/controls/tables/table_view.h"
#include "ui/docking/docking_pane_base.h"

namespace panes::trading {

bool createTableBelowHeader(ui::docking::CDockingWndZRBase& pane, ui::controls::ZRTableScrollViewWnd& table,
                            platform::ui::UINT id, ui::controls::IZRTableScrollViewWndCallback* callback,
                            ui::docking::ColumnLayoutBinding binding, std::vector<ui::controls::TableColumn*> columns);
// Without the header (`belowHeader` false) the table starts at the top of the pane.
void placeTableBelowHeader(ui::docking::CDockingWndZRBase& pane, ui::controls::ZRTableScrollViewWnd& table,
                           bool belowHeader = true);
// Below `rows` rows of the header's height (a header bar and rows of tools under it).
void placeTableBelowHeaderRows(ui::docking::CDockingWndZRBase& pane, ui::controls::ZRTableScrollViewWnd& table,
                               int rows);

}  // namespace panes::trading

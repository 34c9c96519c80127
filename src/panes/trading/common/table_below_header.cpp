/*
 * Creates a pane's table child and moves it when the pane's size changes, starting it a number of
 * header heights below the top. The columns passed to createTableBelowHeader are given up by the
 * caller whether or not it succeeds.
 */
#include "panes/trading/common/table_below_header.h"

#include <algorithm>
#include <utility>

#include "platform/ui/geometry.h"
#include "platform/ui/window.h"
#include "ui/docking/pane_header_bar.h"

namespace panes::trading {

namespace pui = platform::ui;

namespace {

// Capped at the client's height, so the table's top never falls below the bottom of a pane shorter
// than its header.
int headerHeight(const pui::RECT& client) {
  return std::min(ui::docking::headerBarHeight(), static_cast<int>(client.bottom));
}

}  // namespace

bool createTableBelowHeader(ui::docking::CDockingWndZRBase& pane, ui::controls::ZRTableScrollViewWnd& table,
                            pui::UINT id, ui::controls::IZRTableScrollViewWndCallback* callback,
                            ui::docking::ColumnLayoutBinding binding, std::vector<ui::controls::TableColumn*> columns) {
  pui::RECT client;
  pui::GetClientRect(pane.hwnd(), &client);
  const int h = headerHeight(client);
  // The edges are pushed out to at least one pixel: a client of 0 by 0 gives h = 0 and a table of
  // 1 by 1.
  if (!table.createChild(pane.hwnd(), pui::RECT{0, h, std::max(1, static_cast<int>(client.right)),
                                                std::max(h + 1, static_cast<int>(client.bottom))},
                         id)) {
    for (auto* c : columns) delete c;
    return false;
  }
  table.callback = callback;
  table.setColumnsWithLayout(std::move(binding), std::move(columns));
  table.recalcLayout();
  return true;
}

void placeTableBelowHeader(ui::docking::CDockingWndZRBase& pane, ui::controls::ZRTableScrollViewWnd& table,
                           bool belowHeader) {
  placeTableBelowHeaderRows(pane, table, belowHeader ? 1 : 0);
}

void placeTableBelowHeaderRows(ui::docking::CDockingWndZRBase& pane, ui::controls::ZRTableScrollViewWnd& table,
                               int rows) {
  if (pane.hwnd() == nullptr || table.hwnd() == nullptr) return;
  pui::RECT client;
  pui::GetClientRect(pane.hwnd(), &client);
  if (client.right <= 0 || client.bottom <= 0) return;
  // With 2 rows of 24 in a client 40 high, h is 40 instead of 48 and the table's height becomes 0,
  // not negative.
  const int h = std::min(rows * ui::docking::headerBarHeight(), static_cast<int>(client.bottom));
  pui::MoveWindow(table.hwnd(), 0, h, client.right, std::max(0, static_cast<int>(client.bottom) - h), true);
}

}  // namespace panes::trading

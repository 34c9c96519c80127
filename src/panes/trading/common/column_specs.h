#pragma once
// A list pane's columns from a table of UTF-8 titles (kept in GBK with their padding blanks), keys
// and alignments (1 left, 0 centre, -1 right), each as wide as its title until the caller says
// otherwise. UI thread.

#include <cstdint>
#include <vector>

#include "ui/controls/tables/table_column.h"

namespace panes::trading {

struct ColumnSpec {
  const char* title;
  const char* key;
  int32_t align;
};

std::vector<ui::controls::TableColumn*> makeSpecColumns(const ColumnSpec* specs, int count);

}  // namespace panes::trading

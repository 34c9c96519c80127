#pragma once
// A back-end query of a pane run as a front-end job, never on the UI thread: the pane's revision
// goes up, the query runs on the job pool, and its result comes back to the pane's window as a
// message whose lParam is a heap QueryAnswer (the handler owns it). The handler applies it only
// while `ref.resolve()` still finds the pane as it was, so a later request or a closed pane wins.

#include <cstdint>
#include <functional>
#include <string>

#include "ui/docking/docking_pane_base.h"

namespace panes::trading {

struct QueryAnswer {
  ui::docking::PaneRef ref;
  std::string account;
  int32_t result = 0;
};

// False when the job pool refused the job (nothing runs then).
bool postAccountQuery(ui::docking::CDockingWndZRBase* pane, platform::ui::UINT message, std::string account,
                      std::function<int32_t()> query);

}  // namespace panes::trading

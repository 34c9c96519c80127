/*
 * Keeps one process-wide opener behind a function, so panes can request a contract without
 * depending on the picker.
 */
#include "panes/trading/risklimits/contract_picker_hook.h"

#include <utility>

namespace panes::trading {

namespace {

ContractPickerOpener& opener() {
  static ContractPickerOpener open;
  return open;
}

}  // namespace

// A later call replaces the earlier opener.
void installContractPicker(ContractPickerOpener open) { opener() = std::move(open); }

bool openContractPicker(ui::docking::CDockingWndZRBase* pane, const std::string& accountId, int tabMask, bool flag,
                        ContractPicked onPick) {
  // Invoking an empty std::function would throw.
  if (!opener()) return false;
  opener()(pane, accountId, tabMask, flag, std::move(onPick));
  return true;
}

}  // namespace panes::trading

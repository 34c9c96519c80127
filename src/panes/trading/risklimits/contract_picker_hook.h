#pragma once
// How a pane asks for a contract: the program installs the contract picker (account, tab mask, flag;
// the callback owns the picked contract and frees it). Without one nothing opens. UI thread.

#include <functional>
#include <memory>
#include <string>

#include "contract/zr_contract.h"

namespace ui::docking {
class CDockingWndZRBase;
}

namespace panes::trading {

using ContractPicked = std::function<void(std::unique_ptr<tillerbay::ZRContract> contract, const std::string& account)>;
using ContractPickerOpener = std::function<void(ui::docking::CDockingWndZRBase* pane, const std::string& accountId,
                                                int tabMask, bool flag, ContractPicked onPick)>;

void installContractPicker(ContractPickerOpener open);
// True when a picker was installed and opened.
bool openContractPicker(ui::docking::CDockingWndZRBase* pane, const std::string& accountId, int tabMask, bool flag,
                        ContractPicked onPick);

}  // namespace panes::trading

#pragma once
// The contract picker: a modal, floating contract selection pane (type 61) that another pane opens
// to let the user choose one contract. A double click hands a new, account-stamped contract to the
// caller's callback (which owns it from then on) and closes the picker; closing its frame delivers
// nothing. Its tab and filters live in the calling pane's state, one entry per account, tab mask and
// link-group flag. At most one picker per workspace. UI thread.

#include <cstdint>
#include <functional>
#include <string>

namespace tillerbay {
class ZRContract;
}
namespace ui::docking {
class CDockingWndZRBase;
}

namespace panes::contracts {

using PickedContractCallback = std::function<void(tillerbay::ZRContract* contract, const char* accountId)>;

// accountId may be null or empty (no fixed account); tabMask bit n allows tab n (0: all tabs).
void openContractPicker(ui::docking::CDockingWndZRBase* caller, const char* accountId, uint32_t tabMask,
                        bool linkGroupButton, PickedContractCallback callback);

// Where in the caller's state a picker of these settings keeps its own: "normal" for no account,
// mask 0 and the link-group button, else the compact JSON array [account, "", mask, flag].
std::string pickerStateKey(const std::string& accountId, uint32_t tabMask, bool linkGroupButton);

}  // namespace panes::contracts

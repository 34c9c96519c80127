#pragma once
// What the order ladder asks of panes and the frame that live above it (the program's wiring installs
// them; an empty member does nothing): the docked contract selection pane of the ladder's link group
// and account (its name box's left click), the floating contract picker whose pick is linked to the
// ladders of the link group (right click), and the main frame's markers of the hovered price on the
// charts of the contract. UI thread.

#include <functional>
#include <memory>
#include <string>

namespace tillerbay {
class ZRContract;
}
namespace ui::docking {
class CDockingWndZRBase;
}

namespace panes::chart::dom {

struct DomPaneHooks {
  std::function<void(ui::docking::CDockingWndZRBase* pane, int linkGroup, const std::string& accountId)>
      showContractSelectPane;
  // The picker calls back with the picked contract (owned by the callee) or not at all.
  std::function<void(ui::docking::CDockingWndZRBase* pane,
                     std::function<void(std::unique_ptr<tillerbay::ZRContract>)> onPick)>
      openContractPicker;
  // The price under the mouse (`hovering` false, price NaN: the mouse is off the rows or left).
  std::function<void(ui::docking::CDockingWndZRBase* pane, double price, bool hovering)> publishHoverPrice;
};
void installDomPaneHooks(DomPaneHooks hooks);
const DomPaneHooks& domPaneHooks();

}  // namespace panes::chart::dom

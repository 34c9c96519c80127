#pragma once
// The order ladder that receives the trading hot keys: one process-wide pane, or none. Set and
// cleared only by the ladders' hot-key buttons and by the destructor of the ladder that holds it.
// UI thread.

namespace panes::chart::dom {

class CDockingContractDOMWnd;

CDockingContractDOMWnd* hotkeyTarget();
void setHotkeyTarget(CDockingContractDOMWnd* pane);

}  // namespace panes::chart::dom

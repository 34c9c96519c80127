/*
 * Holds the single hot-key ladder as a plain pointer, null until one is set.
 */
#include "panes/chart/dom/dom_hotkey_target.h"

namespace panes::chart::dom {

namespace {

CDockingContractDOMWnd* g_target = nullptr;

}  // namespace

CDockingContractDOMWnd* hotkeyTarget() { return g_target; }
void setHotkeyTarget(CDockingContractDOMWnd* pane) { g_target = pane; }

}  // namespace panes::chart::dom

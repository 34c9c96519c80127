/*
 * Hosts a property grid that fills the pane and passes its button results to whoever called
 * showSettings. Creating the window creates the grid, so showSettings can fill it only after that
 * and before the window is destroyed. A pressed button goes from the grid to onResult, which runs
 * the stored callback and then closes the pane unless the result was apply. The grid pointer and
 * the callback are the shared state, and both are cleared on destruction.
 */
#include "panes/chart/formula/indicator_setting_pane.h"

#include <algorithm>

#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "ui/controls/popups/property_grid_wnd.h"
#include "ui/docking/floating_frame.h"
#include "ui/docking/floating_frame_lookup.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::chart_formula {

namespace pui = platform::ui;
namespace ce = chart::engine;
using ui::controls::CPopupPropertyGridWnd;

namespace {
// The three channels are equal, so the colour is the same in RGB and BGR order.
constexpr platform::gfx::COLORREF kPaneBackground = 0x1E1E1E;
}

// With 3 tabs a request for 5 gives 2 and -1 gives 0. No tabs must be handled first, because
// std::clamp is undefined when its upper bound, here -1, lies below the lower one.
int clampSettingTab(int requested, size_t tabCount) {
  if (tabCount == 0) return 0;
  return std::clamp(requested, 0, static_cast<int>(tabCount) - 1);
}

CDockingIndicatorSettingWnd::CDockingIndicatorSettingWnd() { setPaneType(kIndicatorSettingPaneType); }

CDockingIndicatorSettingWnd::~CDockingIndicatorSettingWnd() = default;

void CDockingIndicatorSettingWnd::paintGdi(platform::gfx::DC& dc, const pui::RECT& client) {
  ce::fillRectAlpha(&dc, client, ce::getCachedPen(1, kPaneBackground), ce::getCachedSolidBrush(kPaneBackground), 1.0);
}

// Returning -1 makes the window creation fail, so a pane that was created has its grid.
pui::LRESULT CDockingIndicatorSettingWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  if (OnCreate(w, l) == -1) return -1;
  propertyGrid = CPopupPropertyGridWnd::create(hwnd(), kIndicatorSettingGridId);
  if (propertyGrid == nullptr) return -1;
  pui::RECT rc;
  pui::GetClientRect(hwnd(), &rc);
  pui::MoveWindow(propertyGrid->hwnd(), 0, 0, pui::Width(rc), pui::Height(rc), true);
  setMinFloatSize(kIndicatorSettingMinWidth, kIndicatorSettingMinHeight);
  return 0;
}

// The title is applied even when the grid is gone; in that case the rows and the callback are
// dropped.
void CDockingIndicatorSettingWnd::showSettings(const std::string& title, const std::vector<std::string>& tabNames,
                                               const std::vector<ui::controls::PropertyGridItem>& rows,
                                               IndicatorSettingCallback callback, int selectedTab, bool keepScroll) {
  if (!title.empty()) {
    setTitle(platform::os::gbkToUtf16(title));
    const pui::HWND floating = ui::docking::soleFloatingFrameOf(this);
    if (auto* frame = dynamic_cast<ui::docking::FloatingFrame*>(pui::Window::fromHandle(floating)))
      frame->syncCaption();
  }
  if (propertyGrid == nullptr || propertyGrid->hwnd() == nullptr) return;
  propertyGrid->finished = false;
  propertyGrid->buttonsWhenEmbedded = true;
  propertyGrid->showDeleteButton = false;
  propertyGrid->showApplyButton = true;
  propertyGrid->setTabs(tabNames, clampSettingTab(selectedTab, tabNames.size()));
  propertyGrid->layoutButtons();
  pui::InvalidateRect(propertyGrid->hwnd(), nullptr, false);
  // The change callback is empty, so single row edits are not reported; the caller hears of them
  // through the button result.
  propertyGrid->setRows(rows, CPopupPropertyGridWnd::ChangeCallback{}, keepScroll);
  callback_ = std::move(callback);
  // The handler holds a bare pointer to this pane, which is why WM_DESTROY removes it from the
  // grid.
  propertyGrid->onButton = [this](int result, CPopupPropertyGridWnd* grid) { onResult(result, grid); };
}

void CDockingIndicatorSettingWnd::onResult(int result, CPopupPropertyGridWnd* grid) {
  // The caller may show new settings from its callback; the handler it replaces must not be the one
  // running, so it runs from a copy.
  const IndicatorSettingCallback callback = callback_;
  if (callback) callback(result, grid);
  if (result == kSettingApply) return;
  // The callback may already have destroyed the window, so the handle is tested before closing is
  // requested.
  if (hwnd() != nullptr) ui::docking::requestClosePane(this);
}

pui::LRESULT CDockingIndicatorSettingWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_CREATE: return onCreate(w, l);
    case pui::WM_DESTROY:
      // The grid frees itself with its window, which goes right after this one.
      if (propertyGrid != nullptr) propertyGrid->onButton = nullptr;
      // Cleared before the base class runs, so a later size message or showSettings call finds no
      // grid and leaves it alone.
      propertyGrid = nullptr;
      callback_ = nullptr;
      return CDockingWndZRBase::windowProc(m, w, l);
    case pui::WM_SIZE: {
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      if (propertyGrid != nullptr && propertyGrid->hwnd() != nullptr)
        pui::MoveWindow(propertyGrid->hwnd(), 0, 0, pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l), true);
      pui::InvalidateRect(hwnd(), nullptr, false);
      return r;
    }
    default: return CDockingWndZRBase::windowProc(m, w, l);
  }
}

void registerIndicatorSettingPaneType() {
  ui::docking::registerPaneType(kIndicatorSettingPaneType, [] { return new CDockingIndicatorSettingWnd; }, false,
                                false);
}

}  // namespace panes::chart_formula

/*
 * Hosts a property grid that fills a docking pane. The grid is created with the window,
 * showProperties loads it with rows and callbacks, and the window procedure keeps its size in step
 * and detaches it on destruction. `grid` is null outside the window's life, so code that uses it
 * checks first.
 */
#include "chart/model/overlays/overlay_property_pane.h"

#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "ui/controls/popups/property_grid_wnd.h"
#include "ui/docking/floating_frame.h"
#include "ui/docking/floating_frame_lookup.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/pane_type_registry.h"

namespace tillerbay {

namespace pui = platform::ui;
using ui::controls::CPopupPropertyGridWnd;

namespace {
constexpr platform::gfx::COLORREF kPaneBackground = 0x1E1E1E;
constexpr int kMinWidth = 200, kMinHeight = 100;
}  // namespace

CDockingOverlayShapePropertyWnd::CDockingOverlayShapePropertyWnd() {
  setPaneType(kOverlayPropertyPaneType);
  rememberFloatingGeometry = true;
}

CDockingOverlayShapePropertyWnd::~CDockingOverlayShapePropertyWnd() = default;

void CDockingOverlayShapePropertyWnd::paintGdi(platform::gfx::DC& dc, const pui::RECT& client) {
  chart::engine::fillRectAlpha(&dc, client, chart::engine::getCachedPen(1, kPaneBackground),
                               chart::engine::getCachedSolidBrush(kPaneBackground), 1.0);
}

pui::LRESULT CDockingOverlayShapePropertyWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  // The base class sets up first. Returning -1 from WM_CREATE makes the window creation fail,
  // which is also the answer when no grid can be made.
  if (OnCreate(w, l) == -1) return -1;
  grid = CPopupPropertyGridWnd::create(hwnd(), kOverlayPropertyGridId);
  if (grid == nullptr) return -1;
  pui::RECT rc;
  pui::GetClientRect(hwnd(), &rc);
  pui::MoveWindow(grid->hwnd(), 0, 0, pui::Width(rc), pui::Height(rc), true);
  setMinFloatSize(kMinWidth, kMinHeight);
  return 0;
}

void CDockingOverlayShapePropertyWnd::showProperties(const char* title,
                                                     const std::vector<ui::controls::PropertyGridItem>& rows,
                                                     ChangeCallback& onChange, CloseCallback& onClose) {
  // The callbacks are taken over at once and the caller's variables explicitly emptied, so they
  // are empty on every way out, including the early return when there is no grid.
  ChangeCallback change = std::move(onChange);
  CloseCallback close = std::move(onClose);
  onChange = nullptr;
  onClose = nullptr;
  // A null or empty title keeps the present caption.
  if (title != nullptr && title[0] != '\0') {
    setTitle(platform::os::gbkToUtf16(title));
    const pui::HWND floating = ui::docking::soleFloatingFrameOf(this);
    if (auto* frame = dynamic_cast<ui::docking::FloatingFrame*>(pui::Window::fromHandle(floating)))
      frame->syncCaption();
  }
  // Without a grid the title has still been set, but the rows and both callbacks are dropped.
  if (grid == nullptr || grid->hwnd() == nullptr) return;
  grid->finished = false;
  // Buttons appear only when there is a close callback to receive them. This must be read before
  // `close` is moved into the handler below.
  grid->buttonsWhenEmbedded = static_cast<bool>(close);
  grid->showDeleteButton = false;
  grid->showApplyButton = false;
  grid->layoutButtons();
  pui::InvalidateRect(grid->hwnd(), nullptr, false);
  grid->setRows(rows, change, false);
  if (!close) {
    // Removes the handler of an earlier call, which would still hold that call's close callback.
    grid->onButton = nullptr;
    return;
  }
  // The handler owns the close callback. It runs before the pane is asked to close, and that
  // request is skipped if the window has gone by then.
  grid->onButton = [this, close = std::move(close)](int result, CPopupPropertyGridWnd* g) {
    close(result, g);
    if (hwnd() != nullptr) ui::docking::requestClosePane(this);
  };
}

pui::LRESULT CDockingOverlayShapePropertyWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_CREATE: return onCreate(w, l);
    case pui::WM_DESTROY:
      // The grid goes with its window, right after this one.
      if (grid != nullptr) {
        // The button handler captures this pane, so it must not outlive it in the grid.
        grid->onButton = nullptr;
        grid->onChange = nullptr;
      }
      // From here on, size messages and showProperties find no grid and leave it alone.
      grid = nullptr;
      return CDockingWndZRBase::windowProc(m, w, l);
    case pui::WM_SIZE: {
      // The plain default, not the pane base's size handling.
      const pui::LRESULT r = defWindowProc(m, w, l);
      // For WM_SIZE the two halves of l are the new client width and height.
      if (grid != nullptr && grid->hwnd() != nullptr)
        pui::MoveWindow(grid->hwnd(), 0, 0, pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l), true);
      pui::InvalidateRect(hwnd(), nullptr, true);
      return r;
    }
    default: return CDockingWndZRBase::windowProc(m, w, l);
  }
}

// Registers under the same type constant that the constructor sets on each pane.
void registerOverlayPropertyPaneType() {
  ui::docking::registerPaneType(kOverlayPropertyPaneType, [] { return new CDockingOverlayShapePropertyWnd; }, false,
                                false);
}

}  // namespace tillerbay

/*
 * Shows the logged-in accounts as a drop-down list and reports the clicked row. show gathers the
 * rows, creates and sizes the window, then captures the mouse so that a press outside reaches it
 * and closes the list. Painting and hit testing share one rule: screen row r stands at r *
 * rowHeight and shows items[scroll + r]. A pick moves the callback out of the window and hands it
 * to finishWith, and messages not consumed here go on to PickerPopupBase.
 */
#include "ui/controls/popups/account_select_wnd.h"

#include <algorithm>

#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "contract/frontend_account_list.h"
#include "platform/gfx/dc.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "shared/records/display_names.h"
#include "transport/proxy/client_proxy.h"
#include "ui/controls/control_text.h"
#include "ui/docking/buffered_paint.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

namespace {
constexpr const char* kAccountPickerClass = "CPopupAccountSelectWnd";
constexpr int kMaxRows = 12, kScrollStrip = 10;
constexpr int kLocalSimulatedType = 4;
constexpr pui::COLORREF kBack = 0x000000, kFrame = 0x82604D, kHover = 0xD47800, kMarker = 0x0000FF, kText = 0xFFFFFF,
                        kLabel = 0xD3D3D3, kThumb = 0x502822;
}  // namespace

// Without a client proxy the result is just the optional all-accounts row, or nothing. The id
// serves as display name until an account record with a non-empty name replaces it. Labels are
// converted to GBK because paint draws them with TextOutA.
std::vector<AccountPickItem> CPopupAccountSelectWnd::buildRows(bool includeAll) {
  std::vector<AccountPickItem> rows;
  if (includeAll) rows.push_back(AccountPickItem{"", platform::os::utf8ToGbk("全部账户"), ""});
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return rows;
  for (const std::string& id : proxy->loggedInAccounts()) {
    AccountPickItem row{id, id, ""};
    if (const CTPAccount* a = tillerbay::findAccountById(id.c_str()); a != nullptr) {
      if (a->account_name[0] != '\0') row.displayName = a->account_name;
      // Types outside 0 to 7 get no label, and measuring and painting then skip it.
      if (a->exchange_type >= 0 && a->exchange_type <= 7)
        row.kindLabel = a->exchange_type == kLocalSimulatedType
                            ? platform::os::utf8ToGbk("模拟回测")
                            : platform::os::utf8ToGbk(exchangeTypeName(a->exchange_type));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Keeps 20 pixels free at the right and 40 at the bottom. With a work area of 1920 x 1040, a 200 x
// 300 list asked for at (1800, 900) moves to (1700, 700). The left and top limits come last and
// win for a list too large to fit.
pui::POINT CPopupAccountSelectWnd::placeList(pui::POINT pt, int width, int height, const pui::RECT& work) {
  int x = pt.x, y = pt.y;
  if (x + width > work.right - 20) x = work.right - width - 20;
  if (y + height > work.bottom - 40) y = work.bottom - height - 40;
  return pui::POINT{std::max(x, static_cast<int>(work.left)), std::max(y, static_cast<int>(work.top))};
}

CPopupAccountSelectWnd* CPopupAccountSelectWnd::show(pui::POINT pt, const char* currentId, PickCallback onPick,
                                                     bool includeAll) {
  std::vector<AccountPickItem> rows = buildRows(includeAll);
  const pui::HWND main = applicationMainWindow();
  // Checked before a window is created, so an empty list leaves nothing to clean up.
  if (main == nullptr || !pui::IsWindow(main) || rows.empty()) return nullptr;
  if (!pui::IsClassRegistered(kAccountPickerClass))
    pui::RegisterClass(pui::WNDCLASS{kAccountPickerClass, 0, nullptr, nullptr});
  auto* list = new CPopupAccountSelectWnd();
  if (!list->create(kAccountPickerClass, u"账户选择", pui::WS_POPUP | pui::WS_VISIBLE, pui::WS_EX_TOPMOST,
                    pui::RECT{100, 100, 300, 250}, main)) {
    // With no window there is no later window destruction that could release the object, so it is
    // freed here.
    delete list;
    return nullptr;
  }
  list->onPick = std::move(onPick);
  list->currentId = currentId != nullptr ? currentId : "";
  list->items = std::move(rows);
  list->rowHeight = uiLineHeight() + 12;
  const gfx::HFONT& font = uiFont(ce::Normal);
  // Finds the widest row, at least 60: a name of 80 and a label of 50 give 80 + 50 + 16 = 146.
  int w = 60;
  for (const AccountPickItem& it : list->items) {
    int m = gbkTextWidth(it.displayName.c_str(), font);
    if (!it.kindLabel.empty()) m += gbkTextWidth(it.kindLabel.c_str(), font) + 16;
    w = std::max(w, m);
  }
  const int n = static_cast<int>(list->items.size());
  // Must be set before the width is computed, because scrollBarShown compares it with the number
  // of items.
  list->visibleRows = std::max(1, std::min(n, kMaxRows));
  // Marker column, text, optional scroll strip and padding on both sides. At a scale of 1, a text
  // width of 146 with a strip gives 146 + 18 + 10 + 24 = 198.
  const int width = w + scaled96(18) + (list->scrollBarShown() ? kScrollStrip : 0) + 2 * scaled96(12);
  const int height = list->visibleRows * list->rowHeight;
  const pui::POINT at = placeList(pt, width, height, ce::getMonitorWorkArea(pt));
  pui::SetWindowPos(list->hwnd(), pui::HWND_TOPMOST, at.x, at.y, width, height, pui::SWP_SHOWWINDOW);
  // Wheel messages go to the window with the focus, and the capture delivers mouse messages from
  // outside the list.
  pui::SetFocus(list->hwnd());
  pui::SetCapture(list->hwnd());
  return list;
}

// The largest first row: 20 items with 12 visible give 8. A list that fits gives 0.
int32_t CPopupAccountSelectWnd::maxScroll() const {
  return std::max(static_cast<int32_t>(items.size()) - visibleRows, 0);
}

// The height follows the visible share, with a minimum of 20. For 20 items, 12 visible and a
// client 288 high, the thumb is 12 * 288 / 20 = 172 high; at scroll 4 its top is 116 * 4 / 8 = 58,
// and at scroll 8 it ends exactly at 288.
pui::RECT CPopupAccountSelectWnd::thumbRect(const pui::RECT& c) const {
  if (!scrollBarShown()) return pui::RECT{0, 0, 0, 0};
  const int n = static_cast<int>(items.size()), h = pui::Height(c);
  const int th = std::max(20, visibleRows * h / n);
  const int top = n - visibleRows > 0 ? (h - th) * scroll / (n - visibleRows) : 0;
  return pui::RECT{c.right - 9, top, c.right - 1, top + th};
}

// Callers may pass a row out of range, since it is clamped here. At either end nothing changes, so
// nothing is repainted.
void CPopupAccountSelectWnd::scrollTo(int32_t first) {
  first = std::clamp(first, 0, maxScroll());
  if (first == scroll) return;
  scroll = first;
  pui::InvalidateRect(hwnd(), nullptr, false);
}

void CPopupAccountSelectWnd::paint() {
  pui::PaintScope scope(hwnd());
  pui::RECT c;
  pui::GetClientRect(hwnd(), &c);
  ui::docking::BufferedPaint buffer(scope.dc(), c);
  gfx::DC& dc = buffer.dc();
  dc.FillRect(c, ce::getCachedSolidBrush(kBack));
  dc.FrameRect(c, ce::getCachedSolidBrush(kFrame));
  const int right = scrollBarShown() ? c.right - kScrollStrip : c.right;
  const gfx::HGDIOBJ oldFont = dc.SelectObject(uiFont(ce::Normal));
  dc.SetBkMode(gfx::TRANSPARENT);
  const int lineH = uiLineHeight();
  for (int r = 0; r < visibleRows; ++r) {
    const size_t i = static_cast<size_t>(scroll + r);
    if (i >= items.size()) break;
    const AccountPickItem& it = items[i];
    const pui::RECT row{1, r * rowHeight + 1, right, r * rowHeight + rowHeight - 1};
    // mousePos starts at (-1, -1), outside all rows, so nothing is highlighted before the first
    // mouse move.
    if (pui::PtInRect(row, mousePos)) dc.FillRect(row, ce::getCachedSolidBrush(kHover));
    if (it.accountId == currentId) {
      const int cx = scaled96(18) / 2, cy = r * rowHeight + rowHeight / 2;
      dc.FillRect(pui::RECT{cx - 5, cy - 5, cx + 5, cy + 5}, ce::getCachedSolidBrush(kMarker));
    }
    const int y = r * rowHeight + (rowHeight - lineH) / 2;
    dc.SetTextAlign(gfx::TA_LEFT);
    dc.SetTextColor(kText);
    dc.TextOutA(scaled96(18) + scaled96(12), y, it.displayName.c_str(), static_cast<int>(it.displayName.size()));
    if (!it.kindLabel.empty()) {
      // With TA_RIGHT the x given to TextOutA is the text's right edge, which lines the labels up.
      dc.SetTextAlign(gfx::TA_RIGHT);
      dc.SetTextColor(kLabel);
      dc.TextOutA(right - scaled96(12), y, it.kindLabel.c_str(), static_cast<int>(it.kindLabel.size()));
      dc.SetTextAlign(gfx::TA_LEFT);
    }
  }
  if (oldFont) dc.SelectObject(oldFont);
  if (scrollBarShown()) dc.FillRect(thumbRect(c), ce::getCachedSolidBrush(kThumb));
}

void CPopupAccountSelectWnd::onLButtonDown(pui::LPARAM l) {
  // The capture also sends presses from outside, so this test comes before the coordinates are
  // used.
  if (outsideWindow(l)) {
    destroyWindow();
    return;
  }
  const int x = pui::GET_X_LPARAM(l), y = pui::GET_Y_LPARAM(l);
  pui::RECT c;
  pui::GetClientRect(hwnd(), &c);
  if (scrollBarShown() && x >= c.right - kScrollStrip) {
    // Pages by the half of the window that was clicked, not by the thumb's position. From scroll 3
    // with 12 visible rows, a click in the upper half asks for -9 and scrollTo makes it 0.
    scrollTo(y < pui::Height(c) / 2 ? scroll - visibleRows : scroll + visibleRows);
    return;
  }
  // Integer division rounds towards zero, so y = -5 would otherwise count as row 0.
  if (y < 0) return;
  const int r = y / rowHeight;
  const size_t i = static_cast<size_t>(scroll + r);
  if (r < visibleRows && i < items.size()) {
    // Callback and id go into the closure by value, so the report needs neither items nor the
    // window object.
    PickCallback cb = std::move(onPick);
    std::string id = items[i].accountId;
    finishWith([cb = std::move(cb), id = std::move(id)] {
      if (cb) cb(id.c_str());
    });
  }
}

pui::LRESULT CPopupAccountSelectWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_PAINT:
      paint();
      return 0;
    case pui::WM_ERASEBKGND:
      return 1;
    case pui::WM_LBUTTONDOWN:
      onLButtonDown(l);
      return 0;
    case pui::WM_MOUSEMOVE:
      mousePos = pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
      // The hovered row is worked out in paint, so each move asks for a repaint.
      pui::InvalidateRect(hwnd(), nullptr, false);
      return 0;
    case pui::WM_MOUSEWHEEL:
      // Only the sign of the wheel delta counts; a large delta still moves one row.
      scrollTo(pui::GET_WHEEL_DELTA_WPARAM(w) > 0 ? scroll - 1 : scroll + 1);
      return 0;
    default:
      break;
  }
  return PickerPopupBase::windowProc(m, w, l);
}

}  // namespace ui::controls

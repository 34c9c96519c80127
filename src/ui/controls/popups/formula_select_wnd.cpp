/*
 * Shows a captured popup list of formulas on two tabs, system and user, and reports the name of
 * the clicked one. show puts up an empty list at once and startQuery fetches the records in a
 * background job, which posts a message back; takeAnswer then refills and resizes the list on the
 * window's thread. paint stores the tab and list rectangles that onLButtonDown tests, so a click
 * is judged by the layout last painted. The chosen tab outlives the picker in
 * rememberedFormulaTab.
 */
#include "ui/controls/popups/formula_select_wnd.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

#include "app/frontend_tasks.h"
#include "app/kestrune_app.h"
#include "backend/favorite_commands.h"
#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "chart/engine/draw/icons.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/gfx/dc.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "transport/proxy/client_proxy.h"
#include "ui/controls/control_text.h"
#include "ui/docking/buffered_paint.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

namespace {
constexpr const char* kFormulaPickerClass = "CPopupIndicatorSelectWnd";
// Posted by the query job to the picker's own window and handled in windowProc.
constexpr pui::UINT kAnswerPosted = pui::WM_APP + 0x111;
constexpr int kRadioOn = 381, kRadioOff = 382;
constexpr pui::COLORREF kFrame = 0x82604D, kText = 0xFFFFFF, kGrey = 0x808080, kHot = 0x502822;

int s(int n) { return scaled96(n); }
}  // namespace

// What the query job hands back; shared with the job so that a picker closed meanwhile costs nothing.
struct CPopupIndicatorSelectWnd::Answer {
  // Held just while records are moved in or out, so the UI thread does not wait on it for the
  // query itself.
  std::mutex mutex;
  std::vector<QKIndicator> records;  // guarded by mutex
};

// Indexed by indicatorType. -1 means no tab was chosen yet, 0 the user tab, 1 the system tab; the
// values last as long as the process.
std::array<int32_t, 3>& rememberedFormulaTab() {
  static std::array<int32_t, 3> tabs{-1, -1, -1};
  return tabs;
}

CPopupIndicatorSelectWnd* CPopupIndicatorSelectWnd::show(pui::POINT pt, int32_t type, std::vector<std::string> used,
                                                         PickCallback pick) {
  if (!pui::IsClassRegistered(kFormulaPickerClass))
    pui::RegisterClass(pui::WNDCLASS{kFormulaPickerClass, 0, nullptr, nullptr});
  auto* p = new CPopupIndicatorSelectWnd;
  // The rectangle is provisional: fillList ends in resize, which sets the real size and position.
  if (!p->create(kFormulaPickerClass, u"选择公式", pui::WS_POPUP | pui::WS_VISIBLE, pui::WS_EX_TOPMOST,
                 pui::RECT{100, 100, 100 + s(220), 300}, applicationMainWindow())) {
    delete p;
    return nullptr;
  }
  p->onPick = std::move(pick);
  p->anchor_ = pt;
  p->usedNames_ = std::move(used);
  // Folding every other value to 1 keeps the index into rememberedFormulaTab in range.
  p->indicatorType = type == 2 ? 2 : 1;
  p->rowHeight = uiLineHeight() + 8;
  // fillList uses the anchor, the used names, the type and the row height, so all four are set
  // before it.
  p->fillList({});
  p->startQuery();
  // With the mouse captured, a click outside the window arrives here too, and onLButtonDown closes
  // the picker on it.
  pui::SetCapture(p->hwnd());
  pui::SetFocus(p->hwnd());
  return p;
}

void CPopupIndicatorSelectWnd::startQuery() {
  const std::string user = signedInUserId();
  if (user.empty() || clientProxy() == nullptr) return;  // nobody to ask for: "(无公式)"
  answer_ = std::make_shared<Answer>();
  loading = true;
  const pui::HWND target = hwnd();
  const int32_t type = indicatorType;
  // The job captures the handle, the type, the user and a share of the answer, but not this,
  // because the picker may be closed before the job ends.
  const auto posted = qk_frontend_tasks::post(nullptr, [answer = answer_, target, type, user] {
    std::vector<QKIndicator> records;
    // The proxy is looked up again since it may have changed by the time the job runs. A failed
    // query counts as an empty list.
    if (QKClientProxy* proxy = clientProxy(); proxy == nullptr || proxy->queryIndicators(user.c_str(), type, records) != 0)
      records.clear();
    {
      std::lock_guard<std::mutex> lock(answer->mutex);
      answer->records = std::move(records);
    }
    pui::PostMessage(target, kAnswerPosted, 0, 0);  // refused when the picker is gone
  });
  // Without a job no message will come, so loading is cleared here; otherwise paint would keep the
  // empty-list text back.
  if (posted != qk_frontend_tasks::PostResult::Posted) {
    answer_.reset();
    loading = false;
  }
}

void CPopupIndicatorSelectWnd::takeAnswer() {
  // A null answer_ means there is nothing to collect, so a repeated message does nothing.
  if (!answer_) return;
  std::vector<QKIndicator> records;
  {
    std::lock_guard<std::mutex> lock(answer_->mutex);
    records = std::move(answer_->records);
  }
  answer_.reset();
  loading = false;
  fillList(records);
}

void CPopupIndicatorSelectWnd::fillList(const std::vector<QKIndicator>& records) {
  items.clear();
  systemCount = userCount = 0;
  for (const QKIndicator& r : records) {
    FormulaPickItem it;
    it.name = platform::os::utf8ToGbk(fieldText(r.name));
    it.isSystem = r.isSystem != 0;
    // The comparison is made on GBK bytes, so usedNames_ has to hold GBK names.
    it.alreadyUsed = std::find(usedNames_.begin(), usedNames_.end(), it.name) != usedNames_.end();
    ++(it.isSystem ? systemCount : userCount);
    items.push_back(std::move(it));
  }
  const int32_t remembered = rememberedFormulaTab()[static_cast<size_t>(indicatorType)];
  // A remembered choice wins, else the system tab unless only user formulas exist. The two checks
  // below then leave an empty tab if the other has rows, without changing what is remembered.
  showSystem = remembered >= 0 ? remembered != 0 : (systemCount > 0 || userCount == 0);
  if (showSystem && systemCount == 0 && userCount > 0) showSystem = false;
  if (userCount == 0 && systemCount > 0) showSystem = true;
  scroll = 0;
  // Sized for the longer tab, so switching tabs needs no resize: 5 system and 9 user formulas give
  // 9 rows, 40 give 14, none gives 1.
  visibleRows = std::clamp(std::max(systemCount, userCount), 1, 14);
  resize();
}

void CPopupIndicatorSelectWnd::resize() {
  const int width = s(220);
  const int height = s(10) + s(24) + 2 * s(6) + visibleRows * rowHeight + s(10) + 1;
  const pui::POINT at = placePicker(anchor_, width, height, ce::getMonitorWorkArea(anchor_), s(20), s(50));
  pui::SetWindowPos(hwnd(), pui::HWND_TOPMOST, at.x, at.y, width, height, pui::SWP_SHOWWINDOW);
  pui::InvalidateRect(hwnd(), nullptr, false);
}

const FormulaPickItem* CPopupIndicatorSelectWnd::row(int32_t i) const {
  for (const FormulaPickItem& it : items)
    if (it.isSystem == showSystem && i-- == 0) return &it;
  return nullptr;
}

void CPopupIndicatorSelectWnd::paint() {
  pui::PaintScope scope(hwnd());
  pui::RECT client;
  pui::GetClientRect(hwnd(), &client);
  ui::docking::BufferedPaint buffer(scope.dc(), client);
  gfx::DC& dc = buffer.dc();
  const int dx = buffer.dx(), dy = buffer.dy();
  // Drawing is offset into the buffer by dx and dy, while the stored rectangles stay in client
  // coordinates for the hit tests.
  const auto shift = [&](pui::RECT a) { return pui::RECT{a.left + dx, a.top + dy, a.right + dx, a.bottom + dy}; };
  const int l = client.left, t = client.top, r = client.right - 1;
  paintPickerBackground(dc, client, dx, dy);
  gfx::HGDIOBJ oldPen = dc.SelectObject(ce::getCachedPen(1, kFrame));
  pui::POINT cursor{0, 0};
  pui::GetCursorPos(&cursor);
  pui::ScreenToClient(hwnd(), &cursor);
  const gfx::HFONT& font = uiFont(ce::Normal);
  gfx::HGDIOBJ oldFont = dc.SelectObject(font);
  dc.SetBkMode(gfx::TRANSPARENT);
  dc.SetTextAlign(gfx::TA_LEFT | gfx::TA_TOP);
  const int lineH = uiLineHeight();
  const auto text = [&](int x, int y, const std::string& str, pui::COLORREF c) {
    dc.SetTextColor(c);
    dc.TextOutA(x + dx, y + dy, str.c_str(), static_cast<int>(str.size()));
  };
  const auto tab = [&](int x0, int y0, bool selected, const char* utf8) {
    ce::drawIconGdiplus(&dc, shift(pui::RECT{x0, y0, x0 + s(20), y0 + s(24)}), selected ? kRadioOn : kRadioOff, s(20),
                        1.0f);
    const std::string label = platform::os::utf8ToGbk(utf8);
    const int tx = x0 + s(20) + 4;
    text(tx, y0 + (s(24) - lineH) / 2, label, kText);
    return pui::RECT{x0, y0, tx + gbkTextWidth(label.c_str(), font), y0 + s(24)};
  };
  const int y0 = t + s(10);
  systemTabRect = tab(l + s(10), y0, showSystem, "系统公式");
  userTabRect = tab(systemTabRect.right + s(24), y0, !showSystem, "用户公式");
  const int y2 = t + s(10) + s(24) + s(6);
  const pui::POINT sep[2] = {{l + s(10) + dx, y2 + dy}, {r - s(10) + dx, y2 + dy}};
  dc.Polyline(sep, 2);
  listRect = pui::RECT{l + 1, y2 + s(6), r - 1, y2 + s(6) + rowHeight * visibleRows};
  const int rows = rowCount();
  if (rows == 0) {
    // While the query runs the list stays blank, so "no formulas" is not shown too early.
    if (!loading) {
      dc.SetTextAlign(gfx::TA_CENTER | gfx::TA_TOP);
      text((listRect.left + listRect.right) / 2, listRect.top + (rowHeight - lineH) / 2,
           platform::os::utf8ToGbk("(无公式)"), kGrey);
    }
  } else {
    for (int j = 0; j < visibleRows; ++j) {
      const FormulaPickItem* it = row(j + scroll);
      if (it == nullptr) break;
      const pui::RECT rr{listRect.left, listRect.top + j * rowHeight, listRect.right, listRect.top + (j + 1) * rowHeight};
      if (pui::PtInRect(rr, cursor)) dc.FillRect(shift(rr), ce::getCachedSolidBrush(kHot));
      const int y = rr.top + (rowHeight - lineH) / 2;
      if (it->alreadyUsed) text(rr.left + s(8), y, platform::os::utf8ToGbk("√"), kGrey);
      text(rr.left + s(14) + s(8), y, it->name, it->alreadyUsed ? kGrey : kText);
    }
    if (rows > visibleRows) {
      char label[32];
      // The first number is the last visible row: of 20 rows with 14 visible it runs from 14/20 to
      // 20/20.
      std::snprintf(label, sizeof label, "%d/%d", visibleRows + scroll, rows);
      dc.SetTextAlign(gfx::TA_RIGHT | gfx::TA_TOP);
      text(listRect.right - s(10), listRect.bottom - lineH, label, kGrey);
    }
  }
  if (oldFont) dc.SelectObject(oldFont);
  if (oldPen) dc.SelectObject(oldPen);
}

void CPopupIndicatorSelectWnd::showTab(bool system) {
  // Stored before the early return, so clicking the tab already shown also fixes it as the choice.
  rememberedFormulaTab()[static_cast<size_t>(indicatorType)] = system ? 1 : 0;
  if (showSystem == system) return;
  showSystem = system;
  scroll = 0;
  pui::InvalidateRect(hwnd(), nullptr, false);
}

void CPopupIndicatorSelectWnd::onLButtonDown(pui::LPARAM l) {
  if (outsideWindow(l)) {
    destroyWindow();
    return;
  }
  const pui::POINT pt{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
  if (pui::PtInRect(systemTabRect, pt)) return showTab(true);
  if (pui::PtInRect(userTabRect, pt)) return showTab(false);
  if (!pui::PtInRect(listRect, pt) || rowHeight <= 0) return;
  // With rows 24 high, a click 57 below the list top gives j = 2; scrolled by 3, that is row 5.
  // Below the last row of a shorter tab, row gives null and the click is ignored.
  const int j = (pt.y - listRect.top) / rowHeight;
  if (j < 0 || j >= visibleRows) return;
  const FormulaPickItem* it = row(j + scroll);
  if (it == nullptr) return;
  // The callback and a copy of the name move into the closure, so it needs neither the picker nor
  // its items.
  finishWith([pick = std::move(onPick), name = it->name] {
    if (pick) pick(name.c_str());
  });
}

pui::LRESULT CPopupIndicatorSelectWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_LBUTTONDOWN:
      onLButtonDown(l);
      return 0;
    case pui::WM_MOUSEMOVE:
      // paint reads the cursor position itself, so a repaint is enough to move the highlight.
      pui::InvalidateRect(hwnd(), nullptr, false);
      return 0;
    case pui::WM_MOUSEWHEEL: {
      const int rows = rowCount();
      if (rows > visibleRows) {
        // One row per wheel message, whatever the size of the delta. With 20 rows and 14 visible,
        // scroll stays within 0 to 6.
        scroll = std::clamp(scroll + (pui::GET_WHEEL_DELTA_WPARAM(w) > 0 ? -1 : 1), 0, rows - visibleRows);
        pui::InvalidateRect(hwnd(), nullptr, false);
      }
      return 0;
    }
    case pui::WM_KEYDOWN:
      if (w == pui::VK_ESCAPE) {
        destroyWindow();
        return 0;
      }
      break;
    case pui::WM_PAINT:
      paint();
      return 0;
    // Reports the background as erased, since paint covers it from its buffer and a separate erase
    // would flicker.
    case pui::WM_ERASEBKGND:
      return 1;
    case kAnswerPosted:
      takeAnswer();
      return 0;
    default:
      break;
  }
  return PickerPopupBase::windowProc(m, w, l);
}

}  // namespace ui::controls

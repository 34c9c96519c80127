/*
 * Lets the user edit a private copy of the quick-toolbar command list and hands it back on
 * confirmation. Creation flattens the host's menus into candidate rows and takes the current list
 * twice, once to edit and once to notice a change made elsewhere. Button and mouse handlers alter
 * only the copy, the selections and the scroll positions and then invalidate the window; painting
 * draws both lists from that state. The host's list is written only in confirm, so closing the
 * pane any other way drops the edits.
 */
#include "panes/trading/toolbar/quick_toolbar_pane.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/ui_scale.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "core/code_page.h"
#include "panes/trading/common/failure_notice.h"
#include "panes/trading/common/pane_metrics.h"
#include "panes/trading/toolbar/quick_toolbar_file.h"
#include "panes/trading/toolbar/quick_toolbar_host.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::trading {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {

constexpr pui::UINT kFirstButtonId = 2401;
// A COLORREF keeps blue in the high byte and red in the low one, so the hex digits run opposite to
// the RGB notes beside them.
constexpr pui::COLORREF kBack = 0x262525;       // RGB(37, 37, 38)
constexpr pui::COLORREF kListBack = 0x1E1E1E;   // RGB(30, 30, 30)
constexpr pui::COLORREF kFrame = 0x505050;      // RGB(80, 80, 80)
constexpr pui::COLORREF kTitle = 0x969696;      // RGB(150, 150, 150)
constexpr pui::COLORREF kText = 0xDCDCDC;       // RGB(220, 220, 220)
constexpr pui::COLORREF kSelected = 0x9E5A00;   // RGB(0, 90, 158)
// Indexed by the Button enum, as are buttons_ and the actions array in onCreate; a change of order
// has to be made in all of them.
const char* const kCaptions[6] = {"添加 >", "< 删除", "上移", "下移", "确定", "取消"};

std::string gbk(const char* utf8) { return utf8ToAcpString(utf8); }

// A button that finds nothing to act on says what to pick first.
void tell(const char* utf8) { ui::controls::CPopupConfirmWnd::show(gbk("快捷工具栏").c_str(), gbk(utf8).c_str(), 0, nullptr); }
constexpr const char* kPickCommand = "请先在左侧[全部菜单]中点选一个菜单项";
constexpr const char* kPickButton = "请先在右侧[工具栏快捷按钮]中点选一个按钮";

// The offset counts rows, and the last row may be scrolled up to the top: 10 rows allow 0 to 9. An
// empty list needs its own case because std::clamp is undefined when the upper bound (-1) lies
// below the lower one.
int clampScroll(int scroll, std::size_t count) {
  return count == 0 ? 0 : std::clamp(scroll, 0, static_cast<int>(count) - 1);
}

}  // namespace

CDockingToolbarQuickSettingWnd::CDockingToolbarQuickSettingWnd() { setPaneType(kQuickToolbarPaneType); }
CDockingToolbarQuickSettingWnd::~CDockingToolbarQuickSettingWnd() = default;

int CDockingToolbarQuickSettingWnd::rowHeight() { return scaledPx(24); }

// Flattens the menus into one list whose kind field alone carries the nesting. Without a menus
// callback the list stays empty, and every chosen id then shows the stale-item text.
void CDockingToolbarQuickSettingWnd::buildCandidates() {
  candidates_.clear();
  const QuickToolbarHost& host = quickToolbarHost();
  if (!host.menus) return;
  for (const QuickToolbarMenu& menu : host.menus()) {
    candidates_.push_back({0, menu.name, 0});
    for (const ui::controls::CPopupMenuWndItem& item : menu.items) {
      if (item.columnBreak || item.isSeparator()) continue;
      // A disabled entry without an id serves as a group title. Entries that are enabled with id
      // 0, or have a negative id, match neither branch and are left out.
      if (item.id == 0 && item.disabled) candidates_.push_back({1, item.text, 0});
      else if (item.id > 0) candidates_.push_back({2, item.text, item.id});
    }
  }
}

int CDockingToolbarQuickSettingWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  if (OnCreate(w, l) == -1) return -1;
  // Clipping the children keeps the pane's full background fill from painting over the buttons.
  pui::SetWindowLongStyle(hwnd(), pui::GetWindowLongStyle(hwnd()) | pui::WS_CLIPCHILDREN);
  buildCandidates();
  if (quickToolbarHost().commands) chosen_ = quickToolbarHost().commands();
  // This copy is never edited; confirm compares it with the host's list to see whether that
  // changed in the meantime.
  opening_ = chosen_;
  // The null entry belongs to the cancel button, whose click handler closes the pane instead of
  // calling a member.
  void (CDockingToolbarQuickSettingWnd::*const actions[6])() = {
      &CDockingToolbarQuickSettingWnd::add,    &CDockingToolbarQuickSettingWnd::remove,
      &CDockingToolbarQuickSettingWnd::moveUp, &CDockingToolbarQuickSettingWnd::moveDown,
      &CDockingToolbarQuickSettingWnd::confirm, nullptr};
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    ui::controls::ZRRoundButton& b = buttons_[i];
    b.setText(gbk(kCaptions[i]).c_str());
    b.outerBack = kBack;
    if (i == kConfirm)
      b.setColors({0xCC7A00, 0xE0911C, 0xAA6400, 0x3E3C3C, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x6E6E6E, 0xCC7A00, kBack});
    // The 10 by 10 rectangle is only a placeholder; the layout call after the loop gives each
    // button its real place.
    if (!b.createChild(hwnd(), pui::RECT{0, 0, 10, 10}, kFirstButtonId + static_cast<pui::UINT>(i))) return -1;
    // Copied out of the local array because the click handler outlives this call.
    const auto action = actions[i];
    b.setClickHandler([this, action](int32_t button) {
      if (button != 0) return;
      if (action != nullptr) (this->*action)();
      else ui::docking::requestClosePane(this);
    });
  }
  layout();
  return 0;
}

// Both lists get the same width, with a column of 96 units between them for the four editing
// buttons. The variable middle is the right edge of the left list, not the centre of the pane:
// with a width of 600 and no scaling it is (600 - 96) / 2 = 252, giving lists from 14 to 252 and
// from 348 to 586.
void CDockingToolbarQuickSettingWnd::computeLists(const pui::RECT& client) {
  const int w = pui::Width(client), h = pui::Height(client);
  const int top = scaledPx(22) + scaledPx(14), bottom = h - scaledPx(46);
  const int middle = (w - scaledPx(96)) / 2;
  leftList_ = pui::RECT{scaledPx(14), top, middle, bottom};
  rightList_ = pui::RECT{middle + scaledPx(96), top, w - scaledPx(14), bottom};
}

void CDockingToolbarQuickSettingWnd::layout() {
  if (hwnd() == nullptr) return;
  pui::RECT client;
  pui::GetClientRect(hwnd(), &client);
  computeLists(client);
  const int w = pui::Width(client), h = pui::Height(client);
  const int bw = scaledPx(72), bh = scaledPx(28), gap = scaledPx(12);
  // Four buttons and three gaps: unscaled 4 * 28 + 3 * 12 = 148, centred on the height of the left
  // list.
  const int stack = 4 * bh + 3 * gap;
  int y = leftList_.top + (pui::Height(leftList_) - stack) / 2;
  for (int i = kAdd; i <= kDown; ++i, y += bh + gap)
    pui::MoveWindow(buttons_[static_cast<std::size_t>(i)].hwnd(), (w - bw) / 2, y, bw, bh, true);
  // Centres the bottom buttons in the 46-unit band under the lists, unscaled (46 - 28) / 2 = 9
  // below its top. Cancel sits at the right margin and confirm 10 units to its left.
  const int bandTop = h - scaledPx(46) + (scaledPx(46) - bh) / 2;
  pui::MoveWindow(buttons_[kCancel].hwnd(), w - scaledPx(14) - bw, bandTop, bw, bh, true);
  pui::MoveWindow(buttons_[kConfirm].hwnd(), w - 2 * bw - scaledPx(10) - scaledPx(14), bandTop, bw, bh, true);
  pui::InvalidateRect(hwnd(), nullptr, true);
}

// Looks the id up among the command rows and takes the first match. An id whose command is no
// longer in the menus stays in the list under the fallback text, so the user can still see, move
// or remove it.
std::string CDockingToolbarQuickSettingWnd::chosenText(int id) const {
  for (const QuickToolbarCandidate& c : candidates_)
    if (c.kind == 2 && c.id == id) return c.text;
  return gbk("(已失效的菜单项)");
}

void CDockingToolbarQuickSettingWnd::paintGdi(gfx::DC& dc, const pui::RECT& client) {
  const UiScaleScope scale(hwnd());
  // Recomputed here so that the rectangles used for hit testing are the ones just drawn.
  computeLists(client);
  const gfx::HFONT* font = chart::engine::getUIScaleFontSet()->slot(chart::engine::Normal);
  const gfx::HGDIOBJ oldFont = font != nullptr ? dc.SelectObject(*font) : gfx::HGDIOBJ{};
  dc.SetBkMode(gfx::TRANSPARENT);
  dc.FillRect(client, gfx::CreateSolidBrush(kBack));
  const unsigned line = gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE;
  dc.SetTextColor(kTitle);
  const std::string titles[2] = {gbk("全部菜单"), gbk("工具栏快捷按钮")};
  const pui::RECT* lists[2] = {&leftList_, &rightList_};
  for (int i = 0; i < 2; ++i) {
    pui::RECT band{lists[i]->left, scaledPx(14), lists[i]->right, lists[i]->top};
    dc.DrawTextA(titles[i].c_str(), -1, &band, line);
    dc.FillRect(*lists[i], gfx::CreateSolidBrush(kListBack));
    dc.FrameRect(*lists[i], gfx::CreateSolidBrush(kFrame));
  }
  const int rh = rowHeight();
  // Takes the scroll offset by reference and stores the clamped value, which repairs an offset
  // left too large after rows were removed. Only rows that fit completely are drawn: with a row
  // height of 24 and a list 100 high, rows start at 1, 25, 49 and 73, and a fifth would end at
  // 121.
  auto drawRows = [&](const pui::RECT& list, int& scroll, std::size_t count, int selection, auto&& row) {
    scroll = clampScroll(scroll, count);
    for (int i = scroll, top = list.top + 1; i < static_cast<int>(count) && top + rh <= list.bottom; ++i, top += rh) {
      const pui::RECT r{list.left + 1, top, list.right - 1, top + rh};
      if (i == selection) dc.FillRect(r, gfx::CreateSolidBrush(kSelected));
      row(i, r);
    }
  };
  drawRows(leftList_, candidateScroll_, candidates_.size(), candidateSel_, [&](int i, const pui::RECT& r) {
    const QuickToolbarCandidate& c = candidates_[static_cast<std::size_t>(i)];
    // The indent follows the kind: 8 for a menu title, 26 for a group title and 44 for a command.
    pui::RECT text{r.left + c.kind * 18 + 8, r.top, r.right, r.bottom};
    dc.SetTextColor(c.kind == 2 ? kText : kTitle);
    dc.DrawTextA(c.text.c_str(), -1, &text, line | gfx::DT_END_ELLIPSIS);
  });
  drawRows(rightList_, chosenScroll_, chosen_.size(), chosenSel_, [&](int i, const pui::RECT& r) {
    pui::RECT text{r.left + 8, r.top, r.right, r.bottom};
    dc.SetTextColor(kText);
    const std::string shown = chosenText(chosen_[static_cast<std::size_t>(i)]);
    dc.DrawTextA(shown.c_str(), -1, &text, line | gfx::DT_END_ELLIPSIS);
  });
  if (oldFont) dc.SelectObject(oldFont);
}

void CDockingToolbarQuickSettingWnd::repaint() {
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

// Turns the click into a row by adding the scroll offset to the rows above the point: offset 3 and
// 50 pixels down with rows of 24 give 3 + 2 = 5. Titles cannot be selected, and a click on one
// leaves the selection alone. A click inside either list counts as handled even when it hits no
// row.
bool CDockingToolbarQuickSettingWnd::onLeftButtonDown(pui::POINT p) {
  if (pui::PtInRect(leftList_, p)) {
    const int i = candidateScroll_ + (p.y - leftList_.top) / rowHeight();
    if (i >= 0 && i < static_cast<int>(candidates_.size()) && candidates_[static_cast<std::size_t>(i)].kind == 2) {
      candidateSel_ = i;
      repaint();
    }
    return true;
  }
  if (pui::PtInRect(rightList_, p)) {
    const int i = chosenScroll_ + (p.y - rightList_.top) / rowHeight();
    if (i >= 0 && i < static_cast<int>(chosen_.size())) {
      chosenSel_ = i;
      repaint();
    }
    return true;
  }
  return false;
}

bool CDockingToolbarQuickSettingWnd::onWheel(pui::POINT screen, int delta) {
  pui::POINT p = screen;
  // Wheel messages carry screen coordinates, while the list rectangles are in client coordinates.
  pui::ScreenToClient(hwnd(), &p);
  // Only the sign of the delta counts; each message moves the list under the pointer by three
  // rows.
  const int step = delta > 0 ? -3 : 3;
  if (pui::PtInRect(leftList_, p)) candidateScroll_ = clampScroll(candidateScroll_ + step, candidates_.size());
  else if (pui::PtInRect(rightList_, p)) chosenScroll_ = clampScroll(chosenScroll_ + step, chosen_.size());
  else return false;
  repaint();
  return true;
}

void CDockingToolbarQuickSettingWnd::add() {
  if (candidateSel_ < 0 || candidateSel_ >= static_cast<int>(candidates_.size())) return tell(kPickCommand);
  const QuickToolbarCandidate& c = candidates_[static_cast<std::size_t>(candidateSel_)];
  if (c.kind != 2 || c.id <= 0) return tell(kPickCommand);
  const auto it = std::find(chosen_.begin(), chosen_.end(), c.id);
  // A command that is already chosen is selected in the right list instead of being added a second
  // time.
  if (it != chosen_.end()) {
    chosenSel_ = static_cast<int>(it - chosen_.begin());
  } else {
    chosen_.push_back(c.id);
    chosenSel_ = static_cast<int>(chosen_.size()) - 1;
  }
  repaint();
}

void CDockingToolbarQuickSettingWnd::remove() {
  if (chosenSel_ < 0 || chosenSel_ >= static_cast<int>(chosen_.size())) return tell(kPickButton);
  chosen_.erase(chosen_.begin() + chosenSel_);
  // The selection keeps its index and so lands on the following entry. After the last of three
  // entries (index 2) goes, it drops to 1; when the list becomes empty it drops to -1, the value
  // for no selection.
  if (chosenSel_ >= static_cast<int>(chosen_.size())) chosenSel_ = static_cast<int>(chosen_.size()) - 1;
  repaint();
}

void CDockingToolbarQuickSettingWnd::moveUp() {
  if (chosenSel_ < 0 || chosenSel_ >= static_cast<int>(chosen_.size())) return tell(kPickButton);
  if (chosenSel_ == 0) return;  // already first
  std::swap(chosen_[static_cast<std::size_t>(chosenSel_)], chosen_[static_cast<std::size_t>(chosenSel_ - 1)]);
  // The selection follows the moved entry, so repeated clicks carry the same command further.
  --chosenSel_;
  repaint();
}

void CDockingToolbarQuickSettingWnd::moveDown() {
  if (chosenSel_ < 0 || chosenSel_ >= static_cast<int>(chosen_.size())) return tell(kPickButton);
  // This check also keeps the index chosenSel_ + 1 used in the swap within the list.
  if (chosenSel_ + 1 == static_cast<int>(chosen_.size())) return;  // already last
  std::swap(chosen_[static_cast<std::size_t>(chosenSel_)], chosen_[static_cast<std::size_t>(chosenSel_ + 1)]);
  ++chosenSel_;
  repaint();
}

// Without both list callbacks there is nothing to hand over and the pane just closes. Otherwise
// the list goes to the host first, then to the file, then the toolbar is rebuilt. A failed file
// write raises a notice but does not undo the new list or stop the rebuild.
void CDockingToolbarQuickSettingWnd::confirm() {
  const QuickToolbarHost& host = quickToolbarHost();
  if (host.commands && host.setCommands) {
    // The comparison includes the order, so a mere move made elsewhere also blocks the overwrite.
    // The pane then stays open with the user's edits still in it.
    if (host.commands() != opening_) {
      ui::controls::CPopupConfirmWnd::show(gbk("快捷工具栏").c_str(),
                                           gbk("工具栏已被另一窗口修改，未覆盖。请重新打开后编辑。").c_str(), 0, nullptr);
      return;
    }
    host.setCommands(chosen_);
    const std::string path = host.filePath ? host.filePath() : std::string();
    if (!path.empty() && !writeQuickToolbarFile(path, chosen_))
      postFailureNotice(gbk(("快捷工具栏未能写入文件 " + path).c_str()));
    if (host.rebuild) host.rebuild();
  }
  ui::docking::requestClosePane(this);
}

pui::LRESULT CDockingToolbarQuickSettingWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const UiScaleScope scale(hwnd());
  switch (m) {
    case pui::WM_CREATE:
      return onCreate(w, l);
    case pui::WM_SIZE: {
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      layout();
      return r;
    }
    // Reports the background as erased, since paintGdi fills the whole client area itself; a
    // separate erase would only add flicker.
    case pui::WM_ERASEBKGND:
      return 1;
    case pui::WM_LBUTTONDOWN:
      if (onLeftButtonDown(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)})) return 0;
      return CDockingWndZRBase::windowProc(m, w, l);
    case pui::WM_MOUSEWHEEL:
      if (onWheel(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)}, pui::GET_WHEEL_DELTA_WPARAM(w))) return 0;
      return CDockingWndZRBase::windowProc(m, w, l);
    default:
      return CDockingWndZRBase::windowProc(m, w, l);
  }
}

void registerQuickToolbarPaneType() {
  ui::docking::registerPaneType(kQuickToolbarPaneType, [] { return new CDockingToolbarQuickSettingWnd; }, false, false);
}

}  // namespace panes::trading

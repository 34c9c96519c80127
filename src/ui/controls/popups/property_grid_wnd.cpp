/*
 * Implements a property list window that runs either as one floating popup or embedded in a
 * parent, with rows for text, integers, flags, colours, choices, hotkeys and hosted child windows.
 * The rows vector is the shared state: layout, hit tests and edits work on it, and edits are
 * tracked by row index. Text editing moves one of two shared edit controls over a row in
 * beginEdit, and commitEdit checks the text, stores it and reports through changed(). Mouse input
 * enters through windowProc and keys through preTranslateMessage. A button press ends in finish(),
 * which reports the button id to the host and, except for apply, closes a floating grid.
 */
#include "ui/controls/popups/property_grid_wnd.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/hotkey_code.h"
#include "app/ui_scale.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "chart/engine/draw/text_extent_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/monitors.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "ui/controls/control_text.h"
#include "ui/controls/popups/color_picker_wnd.h"
#include "ui/controls/widgets/dropdown_selector.h"
#include "ui/docking/theme_manager.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

namespace {
constexpr const char* kGridClass = "CPopupPropertyGridWnd";
constexpr pui::UINT kSingleEditId = 1001, kMultiEditId = 1002;
constexpr int kFieldBytes = 255;
constexpr int kMultiLineBytes = 511;
constexpr pui::WPARAM kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbPosition = 4, kThumbTrack = 5;
// Indexed by button position counted from the right edge, giving the id passed to the button
// callback: 0 cancel, 3 apply, 2 delete, 1 confirm. The captions below must stay in the same
// order.
constexpr int kButtonIds[4] = {0, 3, 2, 1};
constexpr const char* kButtonCaptions[4] = {"取消", "应用", "删除", "确定"};

// The result is the metric minus 2, but at least 11: a metric of 17 gives 15, while 13 or less
// gives 11.
int scrollBarReserve() {
  const int cx = pui::GetSystemMetrics(pui::SM_CXVSCROLL);
  return cx - 4 > 9 ? cx - 2 : 11;
}

std::u16string toWide(const std::string& gbk) {
  std::u16string w;
  platform::os::gbkToUtf16(gbk, w);
  return w;
}

// The buffer takes 511 characters plus the terminator, which covers the larger byte limit of the
// multi-line editor. Carriage returns are dropped because rows store bare line feeds; beginEdit
// adds them back for the edit control.
std::string editText(pui::HWND h) {
  char16_t buf[512] = {};
  const int n = pui::GetWindowTextW(h, buf, 512);
  std::string gbk;
  platform::os::utf16ToGbk(std::u16string_view(buf, static_cast<size_t>(std::max(n, 0))), gbk);
  std::fill(std::begin(buf), std::end(buf), u'\0');
  std::string out;
  for (char c : gbk)
    if (c != '\r') out += c;
  return out;
}

}  // namespace

CPopupPropertyGridWnd* CPopupPropertyGridWnd::instance = nullptr;

// filterKey already swallows Ctrl+C and Ctrl+X in a password row. This stops the copy and cut
// messages themselves, including ones that no such key press raised.
pui::LRESULT PropertyGridEdit::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  if (guarded && (m == pui::WM_COPY || m == pui::WM_CUT)) return 0;
  return QKFlatEdit::windowProc(m, w, l);
}

// Returns the label unchanged when it fits, otherwise the longest prefix of whole characters that
// fits together with "..". For "abcd" the tries are "abc..", "ab..", "a.." and "..". A null label
// counts as empty, and the result is empty when not even the dots fit.
std::string fitLabel(const char* label, int room, const gfx::HFONT& font) {
  std::string text = label != nullptr ? label : "";
  if (gbkTextWidth(text.c_str(), font) <= room) return text;
  // Character starts, found from the first byte, so a trail byte is never taken for a lead byte.
  std::vector<size_t> starts;
  for (size_t p = 0; p < text.size(); p += gbkCharBytes(text, p)) starts.push_back(p);
  while (!starts.empty()) {
    text.resize(starts.back());
    starts.pop_back();
    const std::string fitted = text + "..";
    if (gbkTextWidth(fitted.c_str(), font) <= room) return fitted;
  }
  return gbkTextWidth("..", font) <= room ? ".." : "";
}

// Accepts the text only if strtod consumes all of it and the value is finite, so "12abc", "nan"
// and the overflowing "1e999" fail and leave out untouched. The result is the shortest text that
// reads back as the same double: "1.50" becomes "1.5" and "007" becomes "7". commitEdit therefore
// compares values in one spelling.
bool parseWholeNumber(const std::string& text, std::string& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !std::isfinite(v)) return false;
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.assign(buf, r.ptr);
  return true;
}

// Decimal only, and the whole text must be used: "12.5" fails at the dot and leaves out untouched.
// An overflowing number is not refused, since strtol returns the nearest limit of long; commitEdit
// then clamps that to the row's range.
bool parseWholeInteger(const std::string& text, long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0') return false;
  out = v;
  return true;
}

// Keeps at most one floating grid. Destroying the previous one runs its WM_DESTROY branch, so its
// host hears button 0 before the new grid is built. Returns null when the window cannot be
// created, and instance is then null too.
CPopupPropertyGridWnd* CPopupPropertyGridWnd::show(const char* title, pui::POINT anchor,
                                                   const std::vector<PropertyGridItem>& rows, ButtonCallback onButton,
                                                   ChangeCallback onChange) {
  if (instance != nullptr && instance->hwnd() != nullptr) instance->destroyWindow();
  instance = nullptr;
  auto* grid = new CPopupPropertyGridWnd();
  if (!grid->createWithTitle(title, applicationMainWindow())) {
    delete grid;
    return nullptr;
  }
  instance = grid;
  grid->onButton = std::move(onButton);
  grid->onChange = std::move(onChange);
  grid->rows = rows;
  grid->createEditors();
  const pui::RECT work = ce::getMonitorWorkArea(anchor);
  const int caption = grid->captionHeight(), border = grid->borderWidth();
  // The body grows with the rows but leaves 100 pixels of the work area free; rows beyond that are
  // reached by scrolling.
  const int bodyH = std::min(scaled96(38) + grid->contentHeight(), pui::Height(work) - caption - border - 100);
  const int w = scaled96(340), h = bodyH + caption + border;
  int x = anchor.x, y = anchor.y;
  // Pull the window back from the right edge first, then apply the left limit, so a window wider
  // than the work area still shows its left side. With a right edge of 1920 and a width of 340, an
  // anchor at 1700 moves to 1570. The vertical placement works the same way with a margin of 50.
  if (x + w > work.right - 10) x = work.right - 10 - w;
  x = std::max(x, static_cast<int>(work.left));
  if (y + h > work.bottom - 50) y = work.bottom - 50 - h;
  y = std::max(y, static_cast<int>(work.top));
  pui::SetWindowPos(grid->hwnd(), grid->thinFrame ? pui::HWND_TOP : pui::HWND_TOPMOST, x, y, w, h, pui::SWP_SHOWWINDOW);
  grid->layoutButtons();
  pui::InvalidateRect(grid->hwnd(), nullptr, false);
  grid->clampScroll();
  return grid;
}

// Makes an embedded grid without a caption title; it is not recorded in instance, so several can
// exist beside a floating one. It starts 10 by 10 pixels without rows: the host must size it,
// which triggers the layout in WM_SIZE, and fill it through setRows.
CPopupPropertyGridWnd* CPopupPropertyGridWnd::create(pui::HWND parent, pui::UINT id) {
  if (parent == nullptr) return nullptr;
  auto* grid = new CPopupPropertyGridWnd();
  // Set before the window is created, so that messages handled during creation already take the
  // embedded path.
  grid->childMode = true;
  grid->title.clear();
  if (!pui::IsClassRegistered(kGridClass))
    pui::RegisterClass(pui::WNDCLASS{kGridClass, 0, pui::LoadCursor(pui::IDC_ARROW), nullptr});
  if (!grid->Window::create(kGridClass, u"", pui::WS_CHILD | pui::WS_VISIBLE | pui::WS_CLIPCHILDREN, 0,
                            pui::RECT{0, 0, 10, 10}, parent, id)) {
    delete grid;
    return nullptr;
  }
  ui::docking::QKThemeManager::instance().registerWindow(grid->hwnd());
  grid->createEditors();
  return grid;
}

// Both editors are made once, hidden, and reused for whichever row is being edited. If one cannot
// be created its handle stays null and beginEdit declines to edit the rows that need it. The
// control ids must match those tested under WM_COMMAND, or losing focus would no longer commit.
void CPopupPropertyGridWnd::createEditors() {
  const ce::UiScaleFontSet* set = ce::getUIScaleFontSet();
  auto make = [&](PropertyGridEdit& e, pui::DWORD style, pui::UINT id) {
    if (!e.create(pui::WS_CHILD | style, 0, pui::RECT{0, 0, 10, 10}, hwnd(), id)) return;
    e.backgroundColour = 0x141414;
    e.textColour = 0xFFFFFF;
    if (set->fontHandles[ce::Normal] != nullptr)
      pui::SendMessage(e.hwnd(), pui::WM_SETFONT, reinterpret_cast<pui::WPARAM>(set->fontHandles[ce::Normal]), 0);
    // This limit counts characters, while the limits set at the end of the function count GBK
    // bytes, where one character can take two.
    pui::SendMessage(e.hwnd(), pui::EM_LIMITTEXT, kFieldBytes, 0);
    pui::ShowWindow(e.hwnd(), pui::SW_HIDE);
  };
  make(singleLineEdit, pui::ES_AUTOHSCROLL, kSingleEditId);
  make(multiLineEdit, pui::ES_MULTILINE | pui::ES_AUTOVSCROLL | pui::ES_WANTRETURN, kMultiEditId);
  // What an editor shows is what a commit keeps: the value's 255 bytes (the multi-line editor's 511
  // with its carriage returns).
  singleLineEdit.setGbkByteLimit(kFieldBytes);
  multiLineEdit.setGbkByteLimit(kMultiLineBytes, kFieldBytes);
}

// Replaces all rows and drops an edit in progress without storing it. The edit and key capture
// must end first, because both are remembered as indices into the old vector. Even with keepScroll
// the offset is clamped to the new content height.
void CPopupPropertyGridWnd::setRows(const std::vector<PropertyGridItem>& newRows, ChangeCallback change, bool keepScroll) {
  cancelEdit();
  keyCaptureRow = -1;
  rows = newRows;
  labelWidthCache = -1;
  onChange = std::move(change);
  if (!keepScroll) scrollY = 0;
  clampScroll();
  layoutButtons();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

// An unknown id gives the same empty string as a row with an empty value. With duplicate ids the
// first row wins.
std::string CPopupPropertyGridWnd::getValue(int32_t rowId) const {
  for (const PropertyGridItem& r : rows)
    if (r.id == rowId) return r.value;
  return {};
}

int CPopupPropertyGridWnd::rowHeight() const {
  const int h = ce::getCachedTextExtent(&gfx::ScreenMeasuringDC(), "Ag", uiFont(ce::Normal)).cy;
  const int m = h + 4 < scaled96(29) ? 29 : h + 4;
  return scaled96(m);
}

// Computes for all rows what isRowVisible answers for one, without a backward search per row; the
// two must follow the same rules. A row obeys the nearest group row above it with the same key,
// and is shown if there is none. For key 1, the sequence collapsed group, row, expanded group, row
// gives 1, 0, 1, 1.
std::vector<char> CPopupPropertyGridWnd::visibility() const {
  // One pass: the expanded state of the latest group row of each group key seen so far.
  std::vector<char> shown(rows.size(), 0);
  std::vector<std::pair<int32_t, bool>> groups;
  for (size_t i = 0; i < rows.size(); ++i) {
    const PropertyGridItem& r = rows[i];
    // With tabs in use, a row's group key doubles as the index of the tab it belongs to.
    if (!tabNames.empty() && r.group != currentTab) continue;
    if (r.kind == Group) {
      auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == r.group; });
      if (it == groups.end())
        groups.emplace_back(r.group, r.expanded);
      else
        it->second = r.expanded;
      shown[i] = 1;
      continue;
    }
    auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == r.group; });
    shown[i] = it == groups.end() || it->second;
  }
  return shown;
}

// One name is enough to filter rows by tab, but the strip itself takes up space only from two
// names on. The tab rectangles start empty, and the hit tests skip empty ones, so no tab reacts
// until its rectangle has been filled in.
void CPopupPropertyGridWnd::setTabs(const std::vector<std::string>& names, int32_t current) {
  tabNames = names;
  currentTab = current;
  labelWidthCache = -1;
  tabRects.assign(names.size(), pui::RECT{0, 0, 0, 0});
  clampScroll();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

bool CPopupPropertyGridWnd::isRowVisible(size_t i) const {
  const PropertyGridItem& r = rows[i];
  if (!tabNames.empty() && r.group != currentTab) return false;
  if (r.kind == Group) return true;
  for (size_t j = i; j-- > 0;)
    if (rows[j].kind == Group && rows[j].group == r.group) return rows[j].expanded;
  return true;
}

// Only a Custom row with a positive height departs from the standard line; a height of 0 falls
// back to it. contentHeight applies the same rule, and the two must agree or the scroll range
// would not match the layout.
int CPopupPropertyGridWnd::rowHeightAt(size_t i) const {
  return rows[i].kind == Custom && rows[i].customHeight > 0 ? rows[i].customHeight : rowHeight();
}

int CPopupPropertyGridWnd::contentHeight() const {
  const std::vector<char> shown = visibility();
  const int line = rowHeight();
  int sum = 0;
  for (size_t i = 0; i < rows.size(); ++i)
    if (shown[i]) sum += rows[i].kind == Custom && rows[i].customHeight > 0 ? rows[i].customHeight : line;
  return sum;
}

int CPopupPropertyGridWnd::barHeight() const { return !childMode || buttonsWhenEmbedded ? scaled96(38) : 0; }
int CPopupPropertyGridWnd::tabHeight() const { return tabNames.size() >= 2 ? scaled96(30) : 0; }

// The height left for rows between the caption and tab strip above and the button bar below. It is
// 0 without a window or when those parts take up everything.
int CPopupPropertyGridWnd::viewHeight() const {
  if (hwnd() == nullptr) return 0;
  pui::RECT c;
  pui::GetClientRect(hwnd(), &c);
  return std::max(0, static_cast<int>(pui::Height(c)) - captionHeight() - tabHeight() - barHeight());
}

// Call this after any change to the rows, their visibility or the window size. With a view of 300
// and content of 500, an offset of 350 becomes 200; content that fits resets it to 0. It ends by
// placing the hosted windows and repainting, so callers need not do either.
void CPopupPropertyGridWnd::clampScroll() {
  const int view = viewHeight(), total = contentHeight();
  if (view >= total)
    scrollY = 0;
  else
    scrollY = std::min(scrollY, total - view);
  scrollY = std::max(scrollY, 0);
  layoutCustomWindows();
}

// Moves the hosted child windows to match scrollY, hides those of rows that are not shown, and
// asks for a repaint even when there are none. Row positions are summed from the top, so y may
// start above the visible area.
void CPopupPropertyGridWnd::layoutCustomWindows() {
  if (hwnd() == nullptr) return;
  if (std::none_of(rows.begin(), rows.end(), [](const PropertyGridItem& r) { return r.kind == Custom && r.customWindow; })) {
    pui::InvalidateRect(hwnd(), nullptr, false);
    return;
  }
  pui::RECT c;
  pui::GetClientRect(hwnd(), &c);
  const int view = viewHeight(), total = contentHeight();
  const int sw = total <= view || view <= 0 ? 0 : scrollBarReserve();
  int y = c.top + captionHeight() + tabHeight() - scrollY;
  const std::vector<char> shown = visibility();
  for (size_t i = 0; i < rows.size(); ++i) {
    PropertyGridItem& r = rows[i];
    if (!shown[i]) {
      if (r.kind == Custom && r.customWindow != nullptr && pui::IsWindow(r.customWindow))
        pui::ShowWindow(r.customWindow, pui::SW_HIDE);
      continue;
    }
    const int h = rowHeightAt(i);
    if (r.kind == Custom && r.customWindow != nullptr && pui::IsWindow(r.customWindow)) {
      // The first line of the row's height stays free above the hosted window. A custom height of
      // 150 with a line of 29 leaves a window 121 high, and a row shorter than one line gives
      // height 0 instead of a negative one.
      const int x = c.left + scaled96(8), top = y + rowHeight();
      pui::MoveWindow(r.customWindow, x, top, c.right - sw - scaled96(8) - x, std::max(0, y + h - top), true);
      pui::ShowWindow(r.customWindow, pui::SW_SHOW);
      pui::RedrawWindow(r.customWindow, nullptr, pui::RDW_ALLCHILDREN | pui::RDW_ERASE | pui::RDW_INVALIDATE);
    }
    y += h;
  }
  pui::InvalidateRect(hwnd(), nullptr, false);
}

// Places the buttons from right to left, creating each the first time it is shown and only moving
// it afterwards. A hidden button takes no space because right is not advanced for it. With a
// client width of 340 at 96 dpi, the first button spans 262 to 332 and the next shown one 184 to
// 254.
void CPopupPropertyGridWnd::layoutButtons() {
  if (hwnd() == nullptr) return;
  const UiScaleScope scale(hwnd());  // the buttons sit in this window's pixels, whoever lays them out
  const int bar = barHeight();
  if (bar == 0) {
    for (ZRRoundButton& b : buttons)
      if (b.hwnd() != nullptr) pui::ShowWindow(b.hwnd(), pui::SW_HIDE);
    return;
  }
  pui::RECT c;
  pui::GetClientRect(hwnd(), &c);
  const int w = scaled96(70), h = scaled96(26), y = c.bottom - scaled96(38) + (scaled96(38) - h) / 2;
  int right = c.right - scaled96(8);
  for (int k = 0; k < 4; ++k) {
    const int id = kButtonIds[k];
    const bool shown = id == 0 || id == 1 || (id == 3 && showApplyButton) || (id == 2 && showDeleteButton);
    ZRRoundButton& b = buttons[k];
    if (!shown) {
      if (b.hwnd() != nullptr) pui::ShowWindow(b.hwnd(), pui::SW_HIDE);
      continue;
    }
    const pui::RECT r{right - w, y, right, y + h};
    if (b.hwnd() == nullptr) {
      b.createChild(hwnd(), r, static_cast<pui::UINT>(0x2401 + k));
      b.setText(platform::os::utf8ToGbk(kButtonCaptions[k]).c_str());
      // The handler captures the button id, not the position k, because the two differ: position 1
      // reports id 3.
      b.setClickHandler([this, id](int32_t) { finish(id); });
    } else {
      pui::MoveWindow(b.hwnd(), r.left, r.top, w, h, true);
      pui::ShowWindow(b.hwnd(), pui::SW_SHOW);
    }
    right -= w + scaled96(8);
  }
}

// The text part of an integer row, ending 4 pixels before the spin arrows. If the arrows leave no
// room, or their rectangle is still all zero, the whole value rectangle is used.
pui::RECT CPopupPropertyGridWnd::intEditRect(const PropertyGridItem& row) const {
  pui::RECT r = row.valueRect;
  if (row.spinUpRect.left - 4 > r.left) r.right = row.spinUpRect.left - 4;
  return r;
}

// Puts the shared editor over row i, fills it, and selects all of its text. It overwrites
// editingRow, so an earlier edit must be committed before the call; onLButtonDown does that before
// it looks for a row. An index out of range does nothing.
void CPopupPropertyGridWnd::beginEdit(size_t i) {
  if (i >= rows.size()) return;
  PropertyGridItem& row = rows[i];
  PropertyGridEdit& e = row.multiLine ? multiLineEdit : singleLineEdit;
  if (e.hwnd() == nullptr) return;
  editingRow = static_cast<int32_t>(i);
  // The spin arrows change only intValue, so the text form is rebuilt before it is shown.
  if (row.kind == Int) std::snprintf(row.value, sizeof row.value, "%d", row.intValue);
  pui::RECT r = row.kind == Int ? intEditRect(row) : row.valueRect;
  r = pui::RECT{r.left + 2, r.top + 4, r.right - 2, r.bottom - 4};
  std::string text = row.value;
  if (row.multiLine) {
    pui::RECT c;
    pui::GetClientRect(hwnd(), &c);
    // The multi-line editor is four lines tall and opens downward. If it would reach into the
    // button bar it opens upward from the row's bottom edge instead, unless that would cover the
    // caption or tabs, in which case it stays downward.
    pui::RECT m{r.left, r.top, r.right, r.top + 4 * rowHeight()};
    if (m.bottom > c.bottom - barHeight()) {
      const pui::RECT up{r.left, r.bottom - 4 * rowHeight(), r.right, r.bottom};
      if (up.top >= captionHeight() + tabHeight()) m = up;
    }
    r = m;
    std::string crlf;
    // Edit controls break lines at CR LF, while the row holds bare line feeds: "a\nb" is shown as
    // "a\r\nb". Existing carriage returns are skipped so that none is doubled.
    for (char ch : text) {
      if (ch == '\r') continue;
      if (ch == '\n') crlf += '\r';
      crlf += ch;
    }
    text = crlf;
  } else {
    // The single-line editor is shared, so the mask is set or cleared on each use; otherwise a
    // plain row edited after a password row would still show asterisks.
    pui::SendMessage(e.hwnd(), pui::EM_SETPASSWORDCHAR, row.password ? '*' : 0, 0);
  }
  e.guarded = row.password;
  pui::MoveWindow(e.hwnd(), r.left, r.top, pui::Width(r), pui::Height(r), true);
  const std::u16string w = toWide(text);
  pui::SetWindowTextW(e.hwnd(), w.c_str());
  pui::ShowWindow(e.hwnd(), pui::SW_SHOW);
  pui::SetFocus(e.hwnd());
  pui::SendMessage(e.hwnd(), pui::EM_SETSEL, 0, -1);
  pui::SendMessage(e.hwnd(), pui::EM_SCROLLCARET, 0, 0);
  pui::InvalidateRect(hwnd(), nullptr, false);
}

void CPopupPropertyGridWnd::cancelEdit() {
  // Cleared before the editors are hidden: if hiding one raises a focus loss notification,
  // commitEdit then finds no edit in progress and stores nothing.
  editingRow = -1;
  for (PropertyGridEdit* e : {&singleLineEdit, &multiLineEdit})
    if (e->hwnd() != nullptr) {
      if (e->guarded) pui::SetWindowTextW(e->hwnd(), u"");
      e->guarded = false;
      pui::ShowWindow(e->hwnd(), pui::SW_HIDE);
    }
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

// Checks the editor's text by row kind, stores it, hides the editor, and reports only a real
// change. It may be called at any time, since it returns at once when nothing is being edited.
// Text that is not a number beeps and keeps the old value in integer and numeric rows.
void CPopupPropertyGridWnd::commitEdit() {
  if (editingRow < 0) return;
  if (static_cast<size_t>(editingRow) >= rows.size()) {
    cancelEdit();
    return;
  }
  PropertyGridItem& row = rows[static_cast<size_t>(editingRow)];
  PropertyGridEdit& e = row.multiLine ? multiLineEdit : singleLineEdit;
  const std::string text = cutGbk(e.hwnd() != nullptr ? editText(e.hwnd()) : std::string(row.value), kFieldBytes);
  bool change = false;
  if (row.kind == Int) {
    long v = 0;
    if (parseWholeInteger(text, v)) {
      // An out-of-range entry is moved to the nearest limit, not refused: 250 in a range of 0 to
      // 100 becomes 100. This needs minValue to be no greater than maxValue.
      const int32_t clamped = static_cast<int32_t>(std::clamp<long>(v, row.minValue, row.maxValue));
      change = clamped != row.intValue;
      row.intValue = clamped;
    } else {
      pui::MessageBeep(0);
    }
    std::snprintf(row.value, sizeof row.value, "%d", row.intValue);
  } else if (row.numeric) {
    std::string number;
    if (parseWholeNumber(text, number)) {
      // Compared after normalising, so typing "1.50" over a stored "1.5" is not reported as a
      // change.
      change = number != row.value;
      row.setValue(number);
    } else {
      pui::MessageBeep(0);
    }
  } else {
    change = text != row.value;
    row.setValue(text);
  }
  cancelEdit();  // the editor is emptied when it held a password
  // Last on purpose: the callback may call setRows, after which the row reference above no longer
  // points to a valid element.
  if (change) changed();
}

// Runs a copy of the callback, because the host may call setRows from inside it and so replace
// onChange while it is executing. The window handle is read afterwards, so the callback must leave
// this object alive.
void CPopupPropertyGridWnd::changed() {
  if (onChange) {
    ChangeCallback cb = onChange;
    cb(this);
  }
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

// Commits the open edit for every button, cancel included, so the host sees settled row values.
// Apply (3) keeps the callback and the window for further use. The other ids are final: the
// callback is moved out before it runs, so closing the window does not report a second time.
void CPopupPropertyGridWnd::finish(int button) {
  commitEdit();
  if (button == 3) {
    if (onButton) {
      ButtonCallback cb = onButton;
      cb(3, this);
    }
    return;
  }
  finished = true;
  ButtonCallback cb = std::move(onButton);
  onButton = nullptr;
  // Saved before the callback, which may itself destroy the window; the close message is then
  // posted only if this handle still exists.
  const pui::HWND self = hwnd();
  if (cb) cb(button, this);
  if (!childMode && self != nullptr && pui::IsWindow(self)) pui::PostMessage(self, pui::WM_CLOSE, 0, 0);
}

// finish posts the close message itself, so there is no follow-up action to return. Once a final
// button has been reported, this does nothing.
std::function<void()> CPopupPropertyGridWnd::closeAction(int32_t code) {
  if (!finished) finish(code);
  return {};
}

// The pointer is valid only until the rows are replaced. Code that answers later, such as the
// choice list and the colour picker, therefore keeps the id and looks the row up again.
PropertyGridItem* CPopupPropertyGridWnd::rowById(int32_t id) {
  for (PropertyGridItem& r : rows)
    if (r.id == id) return &r;
  return nullptr;
}

// Limits y to the scroll range and skips the relayout when the offset stays the same, for example
// on further wheel turns at the end of the list.
void CPopupPropertyGridWnd::scrollTo(int y) {
  const int maxScroll = std::max(0, contentHeight() - viewHeight());
  y = std::clamp(y, 0, maxScroll);
  if (y == scrollY) return;
  scrollY = y;
  layoutCustomWindows();
}

void CPopupPropertyGridWnd::scrollBy(int delta) { scrollTo(scrollY + delta); }

// Fits a floating window to its rows after a group opens or closes, keeping its top left corner
// and width and staying 100 pixels below the work area height. An embedded grid keeps the size its
// parent gave it and only adjusts scrolling and buttons.
void CPopupPropertyGridWnd::resizeFloating() {
  if (childMode) {
    clampScroll();
    layoutButtons();
    return;
  }
  pui::RECT wr;
  pui::GetWindowRect(hwnd(), &wr);
  const pui::RECT work = ce::getMonitorWorkArea(pui::POINT{wr.left, wr.top});
  const int h = std::min(scaled96(38) + contentHeight() + borderWidth() + tabHeight() + captionHeight(),
                         static_cast<int>(pui::Height(work)) - 100);
  pui::SetWindowPos(hwnd(), pui::HWND_TOPMOST, wr.left, wr.top, pui::Width(wr), h, pui::SWP_SHOWWINDOW);
  clampScroll();
}

void CPopupPropertyGridWnd::openChoices(size_t i) {
  const int32_t id = rows[i].id;
  showDropdownList(hwnd(), rows[i].valueRect, rows[i].choices, rows[i].choiceIndex, [this, id](int32_t picked) {
    if (PropertyGridItem* r = rowById(id)) {
      r->choiceIndex = picked;
      changed();
    }
  });
}

// Returns true when the click is used up; false lets the caller go on to the base class. Group
// rows are handled before the read-only test, so a read-only group can still be opened and closed.
bool CPopupPropertyGridWnd::handleRowClick(size_t i, pui::POINT p) {
  PropertyGridItem& row = rows[i];
  if (row.kind == Group) {
    if (!row.choices.empty() && pui::PtInRect(row.valueRect, p)) {
      openChoices(i);
    } else {
      row.expanded = !row.expanded;
      labelWidthCache = -1;
      resizeFloating();
    }
    pui::InvalidateRect(hwnd(), nullptr, false);
    return true;
  }
  if (row.readOnly) {
    if (onReadOnlyClick) {
      auto cb = onReadOnlyClick;
      cb(row.id);
    }
    return true;
  }
  switch (row.kind) {
    case Bool:
      row.ticked = !row.ticked;
      changed();
      return true;
    case Int: {
      // The old value is kept so that a click on an arrow at the limit, or on the text part, does
      // not report a change.
      const int32_t old = row.intValue;
      if (pui::PtInRect(row.spinUpRect, p)) {
        if (row.intValue < row.maxValue) ++row.intValue;
      } else if (pui::PtInRect(row.spinDownRect, p)) {
        if (row.intValue > row.minValue) --row.intValue;
      } else if (pui::PtInRect(intEditRect(row), p)) {
        beginEdit(i);
      }
      if (row.intValue != old) changed();
      pui::InvalidateRect(hwnd(), nullptr, false);
      return true;
    }
    case Color: {
      pui::POINT at{row.valueRect.left, row.valueRect.bottom};
      pui::ClientToScreen(hwnd(), &at);
      const int32_t id = row.id;
      const pui::HWND self = hwnd();
      CPopupColorPickerWnd::show(at, row.color, [this, id, self](pui::COLORREF c) {
        // Tested before the rows are touched, so a colour picked after the grid's window is gone
        // is dropped.
        if (!pui::IsWindow(self)) return;
        if (PropertyGridItem* r = rowById(id)) {
          r->color = c;
          changed();
        }
      });
      return true;
    }
    case Choice:
      openChoices(i);
      return true;
    case Text:
      beginEdit(i);
      return true;
    case HotKey:
      keyCaptureRow = static_cast<int32_t>(i);
      // Focus goes to the grid itself so that the next key press reaches preTranslateMessage,
      // which stores it in the row.
      pui::SetFocus(hwnd());
      pui::InvalidateRect(hwnd(), nullptr, false);
      return true;
    default:
      return false;  // a hosted window takes no click here
  }
}

// Ends any edit or key capture first, then tests tabs, scroll bar, button bar, row buttons and
// finally the rows. The order matters, because the first match takes the press and a scrolled row
// may share its position with the parts tested earlier.
void CPopupPropertyGridWnd::onLButtonDown(pui::POINT p) {
  commitEdit();
  if (keyCaptureRow >= 0) {
    keyCaptureRow = -1;
    pui::InvalidateRect(hwnd(), nullptr, false);
  }
  pui::RECT c;
  pui::GetClientRect(hwnd(), &c);
  if (tabNames.size() >= 2) {
    for (size_t j = 0; j < tabRects.size(); ++j)
      if (!pui::IsRectEmpty(tabRects[j]) && pui::PtInRect(tabRects[j], p)) {
        if (static_cast<int32_t>(j) != currentTab) {
          currentTab = static_cast<int32_t>(j);
          labelWidthCache = -1;
          scrollY = 0;
          clampScroll();
        }
        return;
      }
    const int top = captionHeight();
    // The rest of the tab strip swallows the press, so it does not reach a row scrolled
    // underneath.
    if (p.y >= top && p.y < top + scaled96(30)) return;
  }
  if (pui::PtInRect(upArrowRect, p)) return scrollBy(-rowHeight());
  if (pui::PtInRect(downArrowRect, p)) return scrollBy(rowHeight());
  if (pui::PtInRect(thumbRect, p)) {
    draggingThumb = true;
    dragStartY = p.y;
    dragStartScroll = scrollY;
    pui::SetCapture(hwnd());
    return;
  }
  // A press on the track outside the thumb moves one view height towards the pointer.
  if (pui::PtInRect(trackRect, p)) return scrollBy(p.y < thumbRect.top ? -viewHeight() : viewHeight());
  if (barHeight() > 0 && p.y >= c.bottom - scaled96(38)) return;
  for (size_t i = 0; i < rows.size(); ++i) {
    PropertyGridItem& r = rows[i];
    if (!isRowVisible(i)) continue;
    if (r.kind == Group && r.showMoveButtons) {
      const bool up = pui::PtInRect(r.moveUpRect, p), down = pui::PtInRect(r.moveDownRect, p);
      if (up || down) {
        if (((up && r.canMoveUp) || (down && r.canMoveDown)) && onGroupMove) {
          auto cb = onGroupMove;
          cb(r.id, up ? 1 : 0);
        }
        // Returns even when the move is not allowed, so a press on a disabled move button does not
        // fall through and toggle the group.
        return;
      }
    }
    if (r.kind == Custom && r.showAddRemove) {
      const bool add = pui::PtInRect(r.addRect, p), remove = pui::PtInRect(r.removeRect, p);
      if (add || remove) {
        if (onCustomButton) {
          auto cb = onCustomButton;
          cb(r.id, add ? 1 : 0);
        }
        return;
      }
    }
  }
  for (size_t i = 0; i < rows.size(); ++i)
    if (!pui::IsRectEmpty(rows[i].rowRect) && pui::PtInRect(rows[i].rowRect, p) && handleRowClick(i, p)) return;
  CPopupWndBase::windowProc(pui::WM_LBUTTONDOWN, 0, pui::MAKELPARAM(p.x, p.y));
}

void CPopupPropertyGridWnd::onMouseMove(pui::POINT p) {
  if (!trackingLeave) {
    pui::TRACKMOUSEEVENT tme{pui::TME_LEAVE, hwnd(), 0};
    // Leave tracking ends with each WM_MOUSELEAVE, which clears this flag, so the next move has to
    // request it again.
    trackingLeave = pui::TrackMouseEvent(&tme);
  }
  lastMouse = p;
  if (draggingThumb) {
    const int view = viewHeight(), total = contentHeight();
    const int track = pui::Height(trackRect), thumb = pui::Height(thumbRect);
    // Measured from where the drag began, so rounding does not add up between moves. With content
    // 900, view 300, track 200 and thumb 100, dragging 10 pixels scrolls by 10 * 600 / 100 = 60.
    // The test on thumb and track also prevents a division by zero.
    if (total > view && thumb < track) scrollTo(dragStartScroll + (p.y - dragStartY) * (total - view) / (track - thumb));
    return;
  }
  int32_t row = -1, up = -1, down = -1, tab = -1;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (pui::PtInRect(rows[i].rowRect, p) && static_cast<int32_t>(i) != editingRow) row = static_cast<int32_t>(i);
    if (pui::PtInRect(rows[i].spinUpRect, p)) up = static_cast<int32_t>(i);
    if (pui::PtInRect(rows[i].spinDownRect, p)) down = static_cast<int32_t>(i);
  }
  for (size_t j = 0; j < tabRects.size(); ++j)
    if (!pui::IsRectEmpty(tabRects[j]) && pui::PtInRect(tabRects[j], p)) {
      tab = static_cast<int32_t>(j);
      row = -1;
      break;
    }
  // Repaint only when a hover target changes, not on every mouse move.
  if (row != hoverRow || up != hoverSpinUpRow || down != hoverSpinDownRow || tab != hoverTab) {
    hoverRow = row, hoverSpinUpRow = up, hoverSpinDownRow = down, hoverTab = tab;
    pui::InvalidateRect(hwnd(), nullptr, false);
  }
}

namespace {

// The character a key types in a number field: a digit, '-', '.', or 0 for a key that edits or
// moves (it passes) and -1 for any other character (it is refused).
int numberKeyChar(int vk, bool shift, bool ctrl) {
  if (ctrl) return 0;  // copy, paste, cut and undo pass
  if (vk >= '0' && vk <= '9') return shift ? -1 : vk;
  if (vk >= 0x60 && vk <= 0x69) return '0' + (vk - 0x60);
  if (vk == 0xBD || vk == 0x6D) return shift ? -1 : '-';
  if (vk == 0xBE || vk == 0x6E) return shift ? -1 : '.';
  // Must come after the tests above: the codes accepted there for '-' and '.' also lie inside
  // these refused ranges.
  if ((vk >= 'A' && vk <= 'Z') || vk == pui::VK_SPACE || (vk >= 0xBA && vk <= 0xE2) || (vk >= 0x6A && vk <= 0x6F))
    return -1;
  return 0;
}

}  // namespace

// Returns true to swallow the key. It only guides typing in the single-line editor; pasted text
// passes here and is checked in commitEdit.
bool CPopupPropertyGridWnd::filterKey(pui::MSG& msg) {
  if (editingRow < 0 || static_cast<size_t>(editingRow) >= rows.size()) return false;
  const PropertyGridItem& row = rows[static_cast<size_t>(editingRow)];
  const bool ctrl = pui::GetKeyState(pui::VK_CONTROL) < 0, shift = pui::GetKeyState(pui::VK_SHIFT) < 0;
  const int vk = static_cast<int>(msg.wParam);
  if (row.password && ctrl && (vk == 'C' || vk == 'X')) return true;  // no copy or cut of a password
  if (msg.hwnd != singleLineEdit.hwnd() || !(row.kind == Int || (row.kind == Text && row.numeric))) return false;
  const int ch = numberKeyChar(vk, shift, ctrl);
  if (ch == 0 || (ch >= '0' && ch <= '9')) return false;
  if (ch < 0) return true;
  const std::string text = editText(singleLineEdit.hwnd());
  if (ch == '-') {
    pui::DWORD start = 0, end = 0;
    pui::SendMessage(singleLineEdit.hwnd(), pui::EM_GETSEL, reinterpret_cast<pui::WPARAM>(&start),
                     reinterpret_cast<pui::LPARAM>(&end));
    // A minus is let through only at the very start, only once, and for integer rows only when the
    // range reaches below zero. With "12" and the caret at 0 it passes for a minimum of -10 and is
    // swallowed for 0.
    const bool ok = start == 0 && text.find('-') == std::string::npos && (row.kind != Int || row.minValue < 0);
    return !ok;
  }
  // Only a '.' gets this far: numeric text rows accept one, integer rows none.
  return !(row.kind == Text && row.numeric && text.find('.') == std::string::npos);
}

// Handles keys before they are dispatched; true means the message is consumed. Key capture is
// tested before Enter and Escape, so while a hotkey row waits, Enter is stored as the hotkey and
// Escape only ends the capture.
bool CPopupPropertyGridWnd::preTranslateMessage(pui::MSG& msg) {
  const bool ours = msg.hwnd == hwnd() || pui::IsChild(hwnd(), msg.hwnd);
  if (!ours) return CPopupWndBase::preTranslateMessage(msg);
  if (msg.message == pui::WM_KEYDOWN && filterKey(msg)) return true;
  if ((msg.message == pui::WM_KEYDOWN || msg.message == pui::WM_SYSKEYDOWN) && keyCaptureRow >= 0 &&
      static_cast<size_t>(keyCaptureRow) < rows.size()) {
    const int vk = static_cast<int>(msg.wParam);
    if (vk == pui::VK_ESCAPE) {
      // Shift, Ctrl, Alt and the Windows keys are swallowed without ending the capture, which goes
      // on waiting for the main key.
      keyCaptureRow = -1;
    } else if ((vk >= 16 && vk <= 18) || vk == 91 || vk == 92) {
      return true;
    } else {
      rows[static_cast<size_t>(keyCaptureRow)].intValue = makeHotkeyCode(vk);
      keyCaptureRow = -1;
      changed();
    }
    pui::InvalidateRect(hwnd(), nullptr, false);
    return true;
  }
  if (msg.message == pui::WM_KEYDOWN && msg.wParam == pui::VK_RETURN && editingRow >= 0) {
    const bool multi = static_cast<size_t>(editingRow) < rows.size() && rows[static_cast<size_t>(editingRow)].multiLine;
    // In a multi-line row plain Enter goes on to the editor as a new line, and Ctrl+Enter commits.
    if (multi && pui::GetKeyState(pui::VK_CONTROL) >= 0) return false;
    commitEdit();
    return true;
  }
  if (msg.message == pui::WM_KEYDOWN && msg.wParam == pui::VK_ESCAPE) {
    // The first Escape drops the edit and a second one closes a floating grid as cancel. An
    // embedded grid swallows Escape even when there is nothing to cancel.
    if (editingRow >= 0)
      cancelEdit();
    else if (!childMode)
      finish(0);
    return true;
  }
  return false;
}

pui::LRESULT CPopupPropertyGridWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const pui::POINT p{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
  switch (m) {
    case pui::WM_LBUTTONDOWN:
      onLButtonDown(p);
      return 0;
    case pui::WM_LBUTTONUP:
      if (draggingThumb) {
        draggingThumb = false;
        if (pui::GetCapture() == hwnd()) pui::ReleaseCapture();
      }
      return 0;
    case pui::WM_MOUSEMOVE:
      onMouseMove(p);
      break;  // the base follows the close button's hover
    case pui::WM_MOUSELEAVE:
      lastMouse = pui::POINT{-30000, -30000};
      trackingLeave = false;
      if (hoverRow >= 0 || hoverSpinUpRow >= 0 || hoverSpinDownRow >= 0 || hoverTab >= 0) {
        hoverRow = hoverSpinUpRow = hoverSpinDownRow = hoverTab = -1;
        pui::InvalidateRect(hwnd(), nullptr, false);
      }
      break;
    case pui::WM_MOUSEWHEEL:
      // One line per wheel message; only the sign of the delta counts.
      scrollBy(pui::GET_WHEEL_DELTA_WPARAM(w) > 0 ? -rowHeight() : rowHeight());
      return 1;
    case pui::WM_VSCROLL: {
      commitEdit();
      const pui::WPARAM code = w & 0xFFFF;
      const int pos = static_cast<int>(w >> 16);
      if (code == kLineUp) scrollBy(-rowHeight());
      else if (code == kLineDown) scrollBy(rowHeight());
      else if (code == kPageUp) scrollBy(-viewHeight());
      else if (code == kPageDown) scrollBy(viewHeight());
      else if (code == kThumbPosition || code == kThumbTrack) scrollTo(pos);
      return 0;
    }
    case pui::WM_DPICHANGED:
    case pui::WM_DPICHANGED_AFTERPARENT:
      // The cached label width belongs to the old scale; -1 discards it, as is also done when
      // rows, tabs or open groups change.
      labelWidthCache = -1;
      break;
    case pui::WM_SIZE:
      // beginEdit places the editor only once, so an edit open during a resize is stored and
      // hidden before the rows move.
      commitEdit();
      clampScroll();
      layoutButtons();
      break;
    case pui::WM_GETMINMAXINFO:
      if (!childMode && l != 0) {
        auto* mm = reinterpret_cast<pui::MINMAXINFO*>(l);
        mm->ptMinTrackSize.x = scaled96(260);
        // The fixed parts plus scaled96(80), so a floating window cannot be dragged so small that
        // no rows are visible.
        mm->ptMinTrackSize.y = scaled96(80) + borderWidth() + scaled96(38) + tabHeight() + captionHeight();
        return 0;
      }
      break;
    case pui::WM_COMMAND:
      // Clicking or tabbing away from an editor stores its text. If the edit was already
      // cancelled, commitEdit returns without effect.
      if (pui::HIWORD(w) == pui::EN_KILLFOCUS && (pui::LOWORD(w) == kSingleEditId || pui::LOWORD(w) == kMultiEditId)) {
        commitEdit();
        return 0;
      }
      break;
    case pui::WM_ACTIVATEAPP:
      return 0;  // a floating grid stays open while another application is active
    case pui::WM_CLOSE:
      if (!childMode) {
        destroyWindow();
        return 0;
      }
      break;
    case pui::WM_DESTROY:
      if (!finished && !childMode) {
        // Gone without a button (a newer show, its owner gone): the host still hears of it once.
        finished = true;
        ButtonCallback cb = std::move(onButton);
        onButton = nullptr;
        if (cb) cb(0, this);
      }
      // Only the grid recorded in instance clears it, so destroying an embedded grid leaves the
      // floating one registered.
      if (instance == this) instance = nullptr;
      break;
    default:
      break;
  }
  return CPopupWndBase::windowProc(m, w, l);
}

}  // namespace ui::controls

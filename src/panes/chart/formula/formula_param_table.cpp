/*
 * Shows a formula's parameter rows as a small grid and edits them through one edit box that is
 * laid over the chosen cell. A click or Tab opens the box; ending the edit hides it and applies
 * its text to the row, which changes only if the text is valid. The owner is then told through
 * changeCallback, with true after a row was added or removed and false after a cell changed.
 * Painting, hit testing and the box's place all come from one layout calculation. An open edit is
 * tied to a row index and a screen position, so it is ended before rows are replaced, removed or
 * scrolled.
 */
#include "panes/chart/formula/formula_param_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "app/ui_scale.h"
#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/icons.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gdi_text_layout.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "ui/controls/control_text.h"

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

namespace {

constexpr const char* kTableClass = "CZrFormulaParamTable";
// The largest double stands for "no limit". Such a limit is shown as an empty cell, and clearing
// the cell sets it again.
constexpr double kNoMaximum = std::numeric_limits<double>::max();
// Written as minus max() because numeric_limits<double>::min() is the smallest positive value, not
// the most negative one.
constexpr double kNoMinimum = -std::numeric_limits<double>::max();
// Row height at scale 1; at 1.25 it becomes 22.5, rounded to 23.
constexpr int kRowHeight96 = 18;
constexpr int kDownIcon = 387;

int scaledBy(int n, float scale) { return static_cast<int>(std::lround(n * scale)); }

// Gives up to six significant digits without trailing zeros: 5.0 becomes "5" and 0.25 stays
// "0.25". Cells and the edit box both show this text.
std::string formatNumber(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// The whole text as one number (leading blanks allowed, nothing after it).
bool wholeNumber(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // end still at the start means no number was found, as with blanks alone; a character left at
  // end means something follows it. So "12" and " 12" pass, while "12a" and "12 " fail.
  if (end == text.c_str() || *end != '\0') return false;
  out = v;
  return true;
}

// Puts the limits in order before clamping, since std::clamp requires the lower bound not to
// exceed the upper. With minimum 10, maximum 5 and default 20, the limits become 5 to 10 and the
// default 10.
void normalise(FormulaParamRow& row) {
  if (row.maxValue < row.minValue) std::swap(row.maxValue, row.minValue);
  row.defaultValue = std::clamp(row.defaultValue, row.minValue, row.maxValue);
  row.value = std::clamp(row.value, row.minValue, row.maxValue);
}

// Tells commitEdit whether an edit changed anything worth reporting. The sequence number is left
// out, as editing a cell does not touch it.
bool sameRow(const FormulaParamRow& a, const FormulaParamRow& b) {
  return std::strcmp(a.name, b.name) == 0 && a.value == b.value && a.defaultValue == b.defaultValue &&
         a.maxValue == b.maxValue && a.minValue == b.minValue;
}

// The headings are GBK bytes, as DrawTextA is given them directly. paint can replace the one for
// column 1 with valueColumnTitle.
const char* heading(int column) {
  switch (column) {
    case 0: return "\xB2\xCE\xCA\xFD\xC3\xFB";  // 参数名
    case 1: return "\xC4\xAC\xC8\xCF\xD6\xB5";  // 默认值
    case 2: return "\xD7\xEE\xB4\xF3\xD6\xB5";  // 最大值
    default: return "\xD7\xEE\xD0\xA1\xD6\xB5";  // 最小值
  }
}

}  // namespace

// Works from its arguments alone. Column c spans edges[c] to edges[c + 1], and the last edge is
// the client's right side, so rounding leaves no gap there.
FormulaParamTableLayout layoutFormulaParamTable(const pui::RECT& client, int columnCount, float scale) {
  FormulaParamTableLayout out;
  out.rowHeight = scaledBy(kRowHeight96, scale);
  const int l = client.left, t = client.top, r = client.right, b = client.bottom;
  if (r > l && b > t) {
    // In a client lower than one row the header is cut to fit and the body gets no height, which
    // makes the visible row count 0.
    out.header = pui::RECT{l, t, r, std::min(b, t + out.rowHeight)};
    out.body = pui::RECT{l, std::min(b, t + out.rowHeight), r, b};
  }
  out.edges[0] = l;
  out.edges[4] = r;
  // For a width of 200, two columns give the edges 0, 100, 200, 200, 200, leaving the unused
  // columns with no width. Any other count gives 0, 80, 120, 160, 200.
  if (columnCount == 2) {
    out.edges[1] = l + (r - l) / 2;
    out.edges[2] = out.edges[3] = r;
  } else {
    out.edges[1] = l + (r - l) * 40 / 100;
    out.edges[2] = l + (r - l) * 60 / 100;
    out.edges[3] = l + (r - l) * 80 / 100;
  }
  return out;
}

std::string formulaParamCellText(const FormulaParamRow& row, int column) {
  switch (column) {
    // strnlen stops at the end of the array, so a name that fills it with no closing zero is still
    // read within bounds.
    case 0: return std::string(row.name, strnlen(row.name, sizeof row.name));
    case 1: return formatNumber(row.defaultValue);
    // A missing limit, or one that is not a number, is shown as an empty cell.
    case 2: return std::isnan(row.maxValue) || row.maxValue >= kNoMaximum ? std::string() : formatNumber(row.maxValue);
    case 3: return std::isnan(row.minValue) || row.minValue <= kNoMinimum ? std::string() : formatNumber(row.minValue);
    default: return {};
  }
}

// Applies typed GBK text to one cell. It works on a copy, so text that is refused returns false
// and leaves the row as it was. A number outside the limits is not refused but clamped: with
// limits 1 to 100, a default of 500 is stored as 100 and the result is true.
bool applyFormulaParamCell(FormulaParamRow& row, int column, const std::string& text) {
  FormulaParamRow next = row;
  double v = 0;
  switch (column) {
    case 0: {
      if (text.empty()) return false;
      const std::string name = ui::controls::cutGbk(text, kFormulaNameBytesMax);
      // The old name is cleared first, or a shorter new one would keep its tail: "N" written over
      // "LONG" would read "NONG".
      std::memset(next.name, 0, sizeof next.name);
      std::memcpy(next.name, name.data(), name.size());
      break;
    }
    case 1:
      if (!wholeNumber(text, v)) return false;
      // Column 1 shows the default but sets the current value too, so the two agree after an edit.
      next.defaultValue = next.value = v;
      break;
    case 2:
    case 3:
      if (text.empty()) {
        (column == 2 ? next.maxValue : next.minValue) = column == 2 ? kNoMaximum : kNoMinimum;
      } else {
        if (!wholeNumber(text, v)) return false;
        (column == 2 ? next.maxValue : next.minValue) = v;
      }
      break;
    default: return false;
  }
  // A new limit can move the other numbers. With maximum 100 and default 50, a minimum of 200
  // gives limits 100 to 200 and raises the default to 100.
  normalise(next);
  row = next;
  return true;
}

CZrFormulaParamTable::CZrFormulaParamTable() = default;

// The callback is dropped first, because destroying the window can take focus from the edit box
// and so commit an edit, which would call into an owner that may be going away itself.
CZrFormulaParamTable::~CZrFormulaParamTable() {
  changeCallback = nullptr;
  if (hwnd() != nullptr) destroyWindow();
}

bool CZrFormulaParamTable::create(pui::HWND parent, pui::UINT controlId) {
  if (!pui::IsClassRegistered(kTableClass))
    pui::RegisterClass(pui::WNDCLASS{kTableClass, 0, pui::LoadCursor(pui::IDC_ARROW), nullptr});
  // The window starts with no size; its owner places it later. WS_CLIPCHILDREN keeps paint from
  // drawing over the open edit box.
  if (!Window::create(kTableClass, u"", pui::WS_CHILD | pui::WS_VISIBLE | pui::WS_CLIPCHILDREN, 0,
                      pui::RECT{0, 0, 0, 0}, parent, controlId))
    return false;
  inplaceEdit.backgroundColour = 0x1E1E1E;
  inplaceEdit.textColour = 0xDCDCDC;
  inplaceEdit.borderColour = 0x505050;
  inplaceEdit.focusBorderColour = 0xCC7A00;
  // Without the edit box the table still counts as created: it shows its rows, and beginEdit
  // returns at once because the box has no window.
  if (!inplaceEdit.create(pui::WS_CHILD | pui::WS_VISIBLE | pui::ES_AUTOHSCROLL, 0, pui::RECT{0, 0, 0, 0}, hwnd(),
                          kFormulaParamEditId))
    return true;
  pui::SendMessage(inplaceEdit.hwnd(), pui::WM_SETFONT, reinterpret_cast<pui::WPARAM>(&ui::controls::uiFont(2)), 0);
  // The box stays hidden until beginEdit puts it over a cell.
  pui::ShowWindow(inplaceEdit.hwnd(), pui::SW_HIDE);
  return true;
}

// Computed anew on each call, so a new size, scale or column count takes effect without any cached
// state to reset. Without a window the client is taken as empty.
FormulaParamTableLayout CZrFormulaParamTable::layout() const {
  pui::RECT client{0, 0, 0, 0};
  if (hwnd() != nullptr) pui::GetClientRect(hwnd(), &client);
  return layoutFormulaParamTable(client, columnCount, currentUiScale());
}

// Counts whole rows only: a body 100 pixels high with 18 pixel rows gives 5, and the remaining 10
// pixels stay blank.
int CZrFormulaParamTable::visibleRowCount() const {
  const FormulaParamTableLayout l = layout();
  const int h = l.body.bottom - l.body.top;
  return h > 0 && l.rowHeight > 0 ? h / l.rowHeight : 0;
}

void CZrFormulaParamTable::repaint() {
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

// Appends a row and selects it; at the row limit it returns false and changes nothing. An open
// edit may stay open, since appending leaves the earlier row indexes as they were.
bool CZrFormulaParamTable::addParam() {
  if (rows.size() >= static_cast<size_t>(kFormulaParamMaxRows)) return false;
  FormulaParamRow row;
  row.sequence = static_cast<int32_t>(rows.size());
  // The name comes from the row count: with three rows present the new one is P4.
  std::snprintf(row.name, sizeof row.name, "P%d", static_cast<int>(rows.size()) + 1);
  rows.push_back(row);
  selectedRow = static_cast<int32_t>(rows.size()) - 1;
  repaint();
  if (changeCallback) changeCallback(true);
  return true;
}

// Returns false when no row is selected, so the caller can tell the user to pick one.
bool CZrFormulaParamTable::removeSelectedParam() {
  if (selectedRow < 0 || selectedRow >= static_cast<int32_t>(rows.size())) return false;
  // The open edit is discarded before the erase; its row index could otherwise point at a
  // different row afterwards.
  commitEdit(false);
  rows.erase(rows.begin() + selectedRow);
  // sequence mirrors the position in the list, so the rows after the gap are renumbered.
  for (size_t i = 0; i < rows.size(); ++i) rows[i].sequence = static_cast<int32_t>(i);
  // The selection stays at the same index, now the following row. Removing the last of three rows
  // selects index 1, and removing the only row gives -1, no selection.
  if (selectedRow >= static_cast<int32_t>(rows.size())) selectedRow = static_cast<int32_t>(rows.size()) - 1;
  scrollRow = 0;
  repaint();
  if (changeCallback) changeCallback(true);
  return true;
}

// Replaces all rows, dropping any open edit. changeCallback is not called, so loading rows does
// not count as a change by the user; a caller that wants the typed text must commit it beforehand.
void CZrFormulaParamTable::setParams(const std::vector<FormulaParamRow>& newRows) {
  commitEdit(false);
  rows = newRows;
  selectedRow = -1;
  scrollRow = 0;
  repaint();
}

void CZrFormulaParamTable::beginEdit(int row, int column) {
  if (inplaceEdit.hwnd() == nullptr || row < 0 || row >= static_cast<int>(rows.size()) || column < 0 ||
      column >= columnCount)
    return;
  // A row outside the whole visible rows gets no box, so callers scroll it into view first, as
  // moveEditByTab does.
  if (row < scrollRow || row >= scrollRow + visibleRowCount()) return;
  // The previous edit ends before the new cell is recorded, because commitEdit resets editRow and
  // editColumn to -1. The new cell's text is read afterwards, so it includes whatever that commit
  // changed in the same row.
  commitEdit(true);
  editRow = row;
  editColumn = column;
  const std::u16string text = platform::os::gbkToUtf16(formulaParamCellText(rows[static_cast<size_t>(row)], column));
  pui::SetWindowTextW(inplaceEdit.hwnd(), text.c_str());
  const FormulaParamTableLayout l = layout();
  // The box is placed relative to the scroll: row 4 with scrollRow 2 and 18 pixel rows lies 36
  // pixels below the top of the body.
  const int top = l.body.top + (row - scrollRow) * l.rowHeight;
  pui::SetWindowPos(inplaceEdit.hwnd(), pui::HWND_TOP, l.edges[static_cast<size_t>(column)], top,
                    l.edges[static_cast<size_t>(column) + 1] - l.edges[static_cast<size_t>(column)], l.rowHeight,
                    pui::SWP_NOACTIVATE | pui::SWP_SHOWWINDOW);
  pui::SetFocus(inplaceEdit.hwnd());
  // All the text is selected, so typing replaces it.
  pui::SendMessage(inplaceEdit.hwnd(), pui::EM_SETSEL, 0, -1);
}

// Ends the open edit, storing the text if accept is true and dropping it otherwise; with no edit
// open it does nothing. Hiding the focused box can raise EN_KILLFOCUS, which leads back here
// through windowProc, so the committing flag and the early reset of editRow keep one edit from
// being applied twice.
void CZrFormulaParamTable::commitEdit(bool accept) {
  if (committing || editRow < 0) return;
  committing = true;
  const int row = editRow, column = editColumn;
  editRow = -1;
  editColumn = -1;
  std::u16string text;
  if (inplaceEdit.hwnd() != nullptr) {
    // One more character is reserved for the closing zero that GetWindowTextW writes; the second
    // resize cuts the string to the length it returned.
    text.resize(static_cast<size_t>(pui::GetWindowTextLengthW(inplaceEdit.hwnd())) + 1);
    text.resize(static_cast<size_t>(pui::GetWindowTextW(inplaceEdit.hwnd(), text.data(), static_cast<int>(text.size()))));
    pui::ShowWindow(inplaceEdit.hwnd(), pui::SW_HIDE);
  }
  bool changed = false;
  // The row is checked against the present count, as the index dates from when the edit began.
  if (accept && row < static_cast<int>(rows.size())) {
    FormulaParamRow& target = rows[static_cast<size_t>(row)];
    const FormulaParamRow before = target;
    if (applyFormulaParamCell(target, column, platform::os::utf16ToGbk(text)))
      changed = !sameRow(before, target);
    else if (!(column == 0 && text.empty()))
      pui::MessageBeep(0);  // not a number: the old value stays
  }
  // The flag is cleared before the callback runs, so the owner may start or end an edit from
  // inside it.
  committing = false;
  repaint();
  if (changed && changeCallback) changeCallback(false);
}

void CZrFormulaParamTable::onLButtonDown(pui::POINT p) {
  const FormulaParamTableLayout l = layout();
  if (!pui::PtInRect(l.body, p)) return;
  // The divisor is kept at 1 or more to rule out a division by zero. With scrollRow 2 and 18 pixel
  // rows, a click 40 pixels into the body is row 2 + 2 = 4.
  const int row = scrollRow + (p.y - l.body.top) / std::max(1, l.rowHeight);
  // A click below the last row changes neither the selection nor an open edit.
  if (row >= static_cast<int>(rows.size())) return;
  int column = 0;
  for (int c = 0; c < columnCount; ++c)
    if (p.x >= l.edges[static_cast<size_t>(c)] && p.x < l.edges[static_cast<size_t>(c) + 1]) column = c;
  selectedRow = row;
  repaint();
  // A row cut off at the bottom can be selected this way, but beginEdit opens no box for it
  // because it is not wholly visible.
  beginEdit(row, column);
}

// Moves one row per message, whatever the size of delta. It returns false when all rows fit, so
// windowProc passes the message to the default handling.
bool CZrFormulaParamTable::onWheel(int delta) {
  const int visible = visibleRowCount();
  const int count = static_cast<int>(rows.size());
  if (visible <= 0 || count <= visible) return false;
  // The box would stay in place while the rows move beneath it, so the edit is committed first.
  commitEdit(true);
  // With 10 rows and 4 visible, scrollRow stays within 0 to 6, so the last page is full.
  scrollRow = std::clamp(scrollRow + (delta > 0 ? -1 : 1), 0, count - visible);
  repaint();
  return true;
}

void CZrFormulaParamTable::moveEditByTab(bool backwards) {
  // The cell is noted before the commit, which resets editRow and editColumn.
  const int row0 = editRow, column0 = editColumn;
  commitEdit(true);
  const int count = static_cast<int>(rows.size());
  if (count == 0 || row0 < 0) return;
  int row = row0, column = column0 + (backwards ? -1 : 1);
  // Moves run along the row and wrap at both ends: with three rows of four columns, Tab from row
  // 2, column 3 goes to row 0, column 0, and Shift+Tab goes back.
  if (column >= columnCount) {
    column = 0;
    row = row + 1 >= count ? 0 : row + 1;
  } else if (column < 0) {
    column = columnCount - 1;
    row = row - 1 < 0 ? count - 1 : row - 1;
  }
  const int visible = visibleRowCount();
  // Scrolls just far enough for beginEdit to accept the row: row 5 with 4 visible rows sets
  // scrollRow to 2, showing rows 2 to 5.
  if (row < scrollRow) scrollRow = row;
  else if (row >= scrollRow + visible) scrollRow = std::max(0, row - visible + 1);
  selectedRow = row;
  repaint();
  beginEdit(row, column);
}

// Takes Enter, Escape and Tab while the edit box is the target, returning true so that they go no
// further. Other keys reach the box as usual.
bool CZrFormulaParamTable::preTranslateMessage(pui::MSG& msg) {
  if (msg.message == pui::WM_KEYDOWN && inplaceEdit.hwnd() != nullptr && msg.hwnd == inplaceEdit.hwnd()) {
    switch (static_cast<int>(msg.wParam)) {
      case pui::VK_RETURN: commitEdit(true); return true;
      case pui::VK_ESCAPE: commitEdit(false); return true;
      case pui::VK_TAB: moveEditByTab(pui::GetKeyState(pui::VK_SHIFT) < 0); return true;
      default: break;
    }
  }
  return Window::preTranslateMessage(msg);
}

void CZrFormulaParamTable::paint() {
  pui::PaintScope scope(hwnd());
  gfx::DC& dc = scope.dc();
  pui::RECT client;
  pui::GetClientRect(hwnd(), &client);
  dc.FillRect(client, ce::getCachedSolidBrush(0x000000));
  const FormulaParamTableLayout l = layout();
  // An empty header means the client has no area. The return comes before the font is selected, so
  // nothing has to be put back.
  if (pui::IsRectEmpty(l.header)) return;
  const gfx::HFONT& font = ui::controls::uiFont(2);
  gfx::HGDIOBJ oldFont = dc.SelectObject(font);
  dc.SetBkMode(gfx::TRANSPARENT);
  const gfx::UINT cellFlags = gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_END_ELLIPSIS;

  dc.SetTextColor(0x969696);
  for (int c = 0; c < columnCount; ++c) {
    pui::RECT r{l.edges[static_cast<size_t>(c)] + 4, l.header.top, l.edges[static_cast<size_t>(c) + 1] - 4, l.header.bottom};
    // The owner can rename column 1 through valueColumnTitle; an empty title keeps the standard
    // heading.
    const char* text = c == 1 && !valueColumnTitle.empty() ? valueColumnTitle.c_str() : heading(c);
    dc.DrawTextA(text, -1, &r, cellFlags);
  }
  dc.FillRect(pui::RECT{l.header.left, l.header.bottom - 1, l.header.right, l.header.bottom},
              ce::getCachedSolidBrush(0x3C3C3C));

  // The rows are clipped to the body; the restore at the end lifts the clip again.
  const int saved = dc.SaveDC();
  dc.IntersectClipRect(l.body.left, l.body.top, l.body.right, l.body.bottom);
  const int visible = visibleRowCount();
  const int count = static_cast<int>(rows.size());
  dc.SetTextColor(0xDCDCDC);
  for (int i = 0; i < visible && scrollRow + i < count; ++i) {
    const int row = scrollRow + i;
    const int top = l.body.top + i * l.rowHeight;
    if (row == selectedRow)
      dc.FillRect(pui::RECT{l.body.left, top, l.body.right, top + l.rowHeight}, ce::getCachedSolidBrush(0x302D2D));
    for (int c = 0; c < columnCount; ++c) {
      pui::RECT r{l.edges[static_cast<size_t>(c)] + 4, top, l.edges[static_cast<size_t>(c) + 1] - 4, top + l.rowHeight};
      const std::string text = formulaParamCellText(rows[static_cast<size_t>(row)], c);
      dc.DrawTextA(text.c_str(), static_cast<int>(text.size()), &r, cellFlags);
    }
  }
  const float scale = currentUiScale();
  if (visible > 0 && count > visible) {
    char indicator[32];
    // Shows the number of the last visible row and the total: scrollRow 2 with 4 visible of 10
    // rows gives "6/10". It appears only when the rows do not all fit, the same condition under
    // which onWheel scrolls.
    std::snprintf(indicator, sizeof indicator, "%d/%d", std::min(scrollRow + visible, count), count);
    pui::RECT r{l.body.left, l.body.bottom - l.rowHeight, l.body.right - 16, l.body.bottom};
    dc.SetTextColor(0x828282);
    dc.DrawTextA(indicator, -1, &r, gfx::DT_RIGHT | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    const int side = scaledBy(10, scale);
    const int x = l.body.right - 16 + scaledBy(2, scale);
    const int y = r.top + (l.rowHeight - side) / 2;
    ce::drawImageCentered(dc, ce::getCachedImage(ce::mapIconId(kDownIcon, side)), pui::RECT{x, y, x + side, y + side},
                          side, side, 1.0f);
  } else if (count == 0) {
    // 无参数, 点右上角 ＋ 新增
    static const char kEmpty[] =
        "\xCE\xDE\xB2\xCE\xCA\xFD, \xB5\xE3\xD3\xD2\xC9\xCF\xBD\xC7 \xA3\xAB \xD0\xC2\xD4\xF6";
    pui::RECT r{l.body.left + 4, l.body.top, l.body.right, l.body.top + l.rowHeight};
    dc.SetTextColor(0x6E6E6E);
    dc.DrawTextA(kEmpty, -1, &r, gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
  }
  dc.RestoreDC(saved);
  dc.SelectObject(oldFont);
}

pui::LRESULT CZrFormulaParamTable::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_PAINT: paint(); return 0;
    case pui::WM_ERASEBKGND: return 1;
    case pui::WM_LBUTTONDOWN: {
      const pui::POINT p{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
      const FormulaParamTableLayout lay = layout();
      // Clicks on the header go to the default handling, as there is nothing to edit there.
      if (!pui::PtInRect(lay.body, p)) break;
      onLButtonDown(p);
      return 0;
    }
    case pui::WM_MOUSEWHEEL:
      if (onWheel(pui::GET_WHEEL_DELTA_WPARAM(w))) return 1;
      break;
    case pui::WM_SIZE: {
      const pui::LRESULT r = defWindowProc(m, w, l);
      // The box was placed for the old size, so the edit is committed instead of leaving the box
      // off its cell.
      commitEdit(true);
      repaint();
      return r;
    }
    case pui::WM_COMMAND:
      // Leaving the box by clicking elsewhere keeps the typed text. After Enter or Escape no edit
      // is open any more, so this commit does nothing.
      if (pui::LOWORD(w) == kFormulaParamEditId && pui::HIWORD(w) == pui::EN_KILLFOCUS) {
        commitEdit(true);
        return 0;
      }
      break;
    default: break;
  }
  return defWindowProc(m, w, l);
}

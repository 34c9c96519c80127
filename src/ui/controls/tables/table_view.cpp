/*
 * Layout, hit testing, scrolling, editing and mouse handling of a table that is either a child
 * window of its own or embedded in a rectangle of a host window. recalcLayout turns column widths,
 * row count and client size into column positions, bar rectangles and scroll limits, and the hit
 * tests and cell rectangles read those results. Rows count from 1, with 0 for the header. A mouse
 * move or press stores the row and column under the pointer, and the release, double-click,
 * right-click and wheel handlers act on these stored values. Changes to columns, rows or scale
 * therefore have to pass through a layout before the next hit test or paint.
 */
#include "ui/controls/tables/table_view.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "app/ui_scale.h"
#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "chart/engine/draw/text_extent_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/monitors.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "ui/controls/popups/popup_menu_wnd.h"
#include "ui/controls/tables/column_layout.h"
#include "ui/controls/tables/self_scroll_bar.h"
#include "ui/controls/tables/table_d2d.h"
#include "ui/controls/tables/title_extent.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

namespace {
constexpr const char* kTableClass = "ZRTableScrollViewWnd";
// Pixels on either side of a column edge that still count as the edge, not scaled with the UI.
constexpr int kBoundarySlop = 10;
constexpr int kDragThreshold = 5;
// The drag passes this less one as the greatest distance across the bar, so the thumb returns to
// its pressed place from 150 pixels away.
constexpr int kThumbDragSlop = 150;
// An embedded table's repaint request this soon after its last render waits for the host's frame.
constexpr uint64_t kEmbeddedRepaintGapMs = 30;

// Rounds to the nearest pixel, halves away from zero: 5 at scale 1.25 gives 6, and at 1.5 gives 8.
int scaled(float scale, int px) { return static_cast<int>(std::lround(static_cast<double>(scale) * px)); }
bool inRect(const pui::RECT& r, pui::POINT p) { return rectHolds(r, p); }
bool emptyRect(const pui::RECT& r) { return rectEmpty(r); }
int mulDiv(int a, int b, int c) { return mulDivRounded(a, b, c); }
}  // namespace

ZRTableScrollViewWnd::ZRTableScrollViewWnd() = default;

// The table owns its columns. The editor's pointer back to the table is dropped here because the
// table is no longer usable after this body.
ZRTableScrollViewWnd::~ZRTableScrollViewWnd() {
  for (TableColumn* c : columns) delete c;
  columns.clear();
  releaseBackBuffer();
  editor.table = nullptr;
}

bool ZRTableScrollViewWnd::createChild(pui::HWND parent, const RECT& r, pui::UINT id) {
  // The class is registered once and shared by later tables. CS_DBLCLKS is what makes Windows send
  // WM_LBUTTONDBLCLK; without it a double-click arrives as two plain presses.
  if (!pui::IsClassRegistered(kTableClass))
    pui::RegisterClass(pui::WNDCLASS{kTableClass, pui::CS_DBLCLKS, nullptr, nullptr});
  return create(kTableClass, u"", pui::WS_CHILD | pui::WS_VISIBLE | pui::WS_CLIPCHILDREN, 0, r, parent, id);
}

// For an embedded table, which gets no WM_CREATE of its own: the editor is created with the host
// window passed along, so that window has to exist already.
bool ZRTableScrollViewWnd::createEmbeddedEditor(pui::HWND hostWindow) {
  if (hostWindow == nullptr || !pui::IsWindow(hostWindow)) return false;
  return editor.create(this, hostWindow);
}

pui::HWND ZRTableScrollViewWnd::ownerWindow() const { return embedded ? host : hwnd(); }

// The origin is (0, 0) in both modes. An embedded table works in its own coordinates, and
// rectInHost is added where a rectangle is handed to the host or the editor.
ZRTableScrollViewWnd::RECT ZRTableScrollViewWnd::contentRect() const {
  if (embedded) return RECT{0, 0, rectInHost.right - rectInHost.left, rectInHost.bottom - rectInHost.top};
  RECT c{};
  if (hwnd() != nullptr) pui::GetClientRect(hwnd(), &c);
  return c;
}

// The table's measures are its owner window's: taken at that window's scale whoever asks (a cell's
// place asked from another window's message, say), as its paints take them.
int32_t ZRTableScrollViewWnd::rowHeight() const {
  const UiScaleScope own(ownerWindow());
  return computeScaledExtent(rowHeightSpec);
}
int32_t ZRTableScrollViewWnd::padding() const {
  const UiScaleScope own(ownerWindow());
  return scaled(currentUiScale(), cellPadding);
}
// The least width that a layout or a resize drag leaves a column: a title of 40 pixels with
// padding 6 gives 52.
int32_t ZRTableScrollViewWnd::titleFloor(const TableColumn* c) const { return measureText(c->title) + 2 * padding(); }
int32_t ZRTableScrollViewWnd::fitTitleWidth(const TableColumn* c) const {
  return paddedTitleExtent(c->title, [this](const char* text) { return measureText(text); });
}

int32_t ZRTableScrollViewWnd::measureText(const char* text) const {
  if (text == nullptr || *text == 0) return 0;
  const UiScaleScope own(ownerWindow());
  const gfx::HFONT* font = ce::getUIScaleFontSet()->slot(headerFontSlot);
  gfx::SIZE s{};
  gfx::DC& dc = gfx::ScreenMeasuringDC();
  // The cache is used when the font set has the header slot; otherwise the text is measured with
  // whatever font the measuring DC holds. A failed measurement counts as width 0.
  if (font != nullptr) return ce::getCachedTextExtent(&dc, text, *font).cx;
  if (!dc.GetTextExtentPoint32A(text, -1, &s)) return 0;
  return s.cx;
}

// --- columns -------------------------------------------------------------------------------------

bool ZRTableScrollViewWnd::widenColumnFor(int32_t column, int32_t textWidth) {
  if (column < 0 || static_cast<size_t>(column) >= columns.size() || columns[static_cast<size_t>(column)] == nullptr)
    return false;
  TableColumn* col = columns[static_cast<size_t>(column)];
  const float needed = static_cast<float>(textWidth + 2 * padding());
  if (col->width >= needed) return false;
  // This changes the requested width alone; layoutWidth and the positions follow at the next
  // recalcLayout, which the true result calls for.
  col->width = needed;
  return true;
}

bool ZRTableScrollViewWnd::holdTextByDefault(int32_t column, int32_t textWidth) {
  if (column < 0 || static_cast<size_t>(column) >= columns.size() || columns[static_cast<size_t>(column)] == nullptr)
    return false;
  TableColumn* col = columns[static_cast<size_t>(column)];
  const float needed = static_cast<float>(textWidth + 2 * padding());
  // A default of 0 means "fit the title", so that fit is worked out before the comparison;
  // otherwise a short text would replace it with something narrower. Title fit 60, padding 5 and
  // text 50 give a default of 70, not 60.
  const float fit = col->defaultWidth == 0 ? static_cast<float>(fitTitleWidth(col) + 2 * padding()) : col->defaultWidth;
  col->defaultWidth = std::max(fit, needed);
  // Widths the user has set are left alone; the raised default then takes effect when the defaults
  // are restored.
  return !widthsCustomised && widenColumnFor(column, textWidth);
}

void ZRTableScrollViewWnd::setColumns(ColumnLayoutBinding b, std::vector<TableColumn*> newColumns) {
  appliedRowCount = -1;
  // Has to come before the columns are deleted and the binding is replaced, so that the old widths
  // go to the old binding.
  if (!columns.empty()) saveColumnWidths();
  endEdit(false);
  // Deletes every current column, so the new list must not contain any of them. A caller that
  // keeps some of its columns uses setColumnsWithLayout instead.
  for (TableColumn* c : columns) delete c;
  columns.clear();
  hScroll = vScroll = 0;
  hitRow = hitColumn = -1;
  selectedRow = -1;
  resizeBoundary = -1;
  frozenWidth = 0;
  widthsCustomised = false;
  setColumnsWithLayout(std::move(b), std::move(newColumns));
}

void ZRTableScrollViewWnd::setColumnsWithLayout(ColumnLayoutBinding b, std::vector<TableColumn*> newColumns) {
  const UiScaleScope own(ownerWindow());
  // Columns that appear in both lists survive; the others are deleted while the old list can still
  // be walked.
  for (TableColumn* c : columns)
    if (std::find(newColumns.begin(), newColumns.end(), c) == newColumns.end()) delete c;
  columns = std::move(newColumns);
  // The rows have to be announced again after new columns. The -1 below lets setRowCount accept
  // even the same number as before.
  rowCount = 0;
  appliedRowCount = -1;
  const float scale = currentUiScale();
  storedScale = scale;
  // The three widths of each column are taken as 96 DPI values and multiplied here: 100 at scale
  // 1.5 becomes 150. A column handed in again must therefore carry unscaled widths.
  if (scale != 1.0f) {
    for (TableColumn* c : columns) {
      c->width *= scale;
      c->defaultWidth *= scale;
      c->minWidth *= scale;
    }
  }
  binding = std::move(b);
  widthsCustomised = false;
  // Runs after the scaling so that saved widths replace the given ones. The flag then stops
  // holdTextByDefault from widening them.
  if (binding.load && readColumnWidthsJson(binding.load(), columns, storedScale, binding.schema)) widthsCustomised = true;
  // Columns still at 0 after loading get their title's fit plus 20 scaled pixels: a fit of 50 at
  // scale 1.5 gives 80.
  for (TableColumn* c : columns)
    if (c->width == 0) c->width = static_cast<float>(scaled(scale, 20) + fitTitleWidth(c));
  recalcLayout();
}

void ZRTableScrollViewWnd::setRowCount(int32_t n) {
  // Compared with the count last laid out rather than with rowCount, which can be newer after the
  // early return below.
  if (n == appliedRowCount) return;
  rowCount = n;
  // No layout while a column edge is being dragged, since it would move the edges under the
  // pointer. The count is kept, and the layout on release uses it.
  if (buttonDown && resizeBoundary >= 1) return;
  recalcLayout();
  appliedRowCount = n;
}

void ZRTableScrollViewWnd::saveColumnWidths() {
  const Json::Value doc = writeColumnWidthsJson(columns, storedScale, binding.schema);
  if (binding.save && doc.isObject()) binding.save(doc);
}

bool ZRTableScrollViewWnd::applyScaleChange() {
  const UiScaleScope own(ownerWindow());
  const float now = currentUiScale();
  // Written as a negation so that NaN is turned away along with zero and negative scales, before
  // the division.
  if (!(storedScale > 0) || now == storedScale) return false;
  // Existing pixel widths are converted by the ratio of the scales: going from 1.25 to 1.5
  // multiplies by 1.2, so 125 becomes 150.
  const float k = now / storedScale;
  for (TableColumn* c : columns) {
    c->width *= k;
    c->defaultWidth *= k;
    c->minWidth *= k;
    c->layoutWidth *= k;
    c->x *= k;
  }
  // Has to be set before recalcLayout, which calls this function first: with the old value still
  // stored the two would call each other without end.
  storedScale = now;
  recalcLayout();
  return true;
}

// --- layout --------------------------------------------------------------------------------------

// The widths are the owner window's pixels: whoever asks, and during whatever message, they are
// measured at that window's scale (kept widths taken to it first), so that a layout made outside the
// window's paints is the one they draw.
void ZRTableScrollViewWnd::recalcLayout() {
  const UiScaleScope own(ownerWindow());
  if (applyScaleChange()) return;  // it laid the columns out at the new scale
  const int R = rowHeight();
  const RECT c = contentRect();
  const int W = c.right - c.left, H = c.bottom - c.top;
  const int S = pui::GetSystemMetrics(pui::SM_CXVSCROLL), T = pui::GetSystemMetrics(pui::SM_CYHSCROLL);
  // Room for the vertical bar is set aside before the columns are placed, because it narrows the
  // area they may fill. With H 200, R 20 and 12 rows, 180 is less than 240, so S - 4 pixels are
  // reserved.
  const int d = (H - R >= 1 && H - R < rowCount * R) ? S - 4 : 0;
  const int A = std::max(0, W - d);
  int sum = 0;
  for (TableColumn* col : columns) {
    // A column reset to its default of 0 fits its title again, as when the columns were set.
    const int floor = col->width == 0 ? fitTitleWidth(col) + 2 * padding() : titleFloor(col);
    // The widest of title floor, minimum and requested width wins. The requested width itself
    // stays as it was.
    col->layoutWidth = static_cast<float>(std::max({floor, static_cast<int>(col->minWidth), static_cast<int>(col->width)}));
    sum += static_cast<int>(col->layoutWidth);
  }
  // Spare width goes to the first stretch column, or to the last column when none is marked. With
  // A 500 and a sum of 420 it grows by 80 in layoutWidth alone, so a later, narrower layout can
  // take that back.
  if (!columns.empty() && A > sum) {
    auto it = std::find_if(columns.begin(), columns.end(), [](const TableColumn* col) { return col->stretch; });
    TableColumn* s = it != columns.end() ? *it : columns.back();
    s->layoutWidth += static_cast<float>(A - sum);
  }
  float x = 0;
  totalWidth = 0;
  for (TableColumn* col : columns) {
    col->x = x;
    x += col->layoutWidth;
    totalWidth += static_cast<int>(col->layoutWidth);
  }
  frozenWidth = 0;
  // The count is limited to the existing columns, and a negative one means none are frozen.
  const size_t frozen = std::min(columns.size(), static_cast<size_t>(std::max(0, frozenColumnCount)));
  for (size_t i = 0; i < frozen; ++i) frozenWidth += static_cast<int>(columns[i]->layoutWidth);
  visibleScrollWidth = std::max(0, A - frozenWidth);
  const int scrollable = std::max(0, totalWidth - frozenWidth);
  int barHeight = 0;
  // The horizontal bar serves the columns after the frozen ones and starts at their edge. With A
  // 500, columns totalling 700 and 100 frozen, 400 visible is less than 600, so the bar appears.
  if (visibleScrollWidth < scrollable) {
    hBarRect = RECT{frozenWidth, H - (T - 4), W, H};
    barHeight = T - 4;
  } else {
    hBarRect = RECT{};
    hScroll = 0;
  }
  // Worked out after the horizontal bar, whose height is lost to the rows and can itself make the
  // vertical bar necessary.
  rowsAreaHeight = std::max(0, H - barHeight - R);
  if (rowsAreaHeight < R * rowCount && H - barHeight - R > 0) {
    vBarRect = RECT{W - (S - 4), R, W, R + rowsAreaHeight};
    // Shortened so that the two bars do not overlap in the corner.
    if (!emptyRect(hBarRect)) hBarRect.right = W - (S - 4);
  } else {
    vBarRect = RECT{};
  }
  contentHeight = H;
  // The limits may have shrunk with the new sizes, so old offsets are brought back into range.
  clampScroll();
}

void ZRTableScrollViewWnd::clampScroll() {
  const int R = rowHeight();
  // The inner max keeps the upper limit from falling below 0, which std::clamp requires. For the
  // rows, 12 of 20 pixels in an area of 180 allow offsets from 0 to 60.
  hScroll = std::clamp(hScroll, 0, std::max(0, totalWidth - frozenWidth - visibleScrollWidth));
  vScroll = std::clamp(vScroll, 0, std::max(0, rowCount * R - rowsAreaHeight));
}

ZRTableScrollViewWnd::RECT ZRTableScrollViewWnd::cellRect(int32_t row, int32_t column) const {
  if (column < 0 || column >= static_cast<int32_t>(columns.size()) || row <= 0) return RECT{};
  const int R = rowHeight();
  if (R <= 0) return RECT{};
  const RECT content = contentRect();
  const TableColumn* c = columns[static_cast<size_t>(column)];
  // The offset splits into whole rows and a remainder. With R 20 and vScroll 50, first is 2 and
  // partial 10, so row 4 runs from 31 to 50, below a header of 20.
  const int first = vScroll / R, partial = vScroll % R;
  RECT r;
  r.left = static_cast<int>(c->x) - (column < frozenColumnCount ? 0 : hScroll);
  r.top = R * (row - first) - partial + 1;
  // The cell is cut at the bars or the content edge on the right and at the bottom. On the left
  // and at the top it is not cut, so a scrolled cell can reach under the frozen columns or the
  // header.
  r.right = std::min(r.left + static_cast<int>(c->layoutWidth) - 1, emptyRect(vBarRect) ? content.right : vBarRect.left);
  r.bottom = std::min(r.top - 1 + R, emptyRect(hBarRect) ? content.bottom : hBarRect.top);
  return r;
}

// --- hit tests -----------------------------------------------------------------------------------

ZRTableScrollViewWnd::Hit ZRTableScrollViewWnd::hitTest(POINT p) const {
  Hit h;
  const int R = rowHeight();
  // Converts to content coordinates; frozen columns do not scroll. With frozenWidth 100 and
  // hScroll 50, x 120 becomes 170 while x 80 stays 80.
  const int xs = p.x >= frozenWidth ? p.x + hScroll : p.x;
  if (p.y > 4 && p.y <= R) h.row = 0;
  if (R > 0) {
    const int first = vScroll / R, partial = vScroll % R;
    // The two extra rows cover those cut off at the top and bottom of the area, so the loop
    // depends on the visible rows and not on the row count.
    const int last = std::min(rowCount, first + rowsAreaHeight / R + 2);
    int top = R - partial + 1;
    for (int i = first + 1; i <= last; ++i, top += R) {
      // Both ends are inclusive and the first match wins, so a pixel shared by two rows belongs to
      // the upper one.
      if (top <= p.y && p.y <= top + R) {
        h.row = i;
        break;
      }
    }
  }
  for (size_t i = 0; i < columns.size(); ++i) {
    const TableColumn* c = columns[i];
    if (c->x <= static_cast<float>(xs) && static_cast<float>(xs) < c->x + c->layoutWidth) {
      h.column = static_cast<int32_t>(i);
      break;
    }
  }
  return h;
}

int32_t ZRTableScrollViewWnd::resizeBoundaryAt(int32_t x) const {
  const int xs = x >= frozenWidth ? x + hScroll : x;
  // Result i is the left edge of column i, so dragging it resizes column i - 1; 0 is the table's
  // own left edge, which callers do not resize. With columns 0 to 100 and 100 to 250, x 95 gives 1
  // and x 245 gives 2.
  for (size_t i = 0; i < columns.size(); ++i)
    if (std::abs(xs - static_cast<int>(columns[i]->x)) <= kBoundarySlop) return static_cast<int32_t>(i);
  if (!columns.empty()) {
    const TableColumn* last = columns.back();
    if (std::abs(xs - static_cast<int>(last->x + last->layoutWidth)) <= kBoundarySlop)
      return static_cast<int32_t>(columns.size());
  }
  return -1;
}

int32_t ZRTableScrollViewWnd::dropPosition(POINT p) const {
  const int R = rowHeight();
  // The result is an insertion position from 1 to rowCount + 1: the row lands before the row of
  // that number, or after the last one.
  if (rowCount <= 0 || R <= 0) return 1;
  const int first = vScroll / R, partial = vScroll % R;
  const int h = hitTest(p).row;
  int result;
  if (h <= 0) {
    result = p.y > R - partial + 1 ? rowCount + 1 : first + 1;
  } else {
    const int top = R - partial + 1 + (h - first - 1) * R;
    // The middle of the row decides. With R 20 and no scrolling, row 2 starts at 41, so y 45 gives
    // 2 and y 55 gives 3.
    result = p.y > top + R / 2 ? h + 1 : h;
  }
  return std::clamp(result, 1, rowCount + 1);
}

ZRTableScrollViewWnd::RECT ZRTableScrollViewWnd::horizontalThumb() const {
  if (emptyRect(hBarRect)) return RECT{};
  // During a drag the thumb follows the pointer, not the offset, which would move it in rounded
  // steps.
  if (buttonDown && pressedPart == kPartHThumb) return dragThumbRect;
  const int M = pui::GetSystemMetrics(pui::SM_CXHSCROLL);
  // The track between the two arrows. A track no longer than m1 has no thumb.
  const int L = (hBarRect.right - hBarRect.left) - 2 * M;
  const int m1 = systemDpiPixels(4), m2 = systemDpiPixels(8);
  if (L <= m1) return RECT{};
  const int range = std::max(1, totalWidth - frozenWidth);
  // Thumb length is the visible share of the track, at least m2. With L 300, 400 visible and range
  // 600 it is 200, and an hScroll of 150 puts it 75 pixels after the arrow.
  const int t = visibleScrollWidth != 0 ? std::max(mulDiv(L, visibleScrollWidth, range), m2) : M;
  if (t > L) return RECT{};
  const int start = hBarRect.left + M + mulDiv(L, hScroll, range);
  return RECT{start, hBarRect.top, start + t, hBarRect.bottom};
}

ZRTableScrollViewWnd::RECT ZRTableScrollViewWnd::verticalThumb() const {
  if (emptyRect(vBarRect)) return RECT{};
  if (buttonDown && pressedPart == kPartVThumb) return dragThumbRect;
  const int M = pui::GetSystemMetrics(pui::SM_CYVSCROLL);
  const int L = (vBarRect.bottom - vBarRect.top) - 2 * M;
  const int m1 = systemDpiPixels(4), m2 = systemDpiPixels(8);
  if (L <= m1 || rowsAreaHeight == 0) return RECT{};
  // At least 1, because it is the divisor of both calculations below even when there are no rows.
  const int range = std::max(1, rowCount * rowHeight());
  const int t = std::max(mulDiv(L, rowsAreaHeight, range), m2);
  if (t > L) return RECT{};
  const int start = vBarRect.top + M + mulDiv(L, vScroll, range);
  return RECT{vBarRect.left, start, vBarRect.right, start + t};
}

int32_t ZRTableScrollViewWnd::scrollBarHitTest(POINT p) const {
  if (inRect(vBarRect, p)) {
    const int len = vBarRect.bottom - vBarRect.top;
    // Arrows shrink to half the bar when it is short, matching the arrow length that
    // scrollBarParts uses.
    const int a = std::min(pui::GetSystemMetrics(pui::SM_CYVSCROLL), len / 2);
    if (p.y < vBarRect.top + a) return kPartUp;
    if (p.y >= vBarRect.bottom - a) return kPartDown;
    // Uses the stored thumb rectangle instead of computing one. When it is empty or overlaps an
    // arrow, the whole vertical track counts as page up.
    RECT t = vThumbRect;
    if (emptyRect(t) || t.top < vBarRect.top + a || t.bottom > vBarRect.bottom - a) return kPartPageUp;
    if (p.y >= t.top && p.y < t.bottom) return kPartVThumb;
    return p.y < t.top ? kPartPageUp : kPartPageDown;
  }
  if (inRect(hBarRect, p)) {
    const int len = hBarRect.right - hBarRect.left;
    const int a = std::min(pui::GetSystemMetrics(pui::SM_CXHSCROLL), len / 2);
    if (p.x < hBarRect.left + a) return kPartLeft;
    if (p.x >= hBarRect.right - a) return kPartRight;
    RECT t = hThumbRect;
    if (emptyRect(t) || t.left < hBarRect.left + a || t.right > hBarRect.right - a) return kPartHTrack;
    if (p.x >= t.left && p.x < t.right) return kPartHThumb;
    return p.x < t.left ? kPartHPageLeft : kPartHPageRight;
  }
  return kPartNone;
}

// --- repaint -------------------------------------------------------------------------------------

void ZRTableScrollViewWnd::invalidate(bool erase) {
  if (embedded) {
    // The host is asked to repaint the table's rectangle alone, not its whole client area.
    if (host != nullptr && pui::IsWindow(host)) pui::InvalidateRect(host, &rectInHost, erase);
  } else if (hwnd() != nullptr) {
    pui::InvalidateRect(hwnd(), nullptr, erase);
  }
}

void ZRTableScrollViewWnd::requestRedraw() {
  if (!embedded) {
    invalidate(true);
    return;
  }
  if (host == nullptr || !pui::IsWindow(host)) return;
  const auto now = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
  // The difference is unsigned, so lastRenderTick has to be in milliseconds of the same steady
  // clock. After the gap the host is painted at once; within it the request is left to a later
  // frame.
  if (now - lastRenderTick > kEmbeddedRepaintGapMs) {
    pui::InvalidateRect(host, &rectInHost, false);
    pui::UpdateWindow(host);
    return;
  }
  // Soon after a render a pane's frame timer repaints it: the requests of a mouse sweep do not each
  // draw a frame.
  if (table_d2d::markPaneDirty(host)) return;
  pui::InvalidateRect(host, &rectInHost, false);
}

void ZRTableScrollViewWnd::redrawNow() {
  if (embedded) {
    // Paints before returning, unlike invalidate, so a dragged thumb and its rows keep up with the
    // pointer.
    if (host != nullptr && pui::IsWindow(host))
      pui::RedrawWindow(host, &rectInHost, pui::RDW_INVALIDATE | pui::RDW_UPDATENOW);
  } else if (hwnd() != nullptr) {
    pui::RedrawWindow(hwnd(), nullptr, pui::RDW_INVALIDATE | pui::RDW_UPDATENOW | pui::RDW_ERASE);
  }
}

void ZRTableScrollViewWnd::refresh() {
  // Typed text is dropped: the editor was placed on a cell rectangle that the new layout may move.
  endEdit(false);
  recalcLayout();
  invalidate(true);
}

void ZRTableScrollViewWnd::endEdit(bool commit) {
  if (!editing) return;
  // When the editor refuses to finish, editing stays true. Callers that go on to scroll or change
  // cell therefore test editing after this call.
  if (editor.hwnd() != nullptr && editor.isOpen() && !editor.finish(commit)) return;
  editing = false;
  editRow = editColumn = -1;
  invalidate(true);
}

// --- mouse ---------------------------------------------------------------------------------------

void ZRTableScrollViewWnd::handleMouseMove(POINT p) {
  const int R = rowHeight();
  // A non-negative key state means the button is already up, so its release never reached the
  // table. The whole press state is dropped, or the next moves would continue the drag.
  if (buttonDown && pui::GetKeyState(pui::VK_LBUTTON) >= 0) {
    buttonDown = false;
    thumbPressPoint = POINT{0, 0};
    pressedPart = 0;
    resizeBoundary = -1;
    dragRow = -1;
    dragStarted = false;
    dropPositionNow = -1;
  }
  if (buttonDown && !trackingMouse && ownerWindow() != nullptr) {
    pui::TRACKMOUSEEVENT tme{pui::TME_LEAVE | pui::TME_HOVER, ownerWindow(), 10};
    trackingMouse = pui::TrackMouseEvent(&tme);
  }
  // Kept from before the hit test so that the end of this function can repaint on a change instead
  // of on every move.
  const int oldRow = hitRow, oldColumn = hitColumn, oldBoundary = resizeBoundary;
  mousePoint = p;
  const Hit h = hitTest(p);
  hitRow = h.row;
  hitColumn = h.column;
  const bool thumbDrag = buttonDown && (pressedPart == kPartHThumb || pressedPart == kPartVThumb);
  const bool resizing = buttonDown && resizeBoundary >= 1;
  if (thumbDrag || inRect(hBarRect, p) || inRect(vBarRect, p)) {
    // A bar covers the cells below it, and a thumb drag may wander over them; neither may
    // highlight a cell.
    hitRow = hitColumn = -1;
  } else if (resizing) {
    // A resize stays a header action while the pointer is over the rows; handleLButtonUp needs row
    // 0 here to apply the new width.
    hitRow = 0;
  }
  if (hitRow == 0) {
    // While the button is held the edge chosen at the press stays, even when the pointer passes
    // other edges.
    if (!buttonDown) resizeBoundary = resizeBoundaryAt(p.x);
    pui::SetCursor(pui::LoadCursor(resizeBoundary >= 1 ? pui::IDC_SIZEWE : pui::IDC_ARROW));
  } else {
    pui::SetCursor(pui::LoadCursor(pui::IDC_ARROW));
  }
  if (hitRow == -1) {
    const int part = scrollBarHitTest(p);
    if (part != hoverPart) {
      hoverPart = part;
      requestRedraw();
    }
    if (thumbDrag) {
      const bool horizontal = pressedPart == kPartHThumb;
      const RECT bar = horizontal ? hBarRect : vBarRect;
      const int M = pui::GetSystemMetrics(horizontal ? pui::SM_CXHSCROLL : pui::SM_CYVSCROLL);
      // Worked out from the thumb and point at the press, not from the previous step, so rounding
      // does not add up over a long drag.
      const RECT t = draggedThumb(pressThumbRect, thumbPressPoint, p, bar, M, !horizontal, kThumbDragSlop - 1);
      if (std::memcmp(&t, &dragThumbRect, sizeof t) != 0) {
        dragThumbRect = t;
        const int maxScroll =
            horizontal ? totalWidth - visibleScrollWidth - frozenWidth : rowCount * R - rowsAreaHeight;
        // With 100 free pixels on the track and a maxScroll of 200, a thumb 25 pixels from its
        // start stands for offset 50.
        const int offset = draggedThumbOffset(t, bar, M, !horizontal, maxScroll);
        // Neighbouring thumb places can round to the same offset, in which case the rows need no
        // redraw.
        if (offset != lastThumbPosition) {
          lastThumbPosition = offset;
          (horizontal ? hScroll : vScroll) = offset;
          redrawNow();
        }
      }
    }
  }
  if (hitRow != oldRow || hitColumn != oldColumn || resizeBoundary != oldBoundary || resizing) requestRedraw();
  if (rowDragEnabled && buttonDown && dragRow > 0) {
    if (!dragStarted) {
      // Vertical travel below the threshold is still a click, so a slightly unsteady press does
      // not move a row.
      if (std::abs(p.y - pressPoint.y) < kDragThreshold) return;
      dragStarted = true;
    }
    const int pos = dropPosition(p);
    if (pos != dropPositionNow) {
      dropPositionNow = pos;
      requestRedraw();
    }
  }
}

void ZRTableScrollViewWnd::handleLButtonDown(POINT p) {
  const int R = rowHeight();
  pressPoint = p;
  buttonDown = true;
  const Hit h = hitTest(p);
  hitRow = h.row;
  hitColumn = h.column;
  // Chosen once at the press; the moves and the release then work on this edge.
  resizeBoundary = hitRow == 0 ? resizeBoundaryAt(p.x) : -1;
  if (inRect(hBarRect, p) || inRect(vBarRect, p)) hitRow = hitColumn = -1;

  if (hitRow == 0) {
    // A press near any column edge, the table's left one included, does not sort.
    if (resizeBoundary == -1 && hitColumn >= 0) {
      TableColumn* col = columns[static_cast<size_t>(hitColumn)];
      if (col->sortable) {
        // Clearing the other columns leaves one sort column at most. Repeated clicks take it from
        // 0 to 1, then -1, then back to 0.
        for (TableColumn* other : columns)
          if (other != col) other->sortState = 0;
        if (col->sortState == 0)
          col->sortState = 1;
        else if (col->sortState == 1)
          col->sortState = -1;
        else if (col->sortState == -1)
          col->sortState = 0;
        if (callback != nullptr) callback->onSortChanged(this, hitColumn, col->sortState);
      }
    }
  } else if (hitRow == -1) {
    // What was typed is kept as a focus loss keeps it; a refused text stays open and nothing scrolls.
    endEdit(true);
    if (editing) {
      invalidate(true);
      return;
    }
    const int part = scrollBarHitTest(p);
    if (part == kPartNone) {
      selectedRow = -1;
      if (callback != nullptr) callback->onEmptyClick(this);
    } else {
      // With the capture, moves and the release still arrive when the pointer leaves the window;
      // handleLButtonUp gives it back.
      if (ownerWindow() != nullptr) pui::SetCapture(ownerWindow());
      pressedPart = part;
      if (part == kPartHThumb || part == kPartVThumb) {
        thumbPressPoint = p;
        // The starting point for the drag in handleMouseMove: the pressed thumb stays fixed while
        // the dragged one moves.
        pressThumbRect = dragThumbRect = part == kPartHThumb ? hThumbRect : vThumbRect;
        lastThumbPosition = part == kPartHThumb ? hScroll : vScroll;
      } else {
        const int step = pui::GetSystemMetrics(pui::SM_CXHSCROLL);
        switch (part) {
          case kPartLeft: hScroll -= step; break;
          case kPartRight: hScroll += step; break;
          case kPartUp: vScroll -= R; break;
          case kPartDown: vScroll += R; break;
          case kPartPageUp: vScroll -= rowsAreaHeight; break;
          case kPartPageDown: vScroll += rowsAreaHeight; break;
          default: break;
        }
        // The steps above ignore the limits, so the offset is brought into range before it is
        // drawn.
        clampScroll();
      }
      redrawNow();
    }
  } else if (hitColumn >= 0) {
    const int row = hitRow, column = hitColumn;
    selectedRow = row;
    // A custom row takes no part in selection, editing or row dragging: the callback handles the
    // click and the selection is cleared afterwards.
    if (callback != nullptr && callback->isCustomRow(this, row)) {
      callback->onCustomRowClick(this, row);
      selectedRow = -1;
      invalidate(false);
      return;
    }
    const bool wasEditingOther = editing && !(editRow == row && editColumn == column);
    if (wasEditingOther) {
      // A press on another cell ends the open edit as a focus loss does; a refused text keeps it open.
      endEdit(true);
      if (editing) {
        invalidate(true);
        return;
      }
    }
    // Comes before the cell text is fetched, so a change the callback makes to the cell can show
    // in the editor.
    if (callback != nullptr) callback->onCellClick(this, row, column);
    const TableColumn* col = columns[static_cast<size_t>(column)];
    if (col->editable && col->editKind != 0 && !(editing && editRow == row && editColumn == column)) {
      char buffer[512] = {};
      if (callback != nullptr) callback->getCellText(this, row, column, buffer, sizeof(buffer));
      // Guarantees an end to the string even when the callback fills the whole buffer.
      buffer[sizeof(buffer) - 1] = 0;
      RECT r = cellRect(row, column);
      // cellRect is in table coordinates, while the editor of an embedded table is placed in the
      // host's.
      if (embedded) pui::OffsetRect(r, rectInHost.left, rectInHost.top);
      editing = true;
      editRow = row;
      editColumn = column;
      if (editor.hwnd() != nullptr) editor.show(row, column, col->editKind, r, buffer);
    }
    // In a sorted table the sort decides the order, so row dragging is offered only when no column
    // is sorted and no edit is open.
    bool sorted = false;
    for (const TableColumn* c : columns) sorted = sorted || c->sortState != 0;
    if (rowDragEnabled && !editing && !sorted) {
      dragRow = row;
      dragStarted = false;
      dropPositionNow = -1;
    }
  }
  invalidate(true);
}

void ZRTableScrollViewWnd::handleLButtonUp(POINT p) {
  buttonDown = false;
  if (dragStarted) {
    // Both ends of the move are read before the drag state is reset below.
    const int from = dragRow, to = dropPosition(p);
    dragStarted = false;
    dragRow = dropPositionNow = -1;
    // The target is an insertion position, so the row's own number and the next one both leave it
    // in place: row 3 dropped at 3 or 4 does not move.
    if (from > 0 && to > 0 && to != from && to != from + 1 && callback != nullptr) callback->onRowMoved(this, from, to);
  } else {
    dragRow = -1;
    if (hitRow == 0 && resizeBoundary >= 1) {
      // The edge lies at the end of the column before it, so edge 1 resizes column 0.
      const size_t c = static_cast<size_t>(resizeBoundary - 1);
      if (c < columns.size()) {
        TableColumn* col = columns[c];
        const int floor = std::max(1, titleFloor(col));
        // Starts from the drawn width, which may include spare space, and rounds by adding 0.5
        // before cutting. A width of 100 dragged from x 205 to 230 becomes 125; dragging far left
        // stops at the title floor.
        col->width = static_cast<float>(static_cast<int>(
            std::max(static_cast<float>(floor), col->layoutWidth + static_cast<float>(p.x - pressPoint.x)) + 0.5f));
        widthsCustomised = true;
        recalcLayout();
        saveColumnWidths();
      }
    } else if (hitRow == -1) {
      // Released only when this window still holds it, as another window may have taken the
      // capture during the drag.
      if (ownerWindow() != nullptr && pui::GetCapture() == ownerWindow()) pui::ReleaseCapture();
      thumbPressPoint = POINT{0, 0};
      const int part = scrollBarHitTest(p);
      if (pressedPart != 0 || part != hoverPart) {
        hoverPart = part;
        pressedPart = 0;
        redrawNow();
      }
    }
    if (resizeBoundary >= 0) {
      resizeBoundary = -1;
      pui::SetCursor(pui::LoadCursor(pui::IDC_ARROW));
    }
  }
  invalidate(true);
}

void ZRTableScrollViewWnd::handleLButtonDblClk() {
  // Windows sends the double-click in place of the second press, so the cell is the one stored by
  // the last move or press.
  if (hitRow > 0 && callback != nullptr) callback->onCellDoubleClick(this, hitRow, hitColumn);
  invalidate(true);
}

void ZRTableScrollViewWnd::handleRButtonUp() {
  selectedRow = hitRow;
  if (hitRow != 0) {
    // Also reached with row -1, when the pointer is over no row, so the callback has to accept
    // that.
    if (callback != nullptr) callback->onCellRightClick(this, hitRow, hitColumn);
  } else {
    POINT at{0, 0};
    pui::GetCursorPos(&at);
    // "自动适配列宽", "恢复默认"
    std::vector<CPopupMenuWndItem> items{
        CPopupMenuWndItem(kHeaderMenuFit, "\xD7\xD4\xB6\xAF\xCA\xCA\xC5\xE4\xC1\xD0\xBF\xED", false),
        CPopupMenuWndItem(kHeaderMenuDefaults, "\xBB\xD6\xB8\xB4\xC4\xAC\xC8\xCF", false)};
    const pui::HWND window = ownerWindow();
    // The owner window is captured by value and tested when a command arrives, before the table
    // itself is used.
    CPopupMenuWnd::show(at, items, [this, window](int id, char*) {
      if (window == nullptr || !pui::IsWindow(window)) return;
      onHeaderMenuCommand(id);
    });
  }
  invalidate(true);
}

void ZRTableScrollViewWnd::onHeaderMenuCommand(int32_t id) {
  if (id == kHeaderMenuFit) {
    for (size_t i = 0; i < columns.size(); ++i) {
      TableColumn* col = columns[i];
      const int preferred = callback != nullptr ? callback->preferredColumnWidth(this, static_cast<int32_t>(i)) : 0;
      // The title sets the lower limit, also when no callback gives a width. A preferred width of
      // 80, a title of 50 and padding 5 give 90.
      col->width = static_cast<float>(std::max(preferred, measureText(col->title)) + 2 * padding());
    }
    widthsCustomised = true;
    saveColumnWidths();
    recalcLayout();
  } else if (id == kHeaderMenuDefaults) {
    // A default of 0 is allowed here: recalcLayout then fits the column to its title.
    for (TableColumn* col : columns) col->width = col->defaultWidth;
    // From here on holdTextByDefault may widen the columns again.
    widthsCustomised = false;
    recalcLayout();
    saveColumnWidths();
  } else {
    return;
  }
  invalidate(true);
}

void ZRTableScrollViewWnd::handleMouseLeave() {
  if (!trackingMouse) return;
  // Windows ends the tracking once it has sent the leave message, so the flag is cleared to let a
  // later move ask for it again.
  trackingMouse = false;
  hoverPart = 0;
  redrawNow();
}

bool ZRTableScrollViewWnd::wheelCell(int16_t delta) {
  // An editable cell gets the wheel first; the table scrolls only when the callback does not take
  // it. The result tells the caller whether a cell did.
  if (hitRow > 0 && hitColumn >= 0 && hitColumn < static_cast<int32_t>(columns.size()) &&
      columns[static_cast<size_t>(hitColumn)]->editable && callback != nullptr &&
      callback->onCellWheel(this, hitRow, hitColumn, delta)) {
    invalidate(true);
    return true;
  }
  endEdit(true);  // kept as a focus loss keeps it; a refused text stays open and nothing scrolls
  if (editing) return false;
  // One row per message whatever the size of delta; a positive delta moves towards the first row.
  vScroll += delta <= 0 ? rowHeight() : -rowHeight();
  clampScroll();
  invalidate(true);
  return false;
}

// --- window --------------------------------------------------------------------------------------

pui::LRESULT ZRTableScrollViewWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_CREATE:
      editor.create(this, nullptr);
      return 0;
    case pui::WM_MOUSEMOVE:
      handleMouseMove(POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
      return 0;
    case pui::WM_MOUSEWHEEL:
      // The wheel distance is the signed upper half of the word, so the cast matters: 0xFF88
      // becomes -120.
      return wheelCell(static_cast<int16_t>((w >> 16) & 0xFFFF)) ? 1 : 0;
    case pui::WM_LBUTTONDOWN:
      handleLButtonDown(POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
      return 0;
    case pui::WM_LBUTTONUP:
      handleLButtonUp(POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
      return 0;
    case pui::WM_LBUTTONDBLCLK:
      handleLButtonDblClk();
      return 0;
    case pui::WM_ERASEBKGND:
      // Reports the background as erased, so that Windows does not clear it before the paint and
      // cause flicker.
      return 1;
    case pui::WM_SIZE:
      // A new size changes the bars and the spare width, so the layout is redone; an open edit is
      // dropped on the way.
      refresh();
      return 0;
    case pui::WM_MOUSELEAVE:
      handleMouseLeave();
      return 0;
    case pui::WM_PAINT: {
      pui::PaintScope scope(hwnd());
      RECT client{};
      pui::GetClientRect(hwnd(), &client);
      paintGdi(&scope.dc(), client);
      return 0;
    }
    case pui::WM_RBUTTONUP:
      handleRButtonUp();
      // Goes on to the default handling, which on Windows turns the release into WM_CONTEXTMENU.
      break;
    default:
      break;
  }
  return defWindowProc(m, w, l);
}

}  // namespace ui::controls

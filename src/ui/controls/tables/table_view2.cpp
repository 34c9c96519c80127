/*
 * Runs a scrolling table inside a window that belongs to a host, drawing through GDI in the host's
 * client area less its insets. recalcLayout turns column widths, row count and view size into
 * column positions, scroll limits and bar rectangles; the painting, the hit tests and the mouse
 * handlers read these. onMouseMove records the row, column and column edge under the pointer, and
 * the button handlers act on that record, so a move has to reach the table before a press. paint
 * draws into a back buffer, copies the visible part to the target and keeps the thumb rectangles
 * it drew, which the next scroll-bar hit test needs.
 */
#include "ui/controls/tables/table_view2.h"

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
#include "ui/controls/tables/title_extent.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

namespace {
constexpr gfx::COLORREF kBlack = 0x000000, kWhite = 0xFFFFFF, kGrey = 0x808080, kLine = 0xD3D3D3,
                        kHighlight = 0x502822, kOddRow = 0x29201D;
constexpr int kFitExtra = 14;  // added to a preferred width, unscaled

// Rounds to the nearest pixel with halves away from zero: 10 px at scale 1.25 is 12.5 and gives
// 13.
int scaled(float s, int px) { return static_cast<int>(std::lround(static_cast<double>(s) * px)); }
bool emptyRect(const gfx::RECT& r) { return rectEmpty(r); }
bool inRect(const gfx::RECT& r, gfx::POINT p) { return rectHolds(r, p); }
int mulDiv(int a, int b, int c) { return mulDivRounded(a, b, c); }
int dpiPixels(int px) { return systemDpiPixels(px); }
void line(gfx::DC& dc, int x0, int y0, int x1, int y1) {
  dc.MoveToEx(x0, y0, nullptr);
  dc.LineTo(x1, y1);
}
// Measures on a screen DC, so widths can be worked out outside a paint. A missing font and a null
// or empty text all count as 0 wide.
int normalTextExtent(const char* text) {
  const gfx::HFONT* font = ce::getUIScaleFontSet()->slot(ce::Normal);
  if (font == nullptr || text == nullptr || *text == 0) return 0;
  return ce::getCachedTextExtent(&gfx::ScreenMeasuringDC(), text, *font).cx;
}
}  // namespace

CTableScrollView2::CTableScrollView2() = default;

// The table owns its column objects from initColumns on, so a host must not delete them or use
// them after the table is gone.
CTableScrollView2::~CTableScrollView2() {
  for (TableColumn* c : columns) delete c;
  if (bufferDc_) {
    bufferDc_->SelectObject(gfx::GetStockObject(gfx::NULL_BRUSH));
    gfx::DeleteObject(bufferBitmap_);
  }
}

// The scope makes the host's UI scale the one the measurement uses, whichever window's code is
// calling.
int32_t CTableScrollView2::rowHeight() const {
  const UiScaleScope own(host);
  return computeScaledExtent(rowHeightSpec);
}

// The result is in host client coordinates, while the bar rectangles start from 0,0 at its
// top-left corner; code moving between the two has to add or subtract the insets. With no host, or
// insets larger than the client area, the extent can be negative, so callers clamp or test it.
CTableScrollView2::RECT CTableScrollView2::viewRect() const {
  RECT c{};
  if (host != nullptr) pui::GetClientRect(host, &c);
  return RECT{c.left + insets.left, c.top + insets.top, c.right - insets.right, c.bottom - insets.bottom};
}

// Takes over the new columns, whose widths are expected at scale 1, and brings them to the host's
// scale before any saved widths are read. The row count drops to 0, so the host has to set it
// again afterwards.
void CTableScrollView2::initColumns(ui::docking::ColumnLayoutBinding b, std::vector<TableColumn*> newColumns) {
  const UiScaleScope own(host);
  // A column present in both the old and the new list is kept alive; deleting the whole old list
  // would leave dangling pointers in the new one.
  for (TableColumn* c : columns)
    if (std::find(newColumns.begin(), newColumns.end(), c) == newColumns.end()) delete c;
  columns = std::move(newColumns);
  rowCount = 0;
  storedScale = currentUiScale();
  if (storedScale != 1.0f)
    for (TableColumn* c : columns) {
      c->width *= storedScale;
      c->defaultWidth *= storedScale;
      c->minWidth *= storedScale;
    }
  binding = std::move(b);
  // Saved widths that can be read switch the automatic fit off. With no load function, or when
  // reading fails, the fit stays on and recalcLayout may replace the widths set here.
  if (binding.load)
    autoFitColumns = !readColumnWidthsJson(binding.load(), columns, storedScale, binding.schema);
  else
    autoFitColumns = true;
  // A width still 0 after loading means none was given: the column gets its padded title extent
  // plus 20 scaled pixels, which is 30 at scale 1.5.
  for (TableColumn* c : columns)
    if (c->width == 0) c->width = static_cast<float>(scaled(storedScale, 20) + paddedTitleExtent(c->title, normalTextExtent));
  recalcLayout();
}

// Places the columns side by side and sums their widths. Positions add up as floats while the
// total drops each fraction: two columns of 100.6 end at 201.2 but count as 200. A fitted pass
// calls the callback without a test, so the caller must have checked it.
void CTableScrollView2::layoutColumns(bool fitted) {
  float x = 0;
  totalWidth = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    TableColumn* c = columns[i];
    // The fit overwrites the column's own width, not just the laid-out one, so later stretching,
    // resizing and saving start from the fitted value.
    if (fitted) c->width = static_cast<float>(callback->preferredColumnWidth(this, static_cast<int32_t>(i)) + kFitExtra);
    c->x = x;
    c->layoutWidth = c->width;
    x += c->width;
    totalWidth += static_cast<int>(c->width);
  }
}

// The widths are the host's pixels: measured at the host's scale whoever asks, kept widths taken to
// it first (see the table view).
void CTableScrollView2::recalcLayout() {
  const UiScaleScope own(host);
  // applyScaleChange calls back into this method once the widths are converted, and that nested
  // call does the complete layout; going on here would repeat it with the values just computed.
  if (storedScale > 0 && currentUiScale() != storedScale) {
    applyScaleChange();  // lays the columns out at the new scale
    return;
  }
  const RECT v = viewRect();
  const int W = std::max(0, v.right - v.left), H = std::max(0, v.bottom - v.top);
  const int R = rowHeight();
  layoutColumns(false);
  // The fit runs once and is then latched, so later layouts do not ask the host for preferred
  // widths again. Until a callback is set it stays pending.
  if (autoFitColumns && callback != nullptr && !autoFitDone) {
    layoutColumns(true);
    autoFitDone = true;
  }
  const int S = pui::GetSystemMetrics(pui::SM_CXVSCROLL), T = pui::GetSystemMetrics(pui::SM_CYHSCROLL);
  bool vBar = false;
  // Each bar takes room from the other, so the first pass assumes no vertical bar and the second
  // repeats the sums with one if the rows overflow. Example: view 500, columns 495, bar 17. The
  // first pass needs no horizontal bar, but with a vertical one only 483 remain and both appear.
  for (int pass = 0; pass < 2; ++pass) {
    const int available = W - (vBar ? S : 0);
    if (available < totalWidth) {
      hBarRect = RECT{0, H - T, W, H};
      // Pulls the scroll position back when the view has grown or the columns have shrunk;
      // otherwise the view would stay past the end of the content.
      hScroll = std::max(0, std::min(hScroll, totalWidth - available));
    } else {
      hBarRect = RECT{};
      hScroll = 0;
    }
    visibleScrollWidth = available;
    const int availableHeight = H - (emptyRect(hBarRect) ? 0 : T);
    // One row height goes to the header: 210 pixels at a row height of 20 hold 10 rows, so 9 data
    // rows. A view lower than one row gives -1, which the test below treats as needing no bar.
    visibleRows = R > 0 ? availableHeight / R - 1 : 0;
    const bool needed = visibleRows > 0 && visibleRows < rowCount;
    if (needed == vBar) break;
    vBar = needed;
  }
  // The vertical bar starts below the header and stops above the horizontal bar, so the two do not
  // overlap in the corner.
  vBarRect = vBar ? RECT{W - S, R, W, emptyRect(hBarRect) ? H : hBarRect.top} : RECT{};
  // Keeps the first row in range after rows were removed or the view grew. std::clamp requires
  // maxFirstRow() not to be below 0.
  firstRow = std::clamp(firstRow, 0, maxFirstRow());
  contentWidth = totalWidth;
  // Columns narrower than the view are stretched to fill it. Only the laid-out position and width
  // change; the column's own width stays, so the next layout starts again from unstretched values.
  if (totalWidth > 0 && totalWidth < visibleScrollWidth && !columns.empty()) {
    float x = 0;
    int sum = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
      TableColumn* c = columns[i];
      c->x = x;
      // Rounding up leaves no gaps, and the last column takes what remains so that the sum is
      // exact. Three columns of 100 in a view of 500 become 167, 167 and 166.
      const int w = i + 1 == columns.size()
                        ? visibleScrollWidth - sum
                        : static_cast<int>(std::ceil(static_cast<double>(visibleScrollWidth) / totalWidth * c->width));
      c->layoutWidth = static_cast<float>(w);
      x += static_cast<float>(w);
      sum += w;
    }
    contentWidth = visibleScrollWidth;
  }
}

void CTableScrollView2::applyScaleChange() {
  const UiScaleScope own(host);
  const float now = currentUiScale();
  if (!(storedScale > 0) || now == storedScale) return;
  const float k = now / storedScale;
  for (TableColumn* c : columns) {
    c->width *= k;
    c->defaultWidth *= k;
    c->minWidth *= k;
    c->layoutWidth *= k;
    c->x *= k;
  }
  // Must be stored before the layout call: recalcLayout compares it with the current scale and
  // would otherwise come back here without end.
  storedScale = now;
  recalcLayout();
}

// Passes the scale the widths are held at along with them. Nothing is stored when the binding has
// no save function or the result is not a JSON object.
void CTableScrollView2::saveColumnLayout() {
  const Json::Value doc = writeColumnWidthsJson(columns, storedScale, binding.schema);
  if (binding.save && doc.isObject()) binding.save(doc);
}

// --- thumbs and hit tests ------------------------------------------------------------------------

CTableScrollView2::RECT CTableScrollView2::verticalThumb() const {
  if (emptyRect(vBarRect)) return RECT{};
  // During a drag the thumb is where the pointer put it, not where the first row would place it,
  // so it glides instead of jumping from row to row.
  if (pressed && pressedPart == kBarThumb && activeScrollBar == 1) return dragThumbRect;
  const int len = vBarRect.bottom - vBarRect.top;
  // In a very short bar the arrows shrink to half its length each, so they never overlap; the
  // track is then 0 and there is no thumb.
  const int a = std::min(pui::GetSystemMetrics(pui::SM_CYVSCROLL), len / 2);
  const int track = len - 2 * a;
  if (track <= dpiPixels(4)) return RECT{};
  // The thumb's share of the track is the visible share of the rows, with a minimum that keeps it
  // easy to grab. A track of 366 with 10 of 100 rows visible gives 37.
  const int length = std::max(mulDiv(track, visibleRows, rowCount < 2 ? 1 : rowCount), dpiPixels(8));
  if (length > track) return RECT{};
  const int range = rowCount - visibleRows;
  // The first row is mapped onto the track left free by the thumb. With a track of 366, a thumb of
  // 37 and a range of 90, first row 90 gives offset 329, so the thumb ends exactly at the track's
  // end. The lower limit of 1 avoids dividing by zero.
  const int top = vBarRect.top + a + mulDiv(track - length, firstRow, range < 2 ? 1 : range);
  return RECT{vBarRect.left, top, vBarRect.right, top + length};
}

CTableScrollView2::RECT CTableScrollView2::horizontalThumb() const {
  if (emptyRect(hBarRect)) return RECT{};
  if (pressed && pressedPart == kBarThumb && activeScrollBar == 0) return dragThumbRect;
  const int len = hBarRect.right - hBarRect.left;
  const int a = std::min(pui::GetSystemMetrics(pui::SM_CXHSCROLL), len / 2);
  const int track = len - 2 * a;
  if (track <= dpiPixels(4) || contentWidth <= 0) return RECT{};
  const int length = visibleScrollWidth != 0 ? std::max(mulDiv(track, visibleScrollWidth, contentWidth), dpiPixels(8))
                                             : pui::GetSystemMetrics(pui::SM_CXHSCROLL);
  if (length > track) return RECT{};
  // Unlike the vertical thumb, the offset is a share of the whole track: for a track of 400, a
  // view of 500 and content of 1000, the thumb is 200 long and scroll 500 puts it at 200, flush
  // with the end.
  const int left = hBarRect.left + a + mulDiv(track, hScroll, contentWidth);
  if (left + length > hBarRect.right - a) return RECT{};
  return RECT{left, hBarRect.top, left + length, hBarRect.bottom};
}

// Takes host coordinates and removes the insets to match the bar rectangles. It also changes
// state: a hit sets activeScrollBar, which tells the thumbs, the bar look and the mouse handlers
// which bar a part code refers to. A miss leaves it as it was.
int32_t CTableScrollView2::scrollBarHitTest(POINT point) {
  const POINT p{point.x - insets.left, point.y - insets.top};
  bool vertical;
  if (inRect(vBarRect, p)) {
    activeScrollBar = 1;
    vertical = true;
  } else if (inRect(hBarRect, p)) {
    activeScrollBar = 0;
    vertical = false;
  } else {
    return kBarNone;
  }
  const RECT bar = vertical ? vBarRect : hBarRect;
  const int len = vertical ? bar.bottom - bar.top : bar.right - bar.left;
  const int a = std::min(pui::GetSystemMetrics(vertical ? pui::SM_CYVSCROLL : pui::SM_CXHSCROLL), len / 2);
  const int along = vertical ? p.y - bar.top : p.x - bar.left;
  // In a bar of 400 with arrows of 17, positions 0 to 16 are the first arrow and 383 to 399 the
  // second.
  if (along < a) return kBarFirst;
  if (along >= len - a) return kBarSecond;
  // Uses the rectangle kept by the last paint. Before a paint has drawn a thumb the whole track
  // reports kBarTrack, and pressing that scrolls nothing.
  const RECT t = vertical ? vThumbRect : hThumbRect;
  const int ts = vertical ? t.top - bar.top : t.left - bar.left, te = vertical ? t.bottom - bar.top : t.right - bar.left;
  if (emptyRect(t) || ts < a || te > len - a) return kBarTrack;
  if (along >= ts && along < te) return kBarThumb;
  return along < ts ? kBarBefore : kBarAfter;
}

// --- repaint ----------------------------------------------------------------------------------------

void CTableScrollView2::invalidateHost() {
  if (host != nullptr && pui::IsWindow(host)) pui::InvalidateRect(host, nullptr, false);
}

// Repaints before returning, for scroll-bar feedback that should not wait in the message queue.
void CTableScrollView2::redrawHost() {
  if (host != nullptr && pui::IsWindow(host))
    pui::RedrawWindow(host, nullptr, pui::RDW_INVALIDATE | pui::RDW_UPDATENOW);
}

// --- mouse ------------------------------------------------------------------------------------------

void CTableScrollView2::onMouseMove(POINT point) {
  const int R = rowHeight();
  if (pressed && !trackingMouse && host != nullptr) {
    pui::TRACKMOUSEEVENT tme{pui::TME_LEAVE | pui::TME_HOVER, host, 10};
    trackingMouse = pui::TrackMouseEvent(&tme);
  }
  mousePoint = point;
  const int contentX = point.x + hScroll;
  const int y = point.y - insets.top;
  hitRow = -1;
  // With a row height of 24 and no top inset the header answers for y 5 to 24, row 1 for 30 to 54
  // and the gap between for nothing. The row bands share their edge pixel; the loop stops at the
  // first match, so 54 belongs to row 1.
  if (y >= 5 && y <= R) hitRow = 0;
  const int shown = std::min(rowCount, firstRow + visibleRows) - firstRow;
  for (int k = 0; k < shown; ++k) {
    const int top = R + insets.top + 6 + k * R;
    if (top <= point.y && point.y <= top + R) {
      // Hit rows count from 1 over all data, not over the visible ones: first row 40 and k 2 give
      // row 43.
      hitRow = firstRow + k + 1;
      break;
    }
  }
  // The row bands were tested by height alone and run on under the vertical bar; without this a
  // press on the bar would select a row.
  if (inRect(vBarRect, POINT{point.x - insets.left, y})) hitRow = -1;
  hitColumn = -1;
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i]->x <= static_cast<float>(contentX) &&
        static_cast<float>(contentX) < columns[i]->x + columns[i]->layoutWidth) {
      hitColumn = static_cast<int32_t>(i);
      break;
    }
  // Boundary k is the left edge of column k, and the column count stands for the right edge of the
  // last one, so dragging boundary k resizes column k - 1. Widths of 100 and 80 give boundaries at
  // 0, 100 and 180. The search stops while the button is down, so a drag keeps the edge it started
  // on.
  if (hitRow == 0 && !pressed) {
    resizeBoundary = -1;
    for (size_t k = 0; k < columns.size() && resizeBoundary < 0; ++k)
      if (std::abs(contentX - static_cast<int>(columns[k]->x)) <= 10) resizeBoundary = static_cast<int32_t>(k);
    if (resizeBoundary < 0 && !columns.empty() &&
        std::abs(contentX - static_cast<int>(columns.back()->x + columns.back()->layoutWidth)) <= 10)
      resizeBoundary = static_cast<int32_t>(columns.size());
  }
  pui::SetCursor(pui::LoadCursor(hitRow == 0 && resizeBoundary >= 1 ? pui::IDC_SIZEWE : pui::IDC_ARROW));
  if (hitRow == -1) {
    const int part = scrollBarHitTest(point);
    if (part != hoverPart && !(pressed && pressedPart == kBarThumb)) {
      hoverPart = part;
      redrawHost();
    }
    if (pressed && pressedPart == kBarThumb) {
      const bool vertical = activeScrollBar == 1;
      const RECT bar = vertical ? vBarRect : hBarRect;
      const int len = vertical ? bar.bottom - bar.top : bar.right - bar.left;
      const int a = std::min(pui::GetSystemMetrics(vertical ? pui::SM_CYVSCROLL : pui::SM_CXHSCROLL), len / 2);
      // The thumb is derived from its rectangle and the pointer at the press, not from the
      // previous move, so rounding does not add up over a long drag.
      const RECT t = draggedThumb(pressThumbRect, thumbPressPoint, point, bar, a, vertical, 150);
      if (std::memcmp(&t, &dragThumbRect, sizeof t) != 0) {
        dragThumbRect = t;
        const int thumbLen = vertical ? t.bottom - t.top : t.right - t.left;
        // The vertical range counts rows and the horizontal one pixels. A thumb as long as its
        // track has nowhere to go, so its range is 0.
        const int range = vertical ? (len - 2 * a > thumbLen ? maxFirstRow() : 0) : totalWidth - visibleScrollWidth;
        const int value = draggedThumbOffset(t, bar, a, vertical, range);
        // Several thumb positions can stand for the same row; the thumb is then redrawn while the
        // content stays put.
        if (value != lastThumbPosition) {
          lastThumbPosition = value;
          (vertical ? firstRow : hScroll) = value;
        }
        redrawHost();
      }
    }
  }
  invalidateHost();
}

// Relies on hitRow, hitColumn and resizeBoundary from the last move. The press point is kept for
// working out a column's new width on release.
void CTableScrollView2::onLButtonDown(POINT point) {
  pressed = true;
  pressPoint = point;
  if (hitRow == -1) {
    const int part = scrollBarHitTest(point);
    if (part == kBarNone) return;
    // With the capture the host goes on receiving moves and the release when the pointer leaves
    // its window.
    if (host != nullptr) pui::SetCapture(host);
    if (part == kBarThumb) {
      thumbPressPoint = point;
      pressedPart = kBarThumb;
      pressThumbRect = dragThumbRect = activeScrollBar == 1 ? vThumbRect : hThumbRect;
      lastThumbPosition = activeScrollBar == 1 ? firstRow : hScroll;
    } else {
      pressedPart = part;
      if (activeScrollBar == 1) {
        // The arrows move one row and the areas beside the thumb a page of visible rows. With 9
        // rows visible, paging up from first row 4 gives -5, which is clamped to 0.
        const int delta = part == kBarFirst ? -1 : part == kBarSecond ? 1 : part == kBarBefore ? -visibleRows
                                                                          : part == kBarAfter ? visibleRows : 0;
        firstRow = std::clamp(firstRow + delta, 0, maxFirstRow());
      } else {
        const int step = pui::GetSystemMetrics(pui::SM_CXHSCROLL);
        if (part == kBarFirst) hScroll = std::max(0, hScroll - step);
        if (part == kBarSecond) hScroll = std::min(std::max(0, contentWidth - visibleScrollWidth), hScroll + step);
      }
    }
    redrawHost();
  } else if (hitRow >= 1) {
    if (hitColumn == -1) return;
    selectedRow = hitRow;
    if (callback != nullptr) callback->onCellClick(this, hitRow, hitColumn);
  } else if (hitRow == 0 && resizeBoundary == -1 && hitColumn >= 0) {
    TableColumn* col = columns[static_cast<size_t>(hitColumn)];
    if (!col->sortable) return;
    for (TableColumn* other : columns)
      if (other != col) other->sortState = 0;
    // Repeated clicks go through 0, 1, -1 and back to 0. The other columns were cleared first, so
    // no more than one shows a sort state.
    col->sortState = col->sortState == 0 ? 1 : col->sortState == 1 ? -1 : 0;
    if (callback != nullptr) callback->onSortChanged(this, hitColumn, col->sortState);
  }
}

void CTableScrollView2::onLButtonUp(POINT point) {
  pressed = false;
  // The width changes at release, not during the drag, where paint shows a guide line. If the last
  // move was off the header, the column keeps its width and the boundary is just dropped below.
  if (hitRow == 0 && resizeBoundary >= 1 && resizeBoundary <= static_cast<int32_t>(columns.size())) {
    TableColumn* col = columns[static_cast<size_t>(resizeBoundary - 1)];
    // The drag distance is added to the column's own width. From 120, a drag 40 to the left gives
    // 80, which a minimum width of 90 raises to 90. The stored scale is a last floor, so the width
    // cannot reach 0, which initColumns takes as not set.
    col->width = std::max({col->width + static_cast<float>(point.x - pressPoint.x), col->minWidth, storedScale});
    // Switched off before the layout so that the fit cannot overwrite the width the user has just
    // chosen.
    autoFitColumns = false;
    recalcLayout();
    saveColumnLayout();
  } else if (hitRow == -1) {
    // Tested first so that a capture taken meanwhile by another window is not released.
    if (host != nullptr && pui::GetCapture() == host) pui::ReleaseCapture();
    thumbPressPoint = POINT{0, 0};
    const int part = scrollBarHitTest(point);
    if (pressedPart != 0 || part != hoverPart) {
      hoverPart = part;
      pressedPart = 0;
      redrawHost();
    }
  }
  if (resizeBoundary >= 0) {
    resizeBoundary = -1;
    pui::SetCursor(pui::LoadCursor(pui::IDC_ARROW));
  }
  invalidateHost();
}

void CTableScrollView2::onRButtonUp() {
  // A right click on the header or on empty space stores 0 or -1; neither matches a data row, so
  // the selection highlight disappears.
  selectedRow = hitRow;
  if (hitRow == 0) {
    POINT at{0, 0};
    pui::GetCursorPos(&at);
    // The menu's function captures the window handle, not the table, so it stays valid if the
    // table is destroyed first. The choice arrives at the host as WM_COMMAND, and the host has to
    // carry it out.
    const pui::HWND target = host;
    // "自动调整列宽"
    CPopupMenuWnd::show(at, {CPopupMenuWndItem(static_cast<int32_t>(kFitColumnsCommand),
                                               "\xD7\xD4\xB6\xAF\xB5\xF7\xD5\xFB\xC1\xD0\xBF\xED", false)},
                        [target](int id, char*) {
                          if (target != nullptr && pui::IsWindow(target))
                            pui::PostMessage(target, pui::WM_COMMAND, static_cast<pui::WPARAM>(id), 0);
                        });
  } else if (hitRow >= 1 && hitColumn >= 0 && callback != nullptr) {
    callback->onCellRightClick(this, hitRow, hitColumn);
  }
  invalidateHost();
}

// --- paint ------------------------------------------------------------------------------------------

void CTableScrollView2::paint(gfx::DC* target) {
  if (host == nullptr || target == nullptr) return;
  // Comes first because a new scale changes the content width, from which the buffer size is
  // taken.
  applyScaleChange();
  const RECT v = viewRect();
  const int W = v.right - v.left, H = v.bottom - v.top;
  if (W < 1 || H < 1) return;
  // The buffer holds the full content width, so drawing below uses unscrolled column positions and
  // horizontal scrolling is just a source offset in the final copy.
  const int bw = std::max(contentWidth, W);
  // The buffer is reused until its size changes. After a failed creation bufferDc_ is empty, so
  // this paint draws nothing and the next one tries again.
  if (!bufferDc_ || bufferRect_.right != bw || bufferRect_.bottom != H) {
    if (bufferDc_) {
      bufferDc_->SelectObject(gfx::GetStockObject(gfx::NULL_BRUSH));
      gfx::DeleteObject(bufferBitmap_);
      bufferDc_.reset();
    }
    bufferRect_ = RECT{};
    bufferDc_ = gfx::DC::CreateCompatibleDC(target);
    if (!bufferDc_) return;
    bufferBitmap_ = gfx::CreateCompatibleBitmap(*bufferDc_, bw, H);
    ++backBufferCreations_;
    if (!bufferBitmap_) {
      bufferDc_.reset();
      return;
    }
    bufferDc_->SelectObject(bufferBitmap_);
    bufferRect_ = RECT{0, 0, bw, H};
  }
  gfx::DC& dc = *bufferDc_;
  dc.FillRect(bufferRect_, ce::getCachedSolidBrush(kBlack));
  const int h = rowHeight();
  const float scale = currentUiScale();
  const int pad = scaled(scale, cellPadding);
  const ce::UiScaleFontSet* fonts = ce::getUIScaleFontSet();
  const int textHeight = fonts->metrics[ce::TextHeight], boldHeight = fonts->metrics[ce::BoldTextHeight];
  if (const gfx::HFONT* font = fonts->slot(ce::Normal)) dc.SelectObject(*font);
  dc.SetBkMode(gfx::TRANSPARENT);
  dc.SetTextColor(kWhite);
  int lastRight = 0;
  for (const TableColumn* c : columns) {
    const int x = static_cast<int>(c->x), w = static_cast<int>(c->layoutWidth);
    const bool sorted = c->sortState == 1 || c->sortState == -1;
    const int n = static_cast<int>(std::strlen(c->title));
    const int ty = (h - textHeight) / 2;
    if (c->align == 1) {
      dc.SetTextAlign(gfx::TA_LEFT);
      dc.TextOutA(x + pad, ty, c->title, n);
    } else if (c->align == 0) {
      dc.SetTextAlign(gfx::TA_CENTER);
      dc.TextOutA(x + w / 2, ty, c->title, n);
    } else {
      dc.SetTextAlign(gfx::TA_RIGHT);
      // A right-aligned title moves 15 pixels left to make room for the sort arrow drawn at that
      // edge.
      dc.TextOutA(x + w - pad - (sorted ? 15 : 0), ty, c->title, n);
    }
    if (sorted) {
      const int ax = x + w - pad, vy = h / 2 - boldHeight / 2;
      // y grows downwards, so state -1 runs from vy + 20 up to vy + 10 and state 1 the other way.
      const gfx::POINT from{ax, c->sortState == -1 ? vy + 20 : vy + 10}, to{ax, c->sortState == -1 ? vy + 10 : vy + 20};
      ce::gdiDrawArrowHead(&dc, from, to, ce::getCachedPen(1, kWhite), ce::getCachedSolidBrush(kWhite));
    }
    // The previous pen is put back each time, because the buffer's DC outlives this paint and
    // should not hold on to a cached pen.
    const gfx::HGDIOBJ old = dc.SelectObject(ce::getCachedPen(1, kGrey));
    line(dc, x + w, 0, x + w, h - 1);
    if (old) dc.SelectObject(old);
    lastRight = x + w;
  }
  {
    const gfx::HGDIOBJ old = dc.SelectObject(ce::getCachedPen(1, kLine));
    if (insets.top > 0) line(dc, 0, 0, lastRight, 0);
    line(dc, 0, h, lastRight, h);
    if (old) dc.SelectObject(old);
  }
  const int end = std::min(rowCount, firstRow + visibleRows);
  for (int i = firstRow; i < end; ++i) {
    // The 6 pixel gap under the header must match the one in onMouseMove, or clicks would land on
    // a different row than the one drawn.
    const int top = h + 6 + (i - firstRow) * h;
    if (i + 1 == hitRow || i + 1 == selectedRow)
      dc.FillRect(RECT{0, top, bw, top + h - 1}, ce::getCachedSolidBrush(kHighlight));
    else if (i % 2 == 1)
      dc.FillRect(RECT{0, top, bw, top + h - 1}, ce::getCachedSolidBrush(kOddRow));
    else
      dc.FillRect(RECT{0, top, bw, top + h}, ce::getCachedSolidBrush(kBlack));
    if (callback == nullptr) continue;
    for (size_t c = 0; c < columns.size(); ++c) {
      const int x = static_cast<int>(columns[c]->x);
      // The callback gets the row counted from 1 and a rectangle in buffer coordinates, before
      // horizontal scrolling. Columns scrolled out of view are drawn too.
      callback->drawCellGdi(&dc, this, i + 1, static_cast<int32_t>(c),
                            RECT{x, top, x + static_cast<int>(columns[c]->layoutWidth), top + h}, columns[c]->align);
    }
  }
  if (pressed && hitRow == 0 && resizeBoundary >= 1) {
    const gfx::HGDIOBJ old = dc.SelectObject(ce::getCachedPen(2, kWhite));
    // The pointer is in host coordinates: the inset is removed and the scroll offset added to get
    // the buffer position.
    const int gx = mousePoint.x - insets.left + hScroll;
    line(dc, gx, 0, gx, H);
    if (old) dc.SelectObject(old);
  }
  // The bars go on after the rows, which are filled across the whole buffer and would otherwise
  // cover them.
  paintBar(dc, true);
  paintBar(dc, false);
  target->BitBlt(v.left, v.top, W, H, dc, hScroll, 0, gfx::SRCCOPY);
}

ScrollBarLook CTableScrollView2::barLook(bool horizontal) const {
  // Hover and press are kept once for both bars, so the bar that is not active is drawn idle.
  const bool active = activeScrollBar == (horizontal ? 0 : 1);
  const int hover = active ? hoverPart : 0, press = active ? pressedPart : 0;
  ScrollBarLook look;
  look.firstHot = hover == kBarFirst;
  look.firstPressed = press == kBarFirst;
  look.secondHot = hover == kBarSecond;
  look.secondPressed = press == kBarSecond;
  look.thumbHot = hover == kBarThumb || press == kBarThumb;
  look.thumbPressed = press == kBarThumb;
  // Pressing either side of the thumb lights both sides, while hovering lights just the side under
  // the pointer.
  look.beforeHot = press == kBarBefore || press == kBarAfter || hover == kBarBefore;
  look.afterHot = press == kBarBefore || press == kBarAfter || hover == kBarAfter;
  return look;
}

void CTableScrollView2::paintBar(gfx::DC& dc, bool horizontal) {
  RECT bar = horizontal ? hBarRect : vBarRect;
  if (emptyRect(bar)) return;
  // The final copy starts at hScroll, so bar and thumb are shifted by the same amount to stay
  // fixed in the view.
  OffsetRect(bar, hScroll, 0);
  const RECT thumbInView = horizontal ? horizontalThumb() : verticalThumb();
  RECT thumb = thumbInView;
  if (!emptyRect(thumb)) OffsetRect(thumb, hScroll, 0);
  const ScrollBarLook look = barLook(horizontal);
  const int arrow = pui::GetSystemMetrics(horizontal ? pui::SM_CXHSCROLL : pui::SM_CYVSCROLL);
  // Keeps the thumb in view coordinates, without the shift, for scrollBarHitTest and
  // onLButtonDown. If no thumb was drawn the rectangle is cleared, so that an invisible thumb
  // cannot be grabbed.
  const RECT drawn = paintSelfScrollBar(dc, bar, arrow, !horizontal, thumb, look, true);
  (horizontal ? hThumbRect : vThumbRect) = emptyRect(drawn) ? RECT{} : thumbInView;
}

}  // namespace ui::controls

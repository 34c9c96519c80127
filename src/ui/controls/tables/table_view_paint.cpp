// The GDI painting of the scrolling table: black background, the header with white titles, sort arrows
// and grey separators, the rows with their highlight and alternate colours, the hovered cell, the
// host's cells, the column-resize guide, the row-drop line and the two scroll bars. The back buffer is
// the size of the content: frozen columns are drawn at their place, the others shifted by the
// horizontal offset, so a table of any width draws only what shows.

#include <algorithm>
#include <cmath>

#include "app/ui_scale.h"
#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/ui/monitors.h"
#include "ui/controls/tables/table_view.h"
#include "ui/controls/tables/table_view_colours.h"
#include "ui/controls/tables/self_scroll_bar.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

namespace {
using namespace table_colours;

// Zero or negative extent counts as empty, so a bar rectangle left at its default RECT{} reads as
// a bar that is not there.
bool emptyRect(const gfx::RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Restores the DC's state when it goes out of scope.
class SavedDc {
 public:
  // Keeps the level SaveDC returned, so the destructor goes back to exactly that level and undoes
  // clip, font, colour and alignment changes made in between, including those a host callback
  // made.
  explicit SavedDc(gfx::DC& dc) : dc_(dc), level_(dc.SaveDC()) {}
  ~SavedDc() { dc_.RestoreDC(level_); }
  SavedDc(const SavedDc&) = delete;
  SavedDc& operator=(const SavedDc&) = delete;

 private:
  gfx::DC& dc_;
  int level_;
};

void line(gfx::DC& dc, int x0, int y0, int x1, int y1) {
  dc.MoveToEx(x0, y0, nullptr);
  dc.LineTo(x1, y1);
}
}  // namespace

void ZRTableScrollViewWnd::releaseBackBuffer() {
  if (bufferDc_) {
    bufferDc_->SelectObject(gfx::GetStockObject(gfx::NULL_BRUSH));
    gfx::DeleteObject(bufferBitmap_);
    bufferDc_.reset();
  }
  bufferRect_ = RECT{};
}

// Keeps the buffer between paints and rebuilds it only when the size changes. If the DC or the
// bitmap cannot be created, bufferDc_ stays null, and paintGdi tests that before it draws.
void ZRTableScrollViewWnd::ensureBackBuffer(int width, int height) {
  if (bufferDc_ && bufferRect_.right == width && bufferRect_.bottom == height) return;
  releaseBackBuffer();
  bufferDc_ = gfx::DC::CreateCompatibleDC(nullptr);
  if (!bufferDc_) return;
  bufferBitmap_ = gfx::CreateCompatibleBitmap(*bufferDc_, width, height);
  // Counted before the bitmap is checked, so a failed attempt counts too.
  ++backBufferCreations_;
  if (!bufferBitmap_) {
    bufferDc_.reset();
    return;
  }
  bufferDc_->SelectObject(bufferBitmap_);
  bufferRect_ = RECT{0, 0, width, height};
}

// Draws back to front into the buffer and copies the result once, so no half-drawn state reaches
// the screen. The scale is applied first because row height, padding and fonts all follow from it.
void ZRTableScrollViewWnd::paintGdi(gfx::DC* hdc, const RECT& client) {
  if (hdc == nullptr) return;
  applyScaleChange();
  const int W = client.right - client.left, H = client.bottom - client.top;
  if (W < 1 || H < 1) return;
  ensureBackBuffer(W, H);
  if (!bufferDc_) return;
  gfx::DC& dc = *bufferDc_;
  // The buffer still holds the previous picture; without this fill, old pixels would remain
  // wherever no row or column is drawn now.
  dc.FillRect(RECT{0, 0, W, H}, ce::getCachedSolidBrush(kBlack));
  paintHeader(dc);
  paintRows(dc, W);
  const int R = rowHeight();
  // Hit row 0 is the header, so the guide shows only while a column boundary is being dragged
  // there. It is drawn after the rows to stay visible over them.
  if (buttonDown && hitRow == 0 && resizeBoundary > 0) {
    const gfx::HGDIOBJ old = dc.SelectObject(ce::getCachedPen(2, kWhite));
    line(dc, mousePoint.x, 0, mousePoint.x, H);
    if (old) dc.SelectObject(old);
  }
  if (dragStarted && dropPositionNow >= 1 && R >= 1) {
    const int first = vScroll / R, partial = vScroll % R;
    // Puts the line on the top edge of the row at the drop position. With R = 20, vScroll = 50 and
    // position 4, first is 2 and partial 10, so y = 20 + 20 * 1 - 10 + 1 = 31, which is where
    // paintRows starts row 4.
    const int y = R + R * (dropPositionNow - 1 - first) - partial + 1;
    const gfx::HPEN pen = ce::getCachedPen(2, kDropLine);
    if (pen && y >= 0) {
      const gfx::HGDIOBJ old = dc.SelectObject(pen);
      line(dc, 0, y, W, y);
      if (old) dc.SelectObject(old);
    }
  }
  paintScrollBar(dc, true);
  paintScrollBar(dc, false);
  // With both bars shown, neither covers the square where they meet, and row or cell pixels would
  // show through there.
  if (!emptyRect(hBarRect) && !emptyRect(vBarRect))
    dc.FillRect(RECT{hBarRect.right, hBarRect.top, vBarRect.right, hBarRect.bottom}, ce::getCachedSolidBrush(kBlack));
  hdc->BitBlt(client.left, client.top, W, H, dc, 0, 0, gfx::SRCCOPY);
}

void ZRTableScrollViewWnd::paintHeader(gfx::DC& dc) {
  const int R = rowHeight();
  const RECT content{0, 0, bufferRect_.right, bufferRect_.bottom};
  // Freezing applies only while the frozen block is narrower than the view. Otherwise it would
  // leave no room for the other columns, so every column scrolls.
  const bool frozenShown = frozenWidth > 0 && frozenWidth < content.right;
  const int H1 = ce::getUIScaleFontSet()->metrics[ce::BoldTextHeight];
  const int pad = padding();
  const gfx::HFONT* font = ce::getUIScaleFontSet()->slot(headerFontSlot);
  const int textTop = R / 2 - H1 / 2;
  int lastRight = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    const TableColumn* c = columns[i];
    const bool frozen = frozenShown && static_cast<int>(i) < frozenColumnCount;
    // Frozen columns ignore the horizontal offset. With frozenWidth = 100 and hScroll = 30, a
    // scrolling column at x = 110, 60 wide, spans 80 to 140 and is clipped to 100 to 140, so it
    // slides under the frozen block.
    const int left = static_cast<int>(c->x) - (frozen ? 0 : hScroll);
    const int w = static_cast<int>(c->layoutWidth);
    lastRight = left + w;
    const int areaLeft = frozen ? 0 : (frozenShown ? frozenWidth : 0);
    const int areaRight = frozen ? frozenWidth : content.right;
    const int clipLeft = std::max(left, areaLeft), clipRight = std::min(left + w, areaRight);
    if (clipLeft < clipRight) {
      SavedDc saved(dc);
      dc.IntersectClipRect(clipLeft, 0, clipRight, R);
      if (c->title[0] != 0) {
        // Alignment 1 is left, 0 centred, anything else right. Right-aligned titles keep 10 pixels
        // more than the padding free for the sort arrow, sorted or not, so the title does not move
        // when sorting changes.
        int ax = c->align == 1 ? left + pad : c->align == 0 ? left + w / 2 : left + w - pad - 10;
        dc.SetTextAlign(c->align == 1 ? gfx::TA_LEFT : c->align == 0 ? gfx::TA_CENTER : gfx::TA_RIGHT);
        dc.SetBkMode(gfx::TRANSPARENT);
        dc.SetTextColor(kWhite);
        if (font != nullptr) dc.SelectObject(*font);
        dc.TextOutA(ax, textTop, c->title, static_cast<int>(std::char_traits<char>::length(c->title)));
      }
      if (c->sortState == 1 || c->sortState == -1) {
        // The arrow spans 10 pixels around the middle of the title; state 1 runs it downwards and
        // state -1 upwards.
        const int tipX = left + w - pad, ay = textTop + H1 / 2;
        const gfx::POINT from{tipX, c->sortState == 1 ? ay - 5 : ay + 5}, to{tipX, c->sortState == 1 ? ay + 5 : ay - 5};
        ce::gdiDrawArrowHead(&dc, from, to, ce::getCachedPen(1, kWhite), ce::getCachedSolidBrush(kWhite));
      }
    }
    const int edge = left + w;
    // A frozen column's edge may lie exactly on frozenWidth, which keeps the separator between the
    // frozen and scrolling parts. A scrolling column's edge on the right border is already outside
    // the view.
    if (edge >= areaLeft && edge < areaRight + (frozen ? 1 : 0)) {
      const gfx::HGDIOBJ old = dc.SelectObject(ce::getCachedPen(1, kGrey));
      line(dc, edge, 0, edge, R);
      if (old) dc.SelectObject(old);
    }
  }
  const gfx::HGDIOBJ old = dc.SelectObject(ce::getCachedPen(1, kGrey));
  // This line takes pixel row R, which is why the rows begin at R + 1. It ends at the last column
  // when the columns do not fill the view.
  line(dc, 0, R, std::min(content.right, lastRight), R);
  if (old) dc.SelectObject(old);
}

void ZRTableScrollViewWnd::paintRows(gfx::DC& dc, int bufferWidth) {
  const int R = rowHeight();
  // Also guards the divisions by R below. With nothing to show, the host gets neither
  // onVisibleRows nor onPaintDone.
  if (rowCount <= 0 || rowsAreaHeight <= 0 || R <= 0) return;
  const int first = vScroll / R, partial = vScroll % R;
  // The 2 extra rows cover a cut row at each end. With R = 20, a height of 119 and partial = 19,
  // 138 pixels must be covered, which takes 7 rows: 119 / 20 + 2 = 7.
  const int last = std::min(rowCount, rowsAreaHeight / R + first + 2);
  const bool frozenShown = frozenWidth > 0 && frozenWidth < bufferWidth;
  SavedDc rowsClip(dc);
  // The first row starts up to R - 1 pixels too high when partly scrolled; this clip keeps it off
  // the header and its line. It stays in force until the method returns, onPaintDone included.
  dc.IntersectClipRect(0, R + 1, bufferWidth, R + 1 + rowsAreaHeight);
  // The range is zero-based with an exclusive end, whereas the row numbers passed to the other
  // callbacks start at 1. It comes before any cell is drawn, so the host can prepare those rows.
  if (callback != nullptr) callback->onVisibleRows(this, first, last);
  for (int i = first; i < last; ++i) {
    const int row = i + 1;
    const int top = R + 1 - partial + (i - first) * R;
    // A custom row belongs wholly to the host: it gets no background, highlight or cells here.
    if (callback != nullptr && callback->isCustomRow(this, row)) {
      callback->drawCustomRowGdi(&dc, this, row, RECT{0, top, bufferWidth, top + R - 1});
      continue;
    }
    // Highlight wins over striping. Stripes count from the first visible row, not from the start
    // of the data. Coloured fills stop one pixel short, leaving a black line between rows.
    if (hitRow - 1 == i || selectedRow - 1 == i)
      dc.FillRect(RECT{0, top, bufferWidth, top + R - 1}, ce::getCachedSolidBrush(kHighlight));
    else if ((i - first) % 2 == 1 && alternateRows)
      dc.FillRect(RECT{0, top, bufferWidth, top + R - 1}, ce::getCachedSolidBrush(kOddRow));
    else
      dc.FillRect(RECT{0, top, bufferWidth, top + R}, ce::getCachedSolidBrush(kBlack));
    if (callback == nullptr) continue;
    for (size_t c = 0; c < columns.size(); ++c) {
      const TableColumn* col = columns[c];
      const bool frozen = frozenShown && static_cast<int>(c) < frozenColumnCount;
      const int left = static_cast<int>(col->x) - (frozen ? 0 : hScroll);
      const int right = left + static_cast<int>(col->layoutWidth);
      const int areaLeft = frozen ? 0 : (frozenShown ? frozenWidth : 0);
      const int areaRight = frozen ? frozenWidth : bufferWidth;
      if (std::max(left, areaLeft) >= std::min(right, areaRight)) continue;
      // Clips can only be narrowed, so each cell needs its own saved state; without the restore,
      // the next column would be cut to this one.
      SavedDc cellClip(dc);
      dc.IntersectClipRect(std::max(left, areaLeft), top, std::min(right, areaRight), top + R);
      if (hitRow == row && hitColumn == static_cast<int>(c))
        ce::fillRectAlpha(&dc, RECT{left, top, right - 1, top + R - 1}, ce::getCachedPen(1, kHoverCell),
                          ce::getCachedSolidBrush(kHoverCell), 1.0);
      // The cell being edited keeps its background but not its text, which would otherwise show
      // along with the editor's.
      if (editing && editRow == row && editColumn == static_cast<int>(c)) continue;
      callback->drawCellGdi(&dc, this, row, static_cast<int32_t>(c), RECT{left, top, right - 1, top + R - 1}, col->align);
    }
  }
  if (callback != nullptr) callback->onPaintDone(this);
}

// Maps the hovered and pressed part codes to one bar's look, and keeps the thumb rectangle that
// was painted in hThumbRect or vThumbRect. A bar with an empty rectangle is skipped.
void ZRTableScrollViewWnd::paintScrollBar(gfx::DC& dc, bool horizontal) {
  const RECT bar = horizontal ? hBarRect : vBarRect;
  if (emptyRect(bar)) return;
  const int p1 = horizontal ? kPartLeft : kPartUp, p2 = horizontal ? kPartRight : kPartDown;
  const int pt = horizontal ? kPartHThumb : kPartVThumb;
  const int before = horizontal ? kPartHPageLeft : kPartPageUp, after = horizontal ? kPartHPageRight : kPartPageDown;
  // Pressing the track on either side of the thumb lights both sides, while hovering lights only
  // the side under the pointer.
  const bool pagePressed = pressedPart == before || pressedPart == after;
  ScrollBarLook look;
  look.firstHot = hoverPart == p1;
  look.firstPressed = pressedPart == p1;
  look.secondHot = hoverPart == p2;
  look.secondPressed = pressedPart == p2;
  // The thumb stays lit while held, even if the pointer leaves it during a drag.
  look.thumbHot = hoverPart == pt || pressedPart == pt;
  look.thumbPressed = pressedPart == pt;
  look.beforeHot = pagePressed || hoverPart == before;
  look.afterHot = pagePressed || hoverPart == after;
  const int arrow = pui::GetSystemMetrics(horizontal ? pui::SM_CXHSCROLL : pui::SM_CYVSCROLL);
  (horizontal ? hThumbRect : vThumbRect) =
      paintSelfScrollBar(dc, bar, arrow, !horizontal, horizontal ? horizontalThumb() : verticalThumb(), look, true);
}

}  // namespace ui::controls

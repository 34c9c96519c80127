// The property grid's painting: rows by kind, the tab bar, the button bar's background and the
// self-drawn scroll bar, with the hit rectangles the mouse handling reads.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/hotkey_code.h"
#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/icons.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/monitors.h"
#include "ui/controls/control_text.h"
#include "ui/controls/popups/property_grid_wnd.h"
#include "ui/controls/widgets/dropdown_selector.h"
#include "ui/docking/theme_manager.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

namespace {

constexpr pui::COLORREF kLabel = 0xEAE5DD, kValue = 0xFFFFFF, kReadOnly = 0x828282, kEditFrame = 0xC8966E,
                        kTicked = 0xD47800, kUnticked = 0x302F2D, kSeparator = 0x302D2D, kSeparatorHot = 0x827C78,
                        kGroupFill = 0x292826, kHeading = 0x9E9B96, kButtonFill = 0x302D2D, kButtonText = 0xDCDCDC,
                        kCustomFrame = 0x696969, kArrow = 0x969696, kTabText = 0x9E9B96, kTabHover = 0xDCDCDC;
constexpr int kDownIcon = 387, kUpLightIcon = 388, kRightIcon = 389, kUpGreyIcon = 390, kDownGreyIcon = 391;
const pui::RECT kEmpty{0, 0, 0, 0};

void text(gfx::DC& dc, int x, int y, const std::string& s, pui::COLORREF colour) {
  dc.SetTextColor(colour);
  dc.TextOutA(x, y, s.c_str(), static_cast<int>(s.size()));
}

void fill(gfx::DC& dc, const pui::RECT& r, pui::COLORREF colour) { dc.FillRect(r, ce::getCachedSolidBrush(colour)); }

void line(gfx::DC& dc, int x0, int y0, int x1, int y1, pui::COLORREF colour) {
  const gfx::HGDIOBJ old = dc.SelectObject(ce::getCachedPen(1, colour));
  dc.MoveToEx(x0, y0, nullptr);
  dc.LineTo(x1, y1);
  if (old) dc.SelectObject(old);
}

void editFrame(gfx::DC& dc, pui::RECT r) {
  r.top += 2;
  r.bottom -= 2;
  if (pui::IsRectEmpty(r)) return;
  const gfx::HGDIOBJ oldPen = dc.SelectObject(ce::getCachedPen(1, kEditFrame));
  const gfx::HGDIOBJ oldBrush = dc.SelectObject(gfx::GetStockObject(gfx::NULL_BRUSH));
  dc.RoundRect(r.left, r.top, r.right, r.bottom, 8, 8);
  if (oldPen) dc.SelectObject(oldPen);
  if (oldBrush) dc.SelectObject(oldBrush);
}

void polyline(gfx::DC& dc, std::initializer_list<pui::POINT> pts, pui::COLORREF colour) {
  const gfx::HGDIOBJ old = dc.SelectObject(ce::getCachedPen(1, colour));
  dc.Polyline(pts.begin(), static_cast<int>(pts.size()));
  if (old) dc.SelectObject(old);
}

void icon(gfx::DC& dc, const pui::RECT& r, int id, int size) { ce::drawIconGdiplus(&dc, r, id, size, 1.0f); }

int textWidth(gfx::DC& dc, const std::string& s) {
  pui::SIZE ext{0, 0};
  dc.GetTextExtentPoint32A(s.c_str(), static_cast<int>(s.size()), &ext);
  return ext.cx;
}

}  // namespace

void CPopupPropertyGridWnd::paintBody(gfx::DC& dc, const pui::RECT& body) {
  const int border = borderWidth(), caption = captionHeight();
  const int L = body.left - border, T = body.top - caption, R = body.right + border, B = body.bottom + border;
  const gfx::HGDIOBJ oldFont = dc.SelectObject(uiFont(ce::Normal));
  dc.SetBkMode(gfx::TRANSPARENT);
  dc.SetTextAlign(gfx::TA_LEFT);
  pui::SIZE ag{0, 0};
  dc.GetTextExtentPoint32A("Ag", 2, &ag);
  const int h = ag.cy, lineH = rowHeight();

  // 1. The value column.
  const int W = R - L;
  const int base = childMode ? W * 36 / 100 : W * 55 / 100;
  const std::vector<char> shown = visibility();
  if (labelWidthCache < 0) {
    labelWidthCache = 0;
    for (size_t i = 0; i < rows.size(); ++i)
      if (shown[i] && rows[i].kind != Group && rows[i].kind != Custom)
        labelWidthCache = std::max(labelWidthCache, gbkTextWidth(rows[i].label, uiFont(ce::Normal)));
  }
  const int labelMax = labelWidthCache;
  const int need = scaled96(8) + scaled96(12) + scaled96(29) + labelMax;
  int split = std::min(W - scaled96(96), std::max(base, need));
  if (split < scaled96(8) + scaled96(29)) split = scaled96(8) + scaled96(29);

  // 2. The scroll bar.
  int total = 0;
  for (size_t i = 0; i < rows.size(); ++i)
    if (shown[i]) total += rows[i].kind == Custom && rows[i].customHeight > 0 ? rows[i].customHeight : lineH;
  const int view = viewHeight();
  const bool scrollBar = view < total && view > 0;
  const int cx = pui::GetSystemMetrics(pui::SM_CXVSCROLL);
  const int reserved = cx - 4 > 9 ? cx - 2 : 11, drawn = cx - 4 > 9 ? cx - 4 : 9;
  const int xr = scrollBar ? R - reserved : R;

  // 3. Rows.
  int y = T + caption + tabHeight() - scrollY;
  for (size_t i = 0; i < rows.size(); ++i) {
    PropertyGridItem& row = rows[i];
    if (!shown[i]) {
      row.rowRect = row.valueRect = row.spinUpRect = row.spinDownRect = kEmpty;
      continue;
    }
    const int hr = row.kind == Custom && row.customHeight > 0 ? row.customHeight : lineH, bottom = y + hr;
    row.rowRect = pui::RECT{L + 1, y, xr, bottom};
    row.valueRect = pui::RECT{split, y, xr - scaled96(8), bottom};
    if (bottom <= T || y >= B) {
      // Out of sight: its rectangles for the mouse, no drawing.
      if (row.kind == Int && !row.readOnly) {
        const int px = xr - scaled96(8) - scaled96(18), mid = (y + bottom) / 2;
        row.spinUpRect = pui::RECT{px, mid - scaled96(10), px + scaled96(8), mid - 1};
        row.spinDownRect = pui::RECT{px, mid + 1, px + scaled96(8), mid + scaled96(10)};
      }
      y = bottom;
      continue;
    }
    const int textY = y + (hr - h) / 2, mid = (y + bottom) / 2;
    if (row.kind == Custom) {
      if (row.label[0] != '\0') text(dc, scaled96(29) + scaled96(8), y + (lineH - h) / 2, row.label, kValue);
      row.addRect = row.removeRect = kEmpty;
      if (row.showAddRemove) {
        const int P = scaled96(15), top = y + (lineH - P) / 2;
        row.removeRect = pui::RECT{xr - scaled96(8) - P, top, xr - scaled96(8), top + P};
        row.addRect = row.removeRect;
        pui::OffsetRect(row.addRect, -(P + 6), 0);
        for (const auto& [r, glyph] : {std::pair{row.addRect, std::string("+")}, std::pair{row.removeRect, std::string("-")}}) {
          fill(dc, r, kButtonFill);
          text(dc, r.left + (P - textWidth(dc, glyph)) / 2, r.top + (P - h) / 2, glyph, kButtonText);
        }
      }
      const pui::RECT area{L + scaled96(8) - 1, y + lineH - 1, xr - scaled96(8) + 1, bottom + 1};
      if (!pui::IsRectEmpty(area))
        polyline(dc, {{area.left, area.top}, {area.right, area.top}, {area.right, area.bottom}, {area.left, area.bottom},
                      {area.left, area.top}}, kCustomFrame);
    } else if (row.kind == Group) {
      fill(dc, row.rowRect, kGroupFill);
      const int is = scaled96(10);
      icon(dc, pui::RECT{scaled96(8), mid - is / 2, scaled96(8) + is, mid + is / 2}, row.expanded ? kDownIcon : kRightIcon, is);
      text(dc, scaled96(8) + scaled96(16), textY, row.label, kHeading);
      row.moveUpRect = row.moveDownRect = kEmpty;
      if (row.showMoveButtons) {
        const int P = scaled96(15), top = mid - P / 2, ms = scaled96(9);
        row.moveDownRect = pui::RECT{xr - scaled96(8) - P, top, xr - scaled96(8), top + P};
        row.moveUpRect = row.moveDownRect;
        pui::OffsetRect(row.moveUpRect, -(P + 6), 0);
        icon(dc, row.moveUpRect, row.canMoveUp ? kUpLightIcon : kUpGreyIcon, ms);
        icon(dc, row.moveDownRect, row.canMoveDown ? kDownIcon : kDownGreyIcon, ms);
      }
      if (!row.choices.empty() && row.choiceIndex >= 0 && row.choiceIndex < static_cast<int32_t>(row.choices.size())) {
        ZRDropdownSelector selector;
        selector.flatStyle = 1;
        selector.items = row.choices;
        selector.selectedIndex = row.choiceIndex;
        const std::string& shown = row.choices[static_cast<size_t>(row.choiceIndex)];
        const int width = scaled96(2) + ZRDropdownSelector::arrowZoneWidth() + textWidth(dc, shown.empty() ? "W" : shown);
        selector.rect = pui::RECT{xr - scaled96(8) - width, y, xr - scaled96(8), bottom};
        selector.hovered = pui::PtInRect(selector.rect, lastMouse);
        const gfx::HFONT& f = uiFont(ce::Normal);
        selector.paint(&dc, &f);
        row.valueRect = selector.rect;
      } else {
        row.valueRect = kEmpty;
      }
    } else {
      const bool hovered = pui::PtInRect(row.rowRect, lastMouse) && static_cast<int32_t>(i) != editingRow;
      const int lx = scaled96(8) + scaled96(29), room = split - lx - 6;
      if (room > 0) text(dc, lx, textY, fitLabel(row.label, room, uiFont(ce::Normal)), kLabel);
      const pui::COLORREF valueColour = row.readOnly ? kReadOnly : kValue;
      switch (row.kind) {
        case Bool: {
          const int bs = scaled96(16);
          const pui::RECT box{split, mid - bs / 2, split + bs, mid + bs / 2};
          fill(dc, box, row.ticked ? kTicked : kUnticked);
          if (row.ticked) {
            const gfx::HGDIOBJ old = dc.SelectObject(ce::getCachedPen(2, 0xFFFFFF));
            const pui::POINT tick[3] = {{split + 4, mid}, {split + 7, mid + 3}, {box.right - 3, mid - 4}};
            dc.Polyline(tick, 3);
            if (old) dc.SelectObject(old);
          }
          break;
        }
        case Int: {
          if (row.readOnly) {
            row.spinUpRect = row.spinDownRect = kEmpty;
          } else {
            const int px = xr - scaled96(8) - scaled96(18), aw = scaled96(8);
            row.spinUpRect = pui::RECT{px, mid - scaled96(10), px + aw, mid - 1};
            row.spinDownRect = pui::RECT{px, mid + 1, px + aw, mid + scaled96(10)};
            const int a3 = scaled96(3), a4 = scaled96(4), cxm = (2 * px + aw) / 2;
            polyline(dc, {{px, mid - a3}, {cxm, mid - a3 - a4}, {px + aw, mid - a3}},
                     pui::PtInRect(row.spinUpRect, lastMouse) ? 0xFFFFFF : kArrow);
            polyline(dc, {{px, mid + a3}, {cxm, mid + a3 + a4}, {px + aw, mid + a3}},
                     pui::PtInRect(row.spinDownRect, lastMouse) ? 0xFFFFFF : kArrow);
          }
          if (static_cast<int32_t>(i) == editingRow) {
            pui::RECT r = row.valueRect;
            if (row.spinUpRect.left - 4 > r.left) r.right = row.spinUpRect.left - 4;
            editFrame(dc, r);
          } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%d", row.intValue);
            text(dc, split, textY, buf, valueColour);
          }
          break;
        }
        case Color: {
          fill(dc, pui::RECT{split, mid - 8, split + 16, mid + 8}, row.color);
          char buf[8];
          std::snprintf(buf, sizeof buf, "#%02X%02X%02X", row.color & 0xFF, row.color >> 8 & 0xFF, row.color >> 16 & 0xFF);
          text(dc, split + 22, textY, buf, kValue);
          break;
        }
        case Choice: {
          const bool inList = row.choiceIndex >= 0 && row.choiceIndex < static_cast<int32_t>(row.choices.size());
          text(dc, split, textY, inList ? row.choices[static_cast<size_t>(row.choiceIndex)] : std::string(), valueColour);
          if (!row.readOnly) {
            const int is = scaled96(9);
            icon(dc, pui::RECT{xr - scaled96(18) - scaled96(8), mid - is / 2, xr - scaled96(18), mid + is / 2}, kDownIcon, is);
          }
          break;
        }
        case Text: {
          if (static_cast<int32_t>(i) == editingRow) {
            editFrame(dc, row.valueRect);
          } else if (row.password && row.value[0] != '\0') {
            text(dc, split, textY, "********", valueColour);
          } else {
            std::string shown = row.value;
            std::replace(shown.begin(), shown.end(), '\n', ' ');
            std::replace(shown.begin(), shown.end(), '\r', ' ');
            text(dc, split, textY, shown, valueColour);
          }
          break;
        }
        case HotKey: {
          if (static_cast<int32_t>(i) == keyCaptureRow) {
            editFrame(dc, row.valueRect);
            text(dc, split + 5, textY, platform::os::utf8ToGbk("按下新键..."), kEditFrame);
          } else {
            char buf[64];
            formatHotkeyText(row.intValue, buf);
            text(dc, split, textY, buf, valueColour);
          }
          break;
        }
        default:
          break;
      }
      line(dc, L + 1, bottom - 1, xr, bottom - 1, hovered ? kSeparatorHot : kSeparator);
    }
    y = bottom;
  }

  // 7. The tab bar.
  if (tabNames.size() >= 2 && scaled96(30) >= 1) {
    const int bt = T + caption, bb = bt + scaled96(30);
    fill(dc, pui::RECT{L + 1, bt, R, bb}, 0x000000);
    int x = L + scaled96(8);
    tabRects.resize(tabNames.size());
    for (size_t j = 0; j < tabNames.size(); ++j) {
      const int w = scaled96(16) + scaled96(16) + textWidth(dc, tabNames[j]);
      tabRects[j] = pui::RECT{x, bt, x + w, bb};
      const bool current = static_cast<int32_t>(j) == currentTab;
      text(dc, x + scaled96(16), bt + (scaled96(30) - h) / 2, tabNames[j],
           current ? 0xFFFFFF : static_cast<int32_t>(j) == hoverTab ? kTabHover : kTabText);
      if (current) fill(dc, pui::RECT{x, bb - scaled96(2), x + w, bb}, kTicked);
      x += w;
    }
    line(dc, L + 1, bb - 1, R, bb - 1, kSeparator);
  }

  // 8. The button bar.
  if (barHeight() > 0) fill(dc, pui::RECT{L + 1, B - scaled96(38), R, B}, 0x000000);

  // 9. The scroll bar.
  if (scrollBar) {
    const auto& pal = ui::docking::QKThemeManager::instance().current();
    const int e = childMode ? R : R - 1, left = e - drawn, top = T + caption + tabHeight(), bot = B - barHeight();
    int a = pui::GetSystemMetrics(pui::SM_CYVSCROLL);
    if (bot - top < 2 * a) a = (bot - top) / 2;
    upArrowRect = pui::RECT{left, top, e, top + a};
    downArrowRect = pui::RECT{left, bot - a, e, bot};
    trackRect = pui::RECT{left, top + a, e, bot - a};
    fill(dc, trackRect, pal.scrollTrack);
    fill(dc, upArrowRect, pal.scrollButton);
    fill(dc, downArrowRect, pal.scrollButton);
    icon(dc, upArrowRect, kUpGreyIcon, scaled96(8));
    icon(dc, downArrowRect, kDownGreyIcon, scaled96(8));
    const int th = pui::Height(trackRect);
    const int thumbH = std::clamp(total < 1 ? th : th * view / total, std::min(20, th), th);
    const int thumbTop = total - view < 1 ? trackRect.top : trackRect.top + (th - thumbH) * scrollY / (total - view);
    thumbRect = pui::RECT{trackRect.left, thumbTop, trackRect.right, thumbTop + thumbH};
    fill(dc, thumbRect, pal.scrollButton);
    fill(dc, pui::RECT{thumbRect.left + 2, thumbRect.top, thumbRect.right - 2, thumbRect.bottom}, pal.scrollThumb);
  } else {
    trackRect = thumbRect = upArrowRect = downArrowRect = kEmpty;
  }
  if (oldFont) dc.SelectObject(oldFont);
}

}  // namespace ui::controls

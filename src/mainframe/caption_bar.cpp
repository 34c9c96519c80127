/*
 * Keeps the clickable items of a caption strip and lays out, paints and hit-tests them. Item
 * rectangles are stored relative to the strip's origin: painting adds the origin, hit testing
 * subtracts it from the point. A click ends as a message to the owner window carrying the item's
 * id. After the strip's width or scale changes, alignGlyphs or rescale must bring the stored
 * rectangles up to date, because painting uses them as they are.
 */
#include "mainframe/caption_bar.h"

#include <algorithm>
#include <cmath>

#include "mainframe/frame_metrics.h"
#include "platform/gfx/dc.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/paint.h"
#include "ui/docking/theme_manager.h"

namespace pui = platform::ui;
namespace gfx = platform::gfx;
using pui::POINT;
using pui::RECT;

int captionButtonWidth(const std::u16string& text) {
  const float s = frameUiScale();
  auto dc = gfx::DC::CreateMeasuringDC(96);
  // With no device context to measure in, 64 pixels plus the usual padding stand in for the text's
  // width.
  if (!dc) return 4 * 16 + scaledLength(16, s);
  // This must be the font paint() selects, or the text would not fit the width measured here.
  dc->SelectObject(frameFont(1));
  pui::SIZE size{0, 0};
  dc->GetTextExtentPoint32W(text.data(), static_cast<int>(text.size()), &size);
  return size.cx + scaledLength(16, s);
}

// The returned rectangle's right edge can serve as x for the next button.
RECT CaptionBar::addTextButton(int id, const std::u16string& text, int x, int height) {
  CaptionItem item;
  item.rect = RECT{x, 0, x + captionButtonWidth(text), height};
  item.text = text;
  item.id = id;
  item.order = static_cast<int>(items_.size());
  items_.push_back(item);
  return item.rect;
}

void CaptionBar::addGlyphButton(int id, int icon, int width, int height) {
  CaptionItem item;
  item.id = id;
  item.icon = icon;
  item.glyph = true;
  // A square at the right edge: width 800 and height 30 give 770 to 800.
  item.rect = RECT{width - height, 0, width, height};
  item.order = static_cast<int>(items_.size());
  items_.push_back(item);
}

void CaptionBar::removeItem(int id) {
  items_.erase(std::remove_if(items_.begin(), items_.end(), [id](const CaptionItem& i) { return i.id == id; }),
               items_.end());
}

// The pointer goes into the vector, so adding or removing an item can invalidate it. With
// duplicate ids the first one added is found, whereas removeItem drops them all.
CaptionItem* CaptionBar::find(int id) {
  for (CaptionItem& i : items_)
    if (i.id == id) return &i;
  return nullptr;
}

const CaptionItem* CaptionBar::find(int id) const { return const_cast<CaptionBar*>(this)->find(id); }

void CaptionBar::alignGlyphs(int width) {
  for (CaptionItem& i : items_) {
    if (!i.glyph) continue;
    // The width is taken before the right edge is overwritten. An item at 770 to 800 moves to 970
    // to 1000 when the strip grows to 1000.
    const int w = i.rect.right - i.rect.left;
    i.rect.right = width;
    i.rect.left = width - w;
  }
}

void CaptionBar::rescale(float f) {
  // The factor is relative to the present rectangles, not to an unscaled layout. Edges are rounded
  // rather than widths, so neighbours that share an edge still share it: at 1.25 an edge at 30
  // becomes 38 for both.
  auto sc = [f](int v) { return static_cast<int>(std::lround(v * f)); };
  for (CaptionItem& i : items_) i.rect = RECT{sc(i.rect.left), sc(i.rect.top), sc(i.rect.right), sc(i.rect.bottom)};
}

int CaptionBar::itemAt(POINT client) const {
  const POINT p{client.x - origin.x, client.y - origin.y};
  for (const CaptionItem& i : items_)
    if (i.visible && rectContains(i.rect, p)) return i.id;
  // Zero means no item, so an item with id 0 could not be clicked.
  return 0;
}

bool CaptionBar::hitTestClick(POINT client) const {
  const int id = itemAt(client);
  if (id == 0) return false;
  // Without an owner no message goes out, but the click still counts as handled.
  if (owner != nullptr) pui::SendMessage(owner, kCaptionButtonMessage, static_cast<pui::WPARAM>(id), 0);
  return true;
}

void CaptionBar::paint(pui::HDC hdc, POINT cursor) const {
  if (hdc == nullptr) return;
  gfx::DC& dc = *hdc;
  const auto& theme = ui::docking::QKThemeManager::instance().current();
  const gfx::HGDIOBJ oldFont = dc.SelectObject(frameFont(1));
  dc.SetBkMode(gfx::TRANSPARENT);
  gfx::TEXTMETRICW tm{};
  const int th = dc.GetTextMetricsW(&tm) ? tm.tmHeight : 16;
  const POINT p{cursor.x - origin.x, cursor.y - origin.y};
  for (const CaptionItem& i : items_) {
    if (!i.visible) continue;
    const RECT r{i.rect.left + origin.x, i.rect.top + origin.y, i.rect.right + origin.x, i.rect.bottom + origin.y};
    const bool hot = rectContains(i.rect, p);
    const pui::COLORREF colour = hot ? i.hotColor : i.normalColor;
    if (i.glyph) {
      // The settings glyph: three short bars.
      const int w = r.right - r.left, h = r.bottom - r.top;
      const int arm = std::max(4, w / 4);
      const gfx::HGDIOBJ pen = dc.SelectObject(ui::docking::getThemePen(std::max(1, scaledLength(2, frameUiScale())), colour));
      for (int k = -1; k <= 1; ++k) {
        // Integer steps around the middle: a height of 35 puts the bars at 12, 17 and 22 from the
        // top. The minimum step of 3 keeps them apart in a low strip.
        const int y = r.top + h / 2 + k * std::max(3, h / 7);
        dc.MoveToEx(r.left + w / 2 - arm, y, nullptr);
        dc.LineTo(r.left + w / 2 + arm, y);
      }
      // The previous pen goes back before the next item, and the font after the loop, so the
      // caller's context keeps its own objects.
      dc.SelectObject(pen);
      continue;
    }
    // Filled before the text, which it would otherwise cover. Glyph items have already left the
    // loop pass and show hovering by colour alone.
    if (hot) dc.FillRect(r, ui::docking::getThemeSolidBrush(theme.buttonHover));
    dc.SetTextColor(colour);
    pui::SIZE size{0, 0};
    dc.GetTextExtentPoint32W(i.text.data(), static_cast<int>(i.text.size()), &size);
    // Centred both ways: a text 50 wide and 16 high in an 80 by 30 button starts 15 in and 7 down.
    dc.TextOutW(r.left + (r.right - r.left - size.cx) / 2, r.top + (r.bottom - r.top - th) / 2, i.text.data(),
                static_cast<int>(i.text.size()));
  }
  dc.SelectObject(oldFont);
}

/*
 * Runs popup menus with submenus, columns, scrolling, ticks and stars as a chain of windows linked
 * by parentMenu and childMenu. show makes the root and createMenu builds and measures root and
 * submenus alike. Painting also records where each row landed, and hit testing relies on those
 * records. One window of the chain holds the capture and passes mouse messages on to the menu
 * under the cursor. Every way of closing ends in onDestroy, which unlinks the window and takes its
 * submenus with it.
 */
#include "ui/controls/popups/popup_menu_wnd.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "app/ui_scale.h"
#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "chart/engine/draw/icons.h"
#include "chart/engine/draw/named_images.h"
#include "chart/engine/draw/text_extent_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "core/code_page.h"
#include "platform/gfx/dc.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "ui/docking/buffered_paint.h"
#include "ui/docking/docking_pane_base.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

namespace {

constexpr const char* kMenuClass = "CPopupMenuWnd";
constexpr pui::COLORREF kBackground = 0x000000, kOutline = 0x82604D, kSeparator = 0x808080, kHighlight = 0xD47800,
                        kTickedIcon = 0x808080, kTick = 0x0000FF, kColourFrame = 0xD3D3D3, kStarOn = 0x32C8FF,
                        kStarOff = 0x8C8C8C, kText = 0xFFFFFF, kDisabledText = 0x828282;
constexpr int kWheelRows = 3;

int scaled(int x) { return static_cast<int>(currentUiScale() * static_cast<float>(x) + 0.5f); }

// Returns a reference in either case: without a font in the slot it is an empty static handle,
// which paint tests before selecting it.
const gfx::HFONT& menuFont() {
  static const gfx::HFONT none;
  const ce::HFONT* f = ce::getUIScaleFontSet()->slot(ce::Normal);
  return f != nullptr ? *f : none;
}

int textWidth(const char* text) {
  if (text[0] == '\0') return 0;
  return ce::getCachedTextExtent(&gfx::ScreenMeasuringDC(), text, menuFont()).cx;
}

void textOut(gfx::DC& dc, int x, int y, const char* text, pui::COLORREF colour) {
  dc.SetTextColor(colour);
  dc.TextOutA(x, y, text, static_cast<int>(std::strlen(text)));
}

pui::POINT lparamPoint(pui::LPARAM l) { return pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)}; }

}  // namespace

// The root opened last by show; submenus are not entered here, and onDestroy clears it when that
// root goes.
CPopupMenuWnd* CPopupMenuWnd::currentMenu = nullptr;

CPopupMenuWndItem::CPopupMenuWndItem(int32_t itemId, const char* itemText, bool isTicked) : id(itemId), ticked(isTicked) {
  // Copies at most one byte less than the array holds, cutting longer texts; a null text leaves
  // the array as it was initialised.
  if (itemText != nullptr) std::strncpy(text, itemText, sizeof text - 1);
}

// Works in two ways. With an anchor the menu hangs below it, left edges aligned, and flips to the
// other side where it does not fit: for an anchor from 1800 to 1880, width 200 and a work area
// ending at 1920, x becomes 1880 - 200 = 1680. Without one it starts at the point, or ends there
// for horizontalAlign 1, and keeps 80 pixels from the right and 50 from the bottom.
pui::POINT placePopupMenu(pui::POINT pt, const pui::RECT* anchor, int w, int h, int verticalFlag, int horizontalAlign,
                          const pui::RECT& work) {
  int x = 0, y = 0;
  if (anchor != nullptr) {
    x = anchor->left;
    if (x + w > work.right) x = anchor->right - w;
    y = anchor->bottom;
    if (y + h > work.bottom) y = anchor->top - h;
  } else {
    x = horizontalAlign == 1 ? pt.x - w : pt.x;
    if (x + w > work.right - 80) x = work.right - w - 80;
    y = pt.y;
    if (y + h > work.bottom - 50) y = work.bottom - h - 50;
    // Comes after the bottom check and overrides it. With pt.y = 900, h = 200 and a work area
    // ending at 1040, the check gives 790, but the flag puts the menu's lower edge at the point,
    // so y = 700.
    if (verticalFlag == -1) y = pt.y - h;
  }
  // Inside the work area whatever the request: bottom and right first, then top and left win.
  x = std::max(std::min(x, static_cast<int>(work.right) - w), static_cast<int>(work.left));
  y = std::max(std::min(y, static_cast<int>(work.bottom) - h), static_cast<int>(work.top));
  return pui::POINT{x, y};
}

// The submenu overlaps its parent by 2 pixels, so the cursor crosses without leaving the chain.
// With a parent from 200 to 300, width 150 and a work area ending at 440, 298 + 150 is too far, so
// it goes to the left side at 200 - 150 + 2 = 52.
pui::POINT placeSubmenu(const pui::RECT& parent, int itemTop, int w, int h, const pui::RECT& work) {
  int x = parent.right - 2;
  if (x + w > work.right) x = parent.left - w + 2;
  int y = parent.top + itemTop;
  if (y + h > work.bottom) y = work.bottom - h;
  x = std::max(std::min(x, static_cast<int>(work.right) - w), static_cast<int>(work.left));
  y = std::max(y, static_cast<int>(work.top));
  return pui::POINT{x, y};
}

// Must match the steps by which paint advances y, since the window height and the scroll limit are
// computed from it. With a text height of 18 a normal row takes 24 and a spacer 6; separators and
// column breaks take no height.
int CPopupMenuWnd::rowHeight(const CPopupMenuWndItem& item) const {
  if (item.columnBreak) return 0;
  if (item.spacer) return (textHeight + 6) / 4;
  if (item.isSeparator()) return 0;
  return textHeight + 6;
}

// Creates a hidden-logic-free window for a root or a submenu and reports the size it needs;
// placing, linking and capture are left to the caller. On failure it returns null and leaves size
// unwritten.
CPopupMenuWnd* CPopupMenuWnd::createMenu(const std::vector<CPopupMenuWndItem>& items, int minimumWidth, pui::HWND owner,
                                         pui::SIZE* size) {
  if (!pui::IsClassRegistered(kMenuClass)) pui::RegisterClass(pui::WNDCLASS{kMenuClass, 0, nullptr, nullptr});
  auto* menu = new CPopupMenuWnd;
  // The menu works on its own copy: ticks and stars toggled by clicks change this copy and not the
  // caller's list.
  menu->items = items;
  for (CPopupMenuWndItem& item : menu->items) {
    // Texts filled in by a caller may lack a terminator, and the measuring and drawing below
    // depend on one.
    item.text[sizeof item.text - 1] = '\0';
    item.prefix[sizeof item.prefix - 1] = '\0';
  }
  // "选择"
  if (!menu->create(kMenuClass, u"\u9009\u62e9", pui::WS_POPUP | pui::WS_VISIBLE, pui::WS_EX_TOPMOST,
                    pui::RECT{100, 100, 300, 250}, owner)) {
    delete menu;
    return nullptr;
  }
  menu->textHeight = ce::getUIScaleFontSet()->metrics[ce::TextHeight];
  // Per column: its widest text and its height; the menu is as high as its highest column.
  std::vector<int> widest{0};
  int widestPrefix = 0, height = 0, columnHeight = 0;
  for (const CPopupMenuWndItem& item : menu->items) {
    // A break starts a new column with its own width and a height counted from 0.
    if (item.columnBreak) {
      widest.push_back(0);
      columnHeight = 0;
      continue;
    }
    if (!item.spacer) widest.back() = std::max(widest.back(), textWidth(item.text));
    if (item.prefix[0] != '\0') widestPrefix = std::max(widestPrefix, textWidth(item.prefix));
    columnHeight += menu->rowHeight(item);
    height = std::max(height, columnHeight);
  }
  // A break at the very end opens no column.
  if (widest.size() > 1 && !menu->items.empty() && menu->items.back().columnBreak) widest.pop_back();
  // One prefix width serves all columns, so their texts line up; it is 0 when no item has a
  // prefix.
  menu->prefixWidth = widestPrefix > 0 ? widestPrefix + 10 : 0;
  menu->columnEdges.assign(1, 0);
  // The list holds one more edge than there are columns: text widths of 100 and 60 without
  // prefixes give 0, 180 and 320. Of the extra 80, paint uses 40 before the text for icon or tick,
  // and the rest leaves room for the star or submenu mark.
  for (int w : widest) menu->columnEdges.push_back(menu->columnEdges.back() + w + menu->prefixWidth + 80);
  int width = menu->columnEdges.back();
  // A larger minimum width goes wholly to the last column; the earlier edges stay.
  if (minimumWidth > 0 && minimumWidth > width) {
    width = minimumWidth;
    menu->columnEdges.back() = width;
  }
  *size = pui::SIZE{width, height};
  return menu;
}

CPopupMenuWnd* CPopupMenuWnd::show(pui::POINT screen, const std::vector<CPopupMenuWndItem>& items, Callback command,
                                   int verticalFlag, int horizontalAlign, Callback starToggle, const pui::RECT* anchor,
                                   pui::HWND notify, int32_t tag, int minimumWidth) {
  // Asked before the menu exists, so the answer is the window the user was in; dismiss later gives
  // the activation back to this owner.
  pui::HWND owner = pui::GetActiveWindow();
  if (owner == nullptr)
    if (const auto& frame = ui::docking::paneBaseServices().mainFrameWindow) owner = frame();
  pui::SIZE size{};
  CPopupMenuWnd* menu = createMenu(items, minimumWidth, owner, &size);
  if (menu == nullptr) return nullptr;
  menu->onCommand = std::move(command);
  menu->onStarToggle = std::move(starToggle);
  menu->notifyWindow = notify;
  menu->tag = tag;
  currentMenu = menu;
  const pui::RECT work = ce::getMonitorWorkArea(anchor != nullptr ? pui::POINT{anchor->left, anchor->bottom} : screen);
  // A menu larger than the work area is cut to it; in a one-column menu the rows that no longer
  // fit are reached by scrolling.
  const int w = std::min(static_cast<int>(size.cx), static_cast<int>(work.right - work.left));
  const int h = std::min(static_cast<int>(size.cy), static_cast<int>(work.bottom - work.top));
  const pui::POINT at = placePopupMenu(screen, anchor, w, h, verticalFlag, horizontalAlign, work);
  pui::SetWindowPos(menu->hwnd(), pui::HWND_TOPMOST, at.x, at.y, w, h, pui::SWP_SHOWWINDOW);
  pui::SetActiveWindow(menu->hwnd());
  pui::SetCapture(menu->hwnd());
  return menu;
}

CPopupMenuWnd* CPopupMenuWnd::root() {
  // show sets the command callback and notifyWindow on the root only, so submenus go through here
  // to find them.
  CPopupMenuWnd* m = this;
  while (m->parentMenu != nullptr) m = m->parentMenu;
  return m;
}

CPopupMenuWnd* CPopupMenuWnd::menuAt(pui::POINT screen) {
  CPopupMenuWnd* found = nullptr;
  for (CPopupMenuWnd* m = root(); m != nullptr; m = m->childMenu) {
    pui::RECT r;
    // The search goes on after a hit, so where a submenu overlaps its parent the deeper menu wins.
    if (m->hwnd() != nullptr && pui::GetWindowRect(m->hwnd(), &r) && pui::PtInRect(r, screen)) found = m;
  }
  return found;
}

// Hands a mouse message to the chain's menu under the cursor, with the point converted to that
// window's client. It is posted, so the other menu acts after this handler has returned. False
// means that the point is over this menu or over none.
bool CPopupMenuWnd::forwardToChain(pui::UINT m, pui::WPARAM w, pui::POINT screen) {
  CPopupMenuWnd* under = menuAt(screen);
  if (under == nullptr || under == this) return false;
  pui::POINT p = screen;
  pui::ScreenToClient(under->hwnd(), &p);
  pui::PostMessage(under->hwnd(), m, w, pui::MAKELPARAM(p.x, p.y));
  return true;
}

// Slot k of the painted rectangles belongs to item firstVisible + k. Rows that paint left out have
// empty rectangles and cannot be hit. Returns -1 between rows and over spacers, separators and
// breaks.
int CPopupMenuWnd::itemAt(pui::POINT client) const {
  for (int k = 0; k < trackedCount; ++k) {
    const int i = firstVisible + k;
    const CPopupMenuWndItem& item = items[static_cast<size_t>(i)];
    if (item.spacer || item.isSeparator() || item.columnBreak) continue;
    if (pui::PtInRect(itemRects[static_cast<size_t>(k)], client)) return i;
  }
  return -1;
}

pui::RECT CPopupMenuWnd::itemRect(int i) const {
  const int k = i - firstVisible;
  // A row outside the painted range gives an empty rectangle, whose top of 0 makes openSubmenu
  // align with the parent's upper edge.
  if (k < 0 || k >= trackedCount) return pui::RECT{};
  return itemRects[static_cast<size_t>(k)];
}

// Adds row heights from the end until the client is exceeded; the row after that one is the
// furthest the list may scroll to. Ten rows of 24 in a client of 120 overflow at index 4, so the
// result is 5 and rows 5 to 9 fill the window. If even the last row is too high, its own index is
// returned.
int CPopupMenuWnd::maxFirstVisible() const {
  if (columnEdges.size() > 2) return 0;  // columns never scroll
  pui::RECT client{};
  pui::GetClientRect(hwnd(), &client);
  int height = 0;
  for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) {
    height += rowHeight(items[static_cast<size_t>(i)]);
    if (height > client.bottom) return std::min(i + 1, static_cast<int>(items.size()) - 1);
  }
  return 0;
}

void CPopupMenuWnd::scrollBy(int rows) {
  const int next = std::clamp(firstVisible + rows, 0, std::max(maxFirstVisible(), 0));
  if (next == firstVisible) return;
  // An open submenu stands beside its row, and that row is about to move.
  closeSubmenu();
  firstVisible = next;
  pui::InvalidateRect(hwnd(), nullptr, false);
}

// Draws the rows from firstVisible on and, in the same pass, rebuilds itemRects and trackedCount
// for hit testing. The hovered row is found from the cursor position at each paint, so handlers
// only need to invalidate.
void CPopupMenuWnd::paint() {
  pui::PaintScope scope(hwnd());
  pui::RECT client;
  pui::GetClientRect(hwnd(), &client);
  ui::docking::BufferedPaint buffer(scope.dc(), client);
  gfx::DC& dc = buffer.dc();
  const int dx = buffer.dx(), dy = buffer.dy();
  auto at = [&](pui::RECT r) { return pui::RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; };
  const pui::RECT rc{client.left, client.top, client.right - 1, client.bottom - 1};
  dc.FillRect(at(client), ce::getCachedSolidBrush(kBackground));
  ce::drawRectFrameOrFill(&dc, at(rc), false, 1.0, ce::getCachedPen(1, kOutline), {});
  pui::POINT cursor{};
  pui::GetCursorPos(&cursor);
  pui::ScreenToClient(hwnd(), &cursor);
  const gfx::HGDIOBJ oldFont = menuFont() ? dc.SelectObject(menuFont()) : gfx::HGDIOBJ{};
  dc.SetBkMode(gfx::TRANSPARENT);
  dc.SetTextAlign(gfx::TA_LEFT | gfx::TA_TOP);
  const int h = textHeight;
  const int iconSize = scaled(16);
  const std::string starOn = utf8ToAcpString("★"), starOff = utf8ToAcpString("☆");
  int y = 0;
  // Items draw within their column: its left edge stands where x = 0 stands in a one-column menu.
  std::size_t column = 0;
  int left = 0, right = rc.right;
  auto enterColumn = [&](std::size_t c) {
    column = c;
    left = c < columnEdges.size() ? columnEdges[c] : 0;
    // With edges 0, 180 and 320, column 0 ends at 180, while column 1, the last, runs to the
    // window's frame whatever its edge says.
    right = c + 2 < columnEdges.size() ? columnEdges[c + 1] : rc.right;
  };
  enterColumn(0);
  trackedCount = 0;
  for (int i = firstVisible; i < static_cast<int>(items.size()) && trackedCount < static_cast<int>(kPopupMenuTrackedItems);
       ++i) {
    CPopupMenuWndItem& item = items[static_cast<size_t>(i)];
    const int k = trackedCount++;
    // Emptied first, so rows that leave the loop body early have no area to click.
    itemRects[static_cast<size_t>(k)] = pui::RECT{};
    if (item.columnBreak) {
      // createMenu opened no column for a break at the end, so there is no edge to move to.
      if (column + 2 >= columnEdges.size()) continue;  // a trailing break
      enterColumn(column + 1);
      y = 0;
      const gfx::HGDIOBJ old = dc.SelectObject(ce::getCachedPen(1, kSeparator));
      dc.MoveToEx(left + dx, 1 + dy, nullptr);
      dc.LineTo(left + dx, rc.bottom + dy);
      if (old) dc.SelectObject(old);
      continue;
    }
    // Goes on instead of stopping, because a later column break sets y back to 0 and its rows may
    // be visible.
    if (y >= client.bottom) continue;
    const int P = left + prefixWidth;
    if (item.spacer) {
      y += (h + 6) / 4;
      continue;
    }
    // The line is drawn on the boundary between two rows and y does not advance, in keeping with
    // the height of 0 from rowHeight.
    if (item.isSeparator()) {
      const gfx::HGDIOBJ old = dc.SelectObject(ce::getCachedPen(1, kSeparator));
      dc.MoveToEx(left + dx, y + dy, nullptr);
      dc.LineTo(right + dx, y + dy);
      if (old) dc.SelectObject(old);
      continue;
    }
    // Slightly smaller than the row, which keeps the highlight off the frame and the separators:
    // with h = 18 and y = 0 it spans 1 to 23 of the 24 pixels.
    const pui::RECT r{left + 1, y + 1, right, y + h + 5};
    itemRects[static_cast<size_t>(k)] = r;
    const int mid = y + (h + 6) / 2;
    const bool hot = pui::PtInRect(r, cursor);
    // The row whose submenu is open stays highlighted while the cursor is away in that submenu.
    if (!item.disabled && (hot || openSubmenuIndex == i)) dc.FillRect(at(r), ce::getCachedSolidBrush(kHighlight));
    if (item.ticked) {
      // Icon and tick mark share the same place, so a ticked row with an icon gets a grey
      // background instead of the square; under the cursor the highlight is kept.
      if (item.icon[0] != '\0') {
        if (!hot) dc.FillRect(at(r), ce::getCachedSolidBrush(kTickedIcon));
      } else {
        dc.FillRect(at(pui::RECT{P + 15, mid - 5, P + 25, mid + 5}), ce::getCachedSolidBrush(kTick));
      }
    }
    if (item.showColor) {
      const pui::RECT box{P + 14, mid - 6, P + 26, mid + 6};
      dc.FillRect(at(box), ce::getCachedSolidBrush(item.color));
      dc.FrameRect(at(box), ce::getCachedSolidBrush(kColourFrame));
    }
    if (item.icon[0] != '\0')
      if (const gfx::Image* image = ce::getNamedImage(item.icon)) {
        // Centres the icon in a field 20 wide and in the row's height: size 16 with h = 18 gives
        // offsets of 2 and 4.
        const int ix = P + 10 + (20 - iconSize) / 2, iy = y + (h + 6 - iconSize) / 2;
        ce::drawImageCentered(dc, image, at(pui::RECT{ix, iy, ix + iconSize, iy + iconSize}), iconSize, iconSize, 1.0f);
      }
    if (item.hasStar)
      textOut(dc, right - 30 + dx, y + 3 + dy, item.starred ? starOn.c_str() : starOff.c_str(),
              item.starred ? kStarOn : kStarOff);
    if (item.hasSubmenu()) {
      // Half the height of the submenu mark, never below 3. For h = 18 it is 4, and the mark runs
      // from right - 22 to its tip at right - 18.
      int a = h / 4;
      if (a < 4) a = 3;
      const int baseX = right - a / 2 - 20, tipX = right + a / 2 - 20;
      const gfx::HGDIOBJ old = dc.SelectObject(ce::getCachedPen(1, item.disabled ? kSeparator : kText));
      const pui::POINT mark[3] = {{baseX + dx, mid - a + dy}, {tipX + dx, mid + dy}, {baseX + dx, mid + a + dy}};
      dc.Polyline(mark, 3);
      if (old) dc.SelectObject(old);
    }
    if (prefixWidth > 0 && item.prefix[0] != '\0') textOut(dc, left + 10 + dx, y + 3 + dy, item.prefix, kText);
    textOut(dc, P + 40 + dx, y + 3 + dy, item.text, item.disabled ? kDisabledText : kText);
    y += h + 6;
  }
  // More items above or below: a small mark at that edge.
  if (maxFirstVisible() > 0) {
    const gfx::HGDIOBJ old = dc.SelectObject(ce::getCachedPen(1, kSeparator));
    const int cx = (rc.left + rc.right) / 2;
    if (firstVisible > 0) {
      const pui::POINT up[3] = {{cx - 4 + dx, 6 + dy}, {cx + dx, 2 + dy}, {cx + 4 + dx, 6 + dy}};
      dc.Polyline(up, 3);
    }
    if (firstVisible < maxFirstVisible()) {
      const pui::POINT down[3] = {{cx - 4 + dx, rc.bottom - 6 + dy}, {cx + dx, rc.bottom - 2 + dy}, {cx + 4 + dx, rc.bottom - 6 + dy}};
      dc.Polyline(down, 3);
    }
    if (old) dc.SelectObject(old);
  }
  if (oldFont) dc.SelectObject(oldFont);
}

// Opens the submenu of a row and makes it the end of the chain. Invalid indexes, disabled rows and
// rows without a submenu are ignored, and nothing already open is closed for them.
void CPopupMenuWnd::openSubmenu(int index) {
  if (index < 0 || index >= static_cast<int>(items.size())) return;
  const CPopupMenuWndItem& item = items[static_cast<size_t>(index)];
  if (item.disabled || !item.hasSubmenu()) return;
  // A menu has one child link, so the previous submenu must be gone before the next is attached.
  closeSubmenu();
  pui::SIZE size{};
  const std::vector<CPopupMenuWndItem> subItems = *item.submenu;
  // This window becomes the owner, which keeps the submenu above it and has the system destroy it
  // together with its parent.
  CPopupMenuWnd* sub = createMenu(subItems, 0, hwnd(), &size);
  // On failure this menu is left without a child and with the capture that closeSubmenu took back.
  if (sub == nullptr) return;
  sub->parentMenu = this;
  childMenu = sub;
  openSubmenuIndex = index;
  pui::RECT own;
  pui::GetWindowRect(hwnd(), &own);
  const pui::RECT work = ce::getMonitorWorkArea(pui::POINT{own.right, own.top});
  const int w = std::min(static_cast<int>(size.cx), static_cast<int>(work.right - work.left));
  const int h = std::min(static_cast<int>(size.cy), static_cast<int>(work.bottom - work.top));
  const pui::POINT at = placeSubmenu(own, itemRect(index).top, w, h, work);
  // Shown without activation, so the root stays the active window and goes on receiving the keys.
  pui::SetWindowPos(sub->hwnd(), pui::HWND_TOPMOST, at.x, at.y, w, h, pui::SWP_SHOWWINDOW | pui::SWP_NOACTIVATE);
  // The newest menu holds the capture; moves and clicks over its parents reach them through
  // forwardToChain.
  pui::SetCapture(sub->hwnd());
  pui::InvalidateRect(hwnd(), nullptr, false);
}

void CPopupMenuWnd::closeSubmenu() {
  CPopupMenuWnd* sub = childMenu;
  childMenu = nullptr;
  openSubmenuIndex = -1;
  if (sub != nullptr) {
    // Both links are cut before the window is destroyed. Its onDestroy runs inside DestroyWindow
    // and would otherwise treat this menu as its parent and repeat the clean-up.
    sub->parentMenu = nullptr;
    if (sub->hwnd() != nullptr) pui::DestroyWindow(sub->hwnd());
  }
  // Taken back even if no submenu was open, so after this call the capture is at this menu.
  pui::SetCapture(hwnd());
  pui::InvalidateRect(hwnd(), nullptr, false);
}

// Closes the whole chain from its root, whichever member is asked. This object may be gone on
// return, so callers must not use members afterwards.
void CPopupMenuWnd::dismiss() {
  CPopupMenuWnd* top = root();
  const pui::HWND active = pui::GetActiveWindow();
  bool ours = false;
  for (CPopupMenuWnd* m = top; m != nullptr; m = m->childMenu) ours = ours || m->hwnd() == active;
  const pui::HWND owner = pui::GetWindow(top->hwnd(), pui::GW_OWNER);
  // The owner is activated while the menu still exists, so the system does not choose another
  // window itself. It is done only if a menu of this chain is active; otherwise the activation
  // would be pulled from a window the user has moved to.
  if (ours && owner != nullptr && pui::IsWindow(owner)) pui::SetActiveWindow(owner);
  pui::DestroyWindow(top->hwnd());
}

// Sorts a click by the menu under it: none closes the chain, another menu gets the click
// forwarded, and this one acts on its own row. Opening a submenu, toggling a star or toggling a
// checkable row leaves the menu open; a plain command closes it.
void CPopupMenuWnd::onLButtonDown(pui::POINT client, pui::POINT screen) {
  CPopupMenuWnd* under = menuAt(screen);
  if (under == nullptr) {
    dismiss();
    return;
  }
  if (under != this) {
    forwardToChain(pui::WM_LBUTTONDOWN, 0, screen);
    return;
  }
  const int i = itemAt(client);
  if (i < 0) return;
  CPopupMenuWndItem& item = items[static_cast<size_t>(i)];
  if (item.disabled) return;
  if (item.hasSubmenu()) {
    if (openSubmenuIndex == i) closeSubmenu();
    else openSubmenu(i);
    return;
  }
  pui::RECT rc;
  pui::GetClientRect(hwnd(), &rc);
  // The right end of the row belongs to the star. The zone begins a few pixels before the drawn
  // star, and a click there does not run the command.
  if (item.hasStar && client.x >= rc.right - 35) {
    item.starred = !item.starred;
    // The callback gets the id and text but not the new state, which has already been flipped.
    if (onStarToggle) onStarToggle(item.id, item.text);
    pui::InvalidateRect(hwnd(), nullptr, false);
    return;
  }
  CPopupMenuWnd* top = root();
  if (item.checkable) {
    item.ticked = !item.ticked;
    pui::InvalidateRect(hwnd(), nullptr, false);
    // Runs last in this branch, after the flip and the invalidation, so no member is used once the
    // callback has had its turn.
    if (top->onCommand) top->onCommand(item.id, item.text);
    return;
  }
  // Without a command callback a click on a plain row does nothing and the menu stays open.
  if (!top->onCommand) return;
  // The chain goes first; the callback runs on copies, so it may open another menu.
  Callback command = top->onCommand;
  const int id = item.id;
  char text[128];
  std::memcpy(text, item.text, sizeof text);
  text[127] = '\0';
  dismiss();
  command(id, text);
}

// Over this menu it repaints the highlight and opens or closes the submenu to match the row. Over
// another menu of the chain it forwards the move, and outside the chain it tells the root's notify
// window.
void CPopupMenuWnd::onMouseMove(pui::POINT client, pui::POINT screen) {
  CPopupMenuWnd* under = menuAt(screen);
  if (under != nullptr && under != this) {
    forwardToChain(pui::WM_MOUSEMOVE, 0, screen);
    return;
  }
  if (under == this) {
    pui::InvalidateRect(hwnd(), nullptr, false);
    const int i = itemAt(client);
    // Over a separator or spacer the open submenu is left alone, so crossing one does not close
    // it.
    if (i >= 0) {
      const CPopupMenuWndItem& item = items[static_cast<size_t>(i)];
      if (!item.hasSubmenu() || item.disabled) {
        if (childMenu != nullptr) closeSubmenu();
      } else if (openSubmenuIndex != i) {
        openSubmenu(i);
      }
    }
    return;
  }
  CPopupMenuWnd* top = root();
  // Mouse moves can arrive without a change of position, so a point is posted only if it differs
  // from the last one. That point is kept on the root, since the capture may be at a different
  // menu each time.
  if (top->notifyWindow != nullptr && pui::IsWindow(top->notifyWindow) &&
      (screen.x != top->lastNotifyPoint.x || screen.y != top->lastNotifyPoint.y)) {
    top->lastNotifyPoint = screen;
    pui::PostMessage(top->notifyWindow, kPopupMenuOutsideMoveMessage, static_cast<pui::WPARAM>(screen.x),
                     static_cast<pui::LPARAM>(screen.y));
  }
}

// Unlinks the menu whichever way its window is destroyed, first from its child and then from its
// parent.
void CPopupMenuWnd::onDestroy() {
  if (CPopupMenuWnd* sub = childMenu) {
    childMenu = nullptr;
    openSubmenuIndex = -1;
    // Cleared before the child is destroyed, so the child does not give the capture to this
    // window, which is going away.
    sub->parentMenu = nullptr;
    if (sub->hwnd() != nullptr) pui::DestroyWindow(sub->hwnd());
  }
  if (pui::GetCapture() == hwnd()) pui::ReleaseCapture();
  // Still set only when the window went by another way than closeSubmenu; the parent then forgets
  // it and takes the capture back.
  if (CPopupMenuWnd* parent = parentMenu) {
    parentMenu = nullptr;
    parent->childMenu = nullptr;
    parent->openSubmenuIndex = -1;
    if (parent->hwnd() != nullptr) {
      pui::SetCapture(parent->hwnd());
      pui::InvalidateRect(parent->hwnd(), nullptr, false);
    }
  }
  // A newer menu may already stand here, and its entry must survive the end of this one.
  if (currentMenu == this) currentMenu = nullptr;
}

pui::LRESULT CPopupMenuWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_LBUTTONDOWN:
    case pui::WM_MOUSEMOVE: {
      const pui::POINT client = lparamPoint(l);
      pui::POINT screen = client;
      pui::ClientToScreen(hwnd(), &screen);
      if (m == pui::WM_LBUTTONDOWN) onLButtonDown(client, screen);
      else onMouseMove(client, screen);
      return 0;
    }
    case pui::WM_MOUSEWHEEL: {
      // Wheel messages carry screen coordinates, unlike the button and move messages above, so
      // there is no conversion.
      const pui::POINT screen = lparamPoint(l);
      CPopupMenuWnd* under = menuAt(screen);
      if (under == nullptr) under = this;
      // Only the sign of the wheel step counts: a turn away from the user moves up 3 rows, a turn
      // towards the user moves down 3.
      under->scrollBy(pui::GET_WHEEL_DELTA_WPARAM(w) > 0 ? -kWheelRows : kWheelRows);
      return 0;
    }
    case pui::WM_KEYDOWN: {
      if (w != pui::VK_ESCAPE) break;
      // The key comes to the active window of the chain, its root; submenus open without activation.
      CPopupMenuWnd* newest = root();
      while (newest->childMenu != nullptr) newest = newest->childMenu;
      // Escape closes one level at a time: with a root and two submenus open, the first press
      // removes the deepest and the third ends the menu.
      if (newest->parentMenu != nullptr) newest->parentMenu->closeSubmenu();
      else dismiss();
      return 0;
    }
    case pui::WM_PAINT:
      paint();
      return 0;
    case pui::WM_ACTIVATE:
      // With a submenu open the capture belongs further down the chain, so activation must not
      // draw it back here.
      if (pui::LOWORD(w) != pui::WA_INACTIVE && childMenu == nullptr) pui::SetCapture(hwnd());
      return 0;
    case pui::WM_ACTIVATEAPP:
      // The switch to another application closes the menu directly, without dismiss, so no owner
      // window is activated.
      if (w == 0) pui::DestroyWindow(hwnd());
      return 0;
    case pui::WM_DESTROY:
      onDestroy();
      return 0;
    default:
      break;
  }
  return defWindowProc(m, w, l);
}

}  // namespace ui::controls

#pragma once
// The program's own popup menu: a top-most self-drawn window listing items with optional left-column
// prefixes, icons (built-in named images), colour boxes, tick marks, star toggles and cascading
// submenus. A menu and its open submenus form a chain of windows that share one mouse capture (the
// newest submenu holds it; mouse input over another window of the chain is passed on to it). A
// command closes the chain and then runs its callback, on a copy, so the callback may open another
// menu; checkable items and star toggles keep the chain open; a click outside every window of the
// chain, or the application losing the activation, closes it without a callback. Escape closes the
// newest submenu of the chain, or the menu itself when none is open, also without a callback.
//
// No item is lost: a menu taller than its monitor's work area scrolls by the wheel (three items a
// notch), and every menu and submenu is placed inside the work area. Items may stand in columns side
// by side, each as wide as its own widest text (a menu of columns does not scroll). Texts are GBK, drawn in the Normal
// font of the UI font set. UI thread only; the objects delete themselves after their windows are gone.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/window.h"

namespace ui::controls {

struct CPopupMenuWndItem {
  int32_t id = 0;            // reported on a click
  char text[128] = {};       // GBK, at most 127 bytes; "-" at the start makes a separator line
  bool ticked = false;
  char icon[64] = {};        // a built-in image's name, drawn before the text; empty for none
  bool hasStar = false;      // a star toggle at the right end
  bool starred = false;
  bool disabled = false;     // grey, no highlight, no click, no submenu
  bool showColor = false;    // `color` as a colour box
  bool spacer = false;       // a blank gap of a quarter row
  platform::ui::COLORREF color = 0;
  char prefix[32] = {};      // the left column's text
  std::shared_ptr<std::vector<CPopupMenuWndItem>> submenu;
  bool checkable = false;    // a click toggles `ticked` and reports, the menu staying open
  bool columnBreak = false;  // the end of a column of groups: the next items start a new column

  CPopupMenuWndItem() = default;
  // Every other field cleared; the text cut to 127 bytes.
  CPopupMenuWndItem(int32_t id, const char* text, bool ticked);

  bool isSeparator() const { return text[0] == '-'; }
  bool hasSubmenu() const { return submenu && !submenu->empty(); }
};

inline constexpr platform::ui::UINT kPopupMenuOutsideMoveMessage = 0xC21;
inline constexpr size_t kPopupMenuTrackedItems = 100;

class CPopupMenuWnd : public platform::ui::Window {
 public:
  using Callback = std::function<void(int id, char* text)>;

  // Opens a menu at a screen point, or below (else above) an anchor rectangle. verticalFlag −1 opens
  // it above the point; horizontalAlign 1 puts its right edge at the point. The root menu, or null when
  // its window could not be made (the callbacks are dropped then).
  static CPopupMenuWnd* show(platform::ui::POINT screen, const std::vector<CPopupMenuWndItem>& items, Callback onCommand,
                             int verticalFlag = 0, int horizontalAlign = 0, Callback onStarToggle = {},
                             const platform::ui::RECT* anchor = nullptr, platform::ui::HWND notifyWindow = nullptr,
                             int32_t tag = 0, int minimumWidth = 0);
  // Closes the whole chain this menu belongs to.
  void dismiss();

  // The menu last opened with show, null once it is gone.
  static CPopupMenuWnd* currentMenu;

  Callback onCommand;
  Callback onStarToggle;
  std::vector<CPopupMenuWndItem> items;
  // The rectangles of the items drawn by the last paint, from `firstVisible` on (client coordinates).
  std::array<platform::ui::RECT, kPopupMenuTrackedItems> itemRects{};
  int32_t trackedCount = 0;
  int32_t firstVisible = 0;  // the first item shown when the menu scrolls
  int32_t textHeight = 0;
  int32_t prefixWidth = 0;
  platform::ui::HWND notifyWindow = nullptr;
  int32_t tag = 0;
  platform::ui::POINT lastNotifyPoint{-32768, -32768};
  CPopupMenuWnd* parentMenu = nullptr;
  CPopupMenuWnd* childMenu = nullptr;
  int32_t openSubmenuIndex = -1;
  // The left edges of the menu's columns (an item with columnBreak starts the next one), and the
  // right edge of the last; one column unless the items break.
  std::vector<int> columnEdges;

  // The item whose drawn rectangle holds the client point, or -1; separators and spacers never.
  int itemAt(platform::ui::POINT client) const;
  // The rectangle of item i as the last paint drew it (empty when not shown).
  platform::ui::RECT itemRect(int i) const;
  void openSubmenu(int index);
  void closeSubmenu();
  void scrollBy(int rows);
  int maxFirstVisible() const;

  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;
  void postNcDestroy() override { delete this; }

 private:
  CPopupMenuWnd() = default;
  static CPopupMenuWnd* createMenu(const std::vector<CPopupMenuWndItem>& items, int minimumWidth,
                                   platform::ui::HWND owner, platform::ui::SIZE* size);
  int rowHeight(const CPopupMenuWndItem& item) const;
  CPopupMenuWnd* root();
  CPopupMenuWnd* menuAt(platform::ui::POINT screen);
  bool forwardToChain(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::POINT screen);
  void paint();
  void onLButtonDown(platform::ui::POINT client, platform::ui::POINT screen);
  void onMouseMove(platform::ui::POINT client, platform::ui::POINT screen);
  void onDestroy();
};

// Where a menu of w × h opens (pure geometry, in screen coordinates), inside the work area.
platform::ui::POINT placePopupMenu(platform::ui::POINT point, const platform::ui::RECT* anchor, int w, int h,
                                   int verticalFlag, int horizontalAlign, const platform::ui::RECT& work);
// Where a submenu of w × h opens beside its parent's window rectangle, item top `itemTop` (client).
platform::ui::POINT placeSubmenu(const platform::ui::RECT& parent, int itemTop, int w, int h,
                                 const platform::ui::RECT& work);

}  // namespace ui::controls

#pragma once
// The nine link groups of panes: their colours, menu commands (1030-1035, 1037-1039; 1036 is the
// "hide strategies and algorithmic trading" item) and the menu that chooses one. UI thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/types.h"

namespace ui::docking {

constexpr int kLinkGroupCount = 9;
constexpr platform::ui::UINT kHideStrategyCommand = 1036;

extern const platform::ui::COLORREF linkGroupColors[kLinkGroupCount];
// The colour of a group id taken modulo 9 (negative ids too).
platform::ui::COLORREF linkGroupColour(int32_t group);
// The menu command of a group 0..8, 0 for any other.
platform::ui::UINT linkGroupCommand(int group);
// The group of a menu command, -1 for any other id.
int linkGroupFromCommand(platform::ui::UINT command);
// The menu text of a group (GBK).
const char* linkGroupMenuText(int group);

// One item of the group menu: a group with the swatch of its colour, a separator, or the hide item.
struct LinkGroupMenuItem {
    platform::ui::UINT id = 0;  // 0 for a separator
    std::string gbkText;
    bool checked = false;
    bool swatch = false;
    platform::ui::COLORREF colour = 0;
};
// The menu items: group 0, a separator, groups 1 to 8; with the hide item a separator and 1036.
std::vector<LinkGroupMenuItem> linkGroupMenuItems(bool withHideItem, bool hideItemChecked);
// Shows the items at a screen point and calls `chosen` with the id picked (not for a dismissal). The
// program installs its own popup menu, which draws the swatches; without one the native menu shows
// the texts only.
using LinkGroupMenuPresenter = std::function<void(platform::ui::HWND owner, const std::vector<LinkGroupMenuItem>& items,
                                                  platform::ui::POINT screen, std::function<void(platform::ui::UINT)> chosen)>;
void installLinkGroupMenuPresenter(LinkGroupMenuPresenter presenter);

// Opens the group menu at the anchor's bottom-left corner (client rectangle of the owner), or one
// pixel below the cursor; a chosen item posts WM_COMMAND (id, 0) to the owner. Nothing without a window.
void showLinkGroupMenu(platform::ui::HWND owner, bool withHideItem, bool hideItemChecked,
                       const platform::ui::RECT* anchor);

}  // namespace ui::docking

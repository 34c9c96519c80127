#pragma once
// The native popup menu (TrackPopupMenu). Tests answer menus through a responder instead of the
// toolkit's nested menu loop. UI thread only.

#include <functional>
#include <string>

#include "platform/ui/types.h"

namespace platform::ui {

constexpr UINT MF_STRING = 0x0000, MF_GRAYED = 0x0001, MF_DISABLED = 0x0002, MF_CHECKED = 0x0008,
               MF_POPUP = 0x0010, MF_SEPARATOR = 0x0800;
constexpr UINT TPM_LEFTALIGN = 0x0000, TPM_CENTERALIGN = 0x0004, TPM_RIGHTALIGN = 0x0008,
               TPM_TOPALIGN = 0x0000, TPM_BOTTOMALIGN = 0x0020, TPM_NONOTIFY = 0x0080,
               TPM_RETURNCMD = 0x0100, TPM_RIGHTBUTTON = 0x0002;

HMENU CreatePopupMenu();
// MF_POPUP: `id` is the HMENU of a sub-menu (the parent then owns it).
bool AppendMenuW(HMENU m, UINT flags, uintptr_t id, const char16_t* text);
bool DestroyMenu(HMENU m);
int GetMenuItemCount(HMENU m);

// Shows the menu at (x, y) in screen coordinates. TPM_RETURNCMD: answers the chosen id (0: none);
// otherwise answers non-zero when an item was chosen and posts WM_COMMAND(id) to `owner`.
UINT TrackPopupMenu(HMENU m, UINT tpm, int x, int y, HWND owner);

// A responder answers the id to choose (0: the menu is dismissed) in place of the user.
void SetMenuTestResponder(std::function<UINT(HMENU)> responder);

struct MenuItemInfo {
    UINT flags;
    uintptr_t id;
    std::u16string text;
};
// The items of a menu, for responders and tests.
bool GetMenuItem(HMENU m, int index, MenuItemInfo* out);

}  // namespace platform::ui

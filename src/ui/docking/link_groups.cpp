/*
 * Keeps colours, command ids and texts of the link groups in parallel tables indexed by group
 * number, and builds the group menu from them. The menu goes to an installed presenter if there is
 * one, else to a native popup. Either way a choice ends in the same callback, which posts the
 * command to the owner window; linkGroupFromCommand turns that id back into a group.
 */
#include "ui/docking/link_groups.h"

#include <string>

#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"

namespace ui::docking {

namespace pui = platform::ui;

// COLORREF holds red in the lowest byte, so 0x0000FF is red and not blue.
const pui::COLORREF linkGroupColors[kLinkGroupCount] = {0x808080, 0x0000FF, 0x00A5FF, 0x00FF00, 0xFF9966,
                                                         0xFF901E, 0xDC46A0, 0xEBEBEB, 0xB469FF};

namespace {
// The ids skip 1036, the hide item, so a group is not the command less 1030: group 5 is 1035 but
// group 6 is 1037.
constexpr pui::UINT kCommands[kLinkGroupCount] = {1030, 1031, 1032, 1033, 1034, 1035, 1037, 1038, 1039};
constexpr const char* kTexts[kLinkGroupCount] = {"\xC8\xB1\xCA\xA1\xD7\xE9", "\xB5\xDA\xD2\xBB\xD7\xE9",
                                                 "\xB5\xDA\xB6\xFE\xD7\xE9", "\xB5\xDA\xC8\xFD\xD7\xE9",
                                                 "\xB5\xDA\xCB\xC4\xD7\xE9", "\xB5\xDA\xCE\xE5\xD7\xE9",
                                                 "\xB5\xDA\xC1\xF9\xD7\xE9", "\xB5\xDA\xC6\xDF\xD7\xE9",
                                                 "\xB5\xDA\xB0\xCB\xD7\xE9"};
// "不显示策略和算法交易"
constexpr const char* kHideText = "\xB2\xBB\xCF\xD4\xCA\xBE\xB2\xDF\xC2\xD4\xBA\xCD\xCB\xE3\xB7\xA8\xBD\xBB\xD2\xD7";
}  // namespace

pui::COLORREF linkGroupColour(int32_t group) {
    // The remainder in C++ keeps the sign, hence the second step: -1 gives -1, then 8, and stays
    // 8; 10 gives 1.
    const int32_t m = ((group % kLinkGroupCount) + kLinkGroupCount) % kLinkGroupCount;
    return linkGroupColors[m];
}

pui::UINT linkGroupCommand(int group) { return group >= 0 && group < kLinkGroupCount ? kCommands[group] : 0; }

int linkGroupFromCommand(pui::UINT command) {
    for (int g = 0; g < kLinkGroupCount; ++g)
        if (kCommands[g] == command) return g;
    return -1;
}

const char* linkGroupMenuText(int group) { return group >= 0 && group < kLinkGroupCount ? kTexts[group] : ""; }

namespace {
LinkGroupMenuPresenter& presenter() {
    // Built at first use, so a presenter can be installed at any point of program start.
    static LinkGroupMenuPresenter p;
    return p;
}
}  // namespace

void installLinkGroupMenuPresenter(LinkGroupMenuPresenter p) { presenter() = std::move(p); }

std::vector<LinkGroupMenuItem> linkGroupMenuItems(bool withHideItem, bool hideItemChecked) {
    std::vector<LinkGroupMenuItem> items;
    // Indexes the tables without a range check; the calls below pass 0 to 8 only.
    auto group = [&](int g) { items.push_back(LinkGroupMenuItem{kCommands[g], kTexts[g], false, true, linkGroupColors[g]}); };
    group(0);
    items.push_back(LinkGroupMenuItem{0, "-", false, false, 0});
    for (int g = 1; g < kLinkGroupCount; ++g) group(g);
    if (withHideItem) {
        // Id 0 marks a separator, so no real command may be 0. The list has 10 items, or 12 with
        // the hide item.
        items.push_back(LinkGroupMenuItem{0, "-", false, false, 0});
        items.push_back(LinkGroupMenuItem{kHideStrategyCommand, kHideText, hideItemChecked, false, 0});
    }
    return items;
}

void showLinkGroupMenu(pui::HWND owner, bool withHideItem, bool hideItemChecked, const pui::RECT* anchor) {
    if (owner == nullptr || !pui::IsWindow(owner)) return;
    const std::vector<LinkGroupMenuItem> items = linkGroupMenuItems(withHideItem, hideItemChecked);
    pui::POINT at{0, 0};
    if (anchor != nullptr) {
        at = pui::POINT{anchor->left, anchor->bottom};
        pui::ClientToScreen(owner, &at);
    } else {
        pui::GetCursorPos(&at);
        at.y += 1;
    }
    // Takes the owner by value because a presenter may call it after this function has returned;
    // the window can be gone by then, so it is tested again. Posting lets the menu finish before
    // the owner handles the command.
    auto choose = [owner](pui::UINT id) {
        if (id != 0 && pui::IsWindow(owner)) pui::PostMessage(owner, pui::WM_COMMAND, id, 0);
    };
    if (presenter()) {
        presenter()(owner, items, at, choose);
        return;
    }
    pui::HMENU menu = pui::CreatePopupMenu();
    for (const LinkGroupMenuItem& item : items) {
        if (item.id == 0) {
            pui::AppendMenuW(menu, pui::MF_SEPARATOR, 0, nullptr);
            continue;
        }
        const std::u16string text = platform::os::gbkToUtf16(item.gbkText);
        pui::AppendMenuW(menu, pui::MF_STRING | (item.checked ? pui::MF_CHECKED : 0), item.id, text.c_str());
    }
    // TPM_RETURNCMD makes the call return the picked id instead of sending it, and 0 on dismissal,
    // which choose ignores.
    const pui::UINT chosen = pui::TrackPopupMenu(menu, pui::TPM_RETURNCMD | pui::TPM_LEFTALIGN, at.x, at.y, owner);
    pui::DestroyMenu(menu);
    choose(chosen);
}

}  // namespace ui::docking

#include "platform/ui/menu.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>

#include <map>
#include <memory>
#include <vector>

#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"

namespace platform::ui {
namespace {

struct Menu {
    std::vector<MenuItemInfo> items;
};

std::map<HMENU, std::unique_ptr<Menu>> g_menus;
uintptr_t g_nextMenu = 1;
std::function<UINT(HMENU)> g_responder;

Menu* find(HMENU m) {
    auto it = g_menus.find(m);
    return it == g_menus.end() ? nullptr : it->second.get();
}

void build(QMenu& q, Menu& m) {
    for (const MenuItemInfo& it : m.items) {
        if (it.flags & MF_SEPARATOR) {
            q.addSeparator();
            continue;
        }
        QString text = QString::fromUtf16(it.text.data(), static_cast<qsizetype>(it.text.size()));
        if (it.flags & MF_POPUP) {
            if (Menu* sub = find(reinterpret_cast<HMENU>(it.id))) build(*q.addMenu(text), *sub);
            continue;
        }
        QAction* a = q.addAction(text);
        a->setData(QVariant::fromValue<qulonglong>(it.id));
        a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
        if (it.flags & MF_CHECKED) {
            a->setCheckable(true);
            a->setChecked(true);
        }
    }
}

bool holds(Menu& m, uintptr_t id) {
    for (const MenuItemInfo& it : m.items) {
        if (it.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) continue;
        if (it.flags & MF_POPUP) {
            if (Menu* sub = find(reinterpret_cast<HMENU>(it.id)); sub && holds(*sub, id)) return true;
        } else if (it.id == id) {
            return true;
        }
    }
    return false;
}

}  // namespace

HMENU CreatePopupMenu() {
    HMENU h = reinterpret_cast<HMENU>(g_nextMenu++);
    g_menus[h] = std::make_unique<Menu>();
    return h;
}

bool AppendMenuW(HMENU m, UINT flags, uintptr_t id, const char16_t* text) {
    Menu* menu = find(m);
    if (!menu) return false;
    if ((flags & MF_POPUP) && !find(reinterpret_cast<HMENU>(id))) return false;
    menu->items.push_back(MenuItemInfo{flags, id, text ? std::u16string(text) : std::u16string()});
    return true;
}

bool DestroyMenu(HMENU m) {
    Menu* menu = find(m);
    if (!menu) return false;
    std::vector<HMENU> subs;
    for (const MenuItemInfo& it : menu->items)
        if (it.flags & MF_POPUP) subs.push_back(reinterpret_cast<HMENU>(it.id));
    g_menus.erase(m);
    for (HMENU s : subs) DestroyMenu(s);
    return true;
}

int GetMenuItemCount(HMENU m) {
    Menu* menu = find(m);
    return menu ? static_cast<int>(menu->items.size()) : -1;
}

bool GetMenuItem(HMENU m, int index, MenuItemInfo* out) {
    Menu* menu = find(m);
    if (!menu || !out || index < 0 || index >= static_cast<int>(menu->items.size())) return false;
    *out = menu->items[static_cast<size_t>(index)];
    return true;
}

UINT TrackPopupMenu(HMENU m, UINT tpm, int x, int y, HWND owner) {
    Menu* menu = find(m);
    if (!menu) return 0;
    uintptr_t chosen = 0;
    if (g_responder) {
        chosen = g_responder(m);
        if (chosen && !holds(*menu, chosen)) chosen = 0;  // a disabled or foreign id chooses nothing
    } else {
        QMenu q;
        build(q, *menu);
        QSize size = q.sizeHint();
        int left = (tpm & TPM_RIGHTALIGN) ? x - size.width() : (tpm & TPM_CENTERALIGN) ? x - size.width() / 2 : x;
        int top = (tpm & TPM_BOTTOMALIGN) ? y - size.height() : y;
        if (QAction* a = q.exec(QPoint(left, top))) chosen = static_cast<uintptr_t>(a->data().toULongLong());
    }
    if (tpm & TPM_RETURNCMD) return static_cast<UINT>(chosen);
    if (chosen && owner && !(tpm & TPM_NONOTIFY)) PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<int>(chosen), 0), 0);
    return chosen ? 1 : 0;
}

void SetMenuTestResponder(std::function<UINT(HMENU)> responder) { g_responder = std::move(responder); }

}  // namespace platform::ui

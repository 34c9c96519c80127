// Keyboard routing, key state, focus, activation and enabling.
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <array>
#include <atomic>

#include "platform/ui/input.h"
#include "platform/ui/input_router.h"
#include "platform/ui/host.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "platform/ui/window_table.h"

namespace platform::ui {

namespace {

using namespace detail;

HWND g_focus = nullptr;
HWND g_active = nullptr;

std::array<std::atomic<uint8_t>, 256> g_keys{};  // 0x80 down, 0x01 toggled

// The activations asked of the window system whose answer has not come yet, oldest first. The window
// system answers each in turn, some time later: the answer to an activation asked before a later one
// is stale. Taken for the user's choice, it would ask for that window again, whose answer would come
// after the later one's, and so on: the two would take the activation (and the front) from each other
// for ever.
constexpr size_t kAskedMax = 8;
std::array<HWND, kAskedMax> g_asked{};
size_t g_askedCount = 0;

void noteAsked(HWND h) {
    // Asked again before the window system got to the first: it has nothing to answer the second time.
    if (g_askedCount != 0 && g_asked[g_askedCount - 1] == h) return;
    if (g_askedCount == kAskedMax) {
        std::move(g_asked.begin() + 1, g_asked.end(), g_asked.begin());
        --g_askedCount;
    }
    g_asked[g_askedCount++] = h;
}

// Takes the window system's activation of `h` off the activations asked; true when it answers one
// asked before another that is still to come. One nobody asked for (the toolkit's own on a show, a
// window manager's) while answers are awaited is older than the last one asked: it is not followed
// either.
bool staleAnswer(HWND h) {
    const auto end = g_asked.begin() + static_cast<std::ptrdiff_t>(g_askedCount);
    const auto at = std::find(g_asked.begin(), end, h);
    if (at == end) return g_askedCount != 0;
    std::move(at + 1, end, g_asked.begin());
    g_askedCount = static_cast<size_t>(end - (at + 1));
    return g_askedCount != 0;
}

// The window system will answer an activation of the window: it is shown, takes activation and is
// not the active one there already (nor about to be, by an answer still to come).
bool answerComes(const WindowRecord& rec) {
    if (!(rec.style & WS_VISIBLE) || (rec.exStyle & WS_EX_NOACTIVATE) || rec.widget == nullptr) return false;
    if (g_askedCount != 0) return g_asked[g_askedCount - 1] != rec.handle;
    return QApplication::activeWindow() != static_cast<QWidget*>(rec.widget);
}

void setKey(int vk, bool down) {
    if (vk <= 0 || vk > 255) return;
    uint8_t v = g_keys[static_cast<size_t>(vk)].load();
    if (down && !(v & 0x80)) v ^= 0x01;
    v = static_cast<uint8_t>(down ? (v | 0x80) : (v & ~0x80));
    g_keys[static_cast<size_t>(vk)] = v;
}

}  // namespace

namespace detail {

void setKeyDown(int vk, bool down) {
    setKey(vk, down);
    switch (vk) {
    case VK_SHIFT: setKey(VK_LSHIFT, down); break;
    case VK_CONTROL: setKey(VK_LCONTROL, down); break;
    case VK_MENU: setKey(VK_LMENU, down); break;
    default: break;
    }
}

bool routeKey(HWND receivingTop, const KeyInput& in) {
    // Modifier state follows the event, so keys pressed before the window was ours count.
    if (in.vk != VK_SHIFT) setKeyDown(VK_SHIFT, in.shift);
    if (in.vk != VK_CONTROL) setKeyDown(VK_CONTROL, in.ctrl);
    if (in.vk != VK_MENU) setKeyDown(VK_MENU, in.alt);
    setKeyDown(in.vk, in.down);
    HWND target = g_focus ? g_focus : (g_active ? g_active : receivingTop);
    if (!target || !chainEnabled(target)) return true;
    const bool sys = (in.alt && !in.ctrl) || in.vk == VK_F10 || (in.vk == VK_MENU);
    const UINT m = in.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM l = 1 | (static_cast<LPARAM>(in.scan & 0xFF) << 16) | (in.extended ? (LPARAM{1} << 24) : 0) |
               (in.alt ? (LPARAM{1} << 29) : 0);
    if (!in.down) l |= (LPARAM{1} << 30) | (LPARAM{1} << 31);
    else if (in.autoRepeat) l |= LPARAM{1} << 30;
    if (dispatchQueued(target, m, static_cast<WPARAM>(in.vk), l)) return true;
    if (!in.down || !lookup(target)) return true;
    // What TranslateMessage makes of the key.
    std::u16string chars;
    if (in.ctrl && !in.alt && in.vk >= 'A' && in.vk <= 'Z') {
        chars.push_back(static_cast<char16_t>(in.vk - 'A' + 1));
    } else if (in.vk == VK_ESCAPE || in.vk == VK_RETURN || in.vk == VK_BACK || in.vk == VK_TAB) {
        chars.push_back(static_cast<char16_t>(in.vk == VK_ESCAPE ? 0x1B : in.vk == VK_RETURN ? 0x0D
                                              : in.vk == VK_BACK ? 0x08 : 0x09));
    } else {
        for (char16_t c : in.text)
            if (c >= 0x20 && c != 0x7F) chars.push_back(c);
    }
    for (char16_t c : chars) {
        if (!lookup(target)) break;
        dispatchQueued(target, sys ? WM_SYSCHAR : WM_CHAR, c, l);
    }
    return true;
}

void onNativeActivation(HWND top, bool active) {
    WindowRecord* rec = lookup(top);
    if (!rec) return;
    if (active) {
        if (staleAnswer(top)) return;
        if (g_active != top && !(rec->exStyle & WS_EX_NOACTIVATE)) SetActiveWindow(top);
    } else if (g_active == top && g_askedCount == 0) {
        QWidget* now = QApplication::activeWindow();
        // The toolkit may activate one of our no-activate windows natively (a tool window without
        // the top-most flag, such as a completion list): the activation stays where it was.
        for (HWND h : topLevels()) {
            const WindowRecord* other = lookup(h);
            if (other && now && other->widget == now && (other->exStyle & WS_EX_NOACTIVATE)) return;
        }
        // Another program's window (or a toolkit dialog) took the activation.
        if (now == nullptr || now != rec->widget) SetActiveWindow(nullptr);
    }
}

void onApplicationActive(bool active) {
    for (HWND h : std::vector<HWND>(topLevels()))
        if (WindowRecord* r = lookup(h)) callWindowProc(*r, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

void focusWindowGone(HWND h) {
    if (g_focus == h) {
        g_focus = nullptr;
    }
    if (g_active == h) g_active = nullptr;
    const auto end = g_asked.begin() + static_cast<std::ptrdiff_t>(g_askedCount);
    g_askedCount = static_cast<size_t>(std::remove(g_asked.begin(), end, h) - g_asked.begin());
}

}  // namespace detail

int16_t GetKeyState(int vk) {
    if (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON) return GetAsyncKeyState(vk);
    if (vk <= 0 || vk > 255) return 0;
    uint8_t v = g_keys[static_cast<size_t>(vk)].load();
    return static_cast<int16_t>(((v & 0x80) ? 0x8000 : 0) | (v & 0x01));
}

int16_t GetAsyncKeyState(int vk) {
    if (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON) {
        WPARAM b = lastButtons();
        WPARAM bit = vk == VK_LBUTTON ? MK_LBUTTON : vk == VK_RBUTTON ? MK_RBUTTON : MK_MBUTTON;
        return static_cast<int16_t>((b & bit) ? 0x8000 : 0);
    }
    if (vk <= 0 || vk > 255) return 0;
    return static_cast<int16_t>((g_keys[static_cast<size_t>(vk)].load() & 0x80) ? 0x8000 : 0);
}

HWND SetFocus(HWND h) {
    if (h && !lookup(h)) return nullptr;
    const HWND before = g_focus;
    if (h == before) return before;
    if (h) {
        WindowRecord* root = rootOf(lookup(h));
        if (root && root->handle != g_active && !(root->exStyle & WS_EX_NOACTIVATE)) {
            SetActiveWindow(root->handle);
            if (!lookup(h)) return nullptr;
            if (g_focus == h) return before;
        }
    }
    const HWND old = g_focus;
    g_focus = h;
    if (old && lookup(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(h), 0);
    if (h && g_focus == h && lookup(h)) {
        focusNative(*lookup(h));
        SendMessage(h, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return before;
}

HWND GetFocus() { return g_focus; }

HWND SetActiveWindow(HWND h) {
    WindowRecord* rec = lookup(h);
    if (h && !rec) return nullptr;
    if (rec) {
        rec = rootOf(rec);
        h = rec->handle;
    }
    HWND old = g_active;
    if (old == h) return old;
    g_active = h;
    if (old && lookup(old)) {
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(h));
        if (g_focus && (g_focus == old || IsChild(old, g_focus))) {
            HWND f = g_focus;
            g_focus = nullptr;
            if (lookup(f)) SendMessage(f, WM_KILLFOCUS, 0, 0);
        }
    }
    if (h && g_active == h && (rec = lookup(h))) {
        zInsert(*rec, HWND_TOP);
        raiseNative(*rec);
        if (answerComes(*rec)) noteAsked(h);
        activateNative(*rec);
        SendMessage(h, WM_NCACTIVATE, TRUE, 0);
        SendMessage(h, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
    }
    return old;
}

HWND GetActiveWindow() { return g_active; }
HWND GetForegroundWindow() { return g_active; }

bool SetForegroundWindow(HWND h) {
    if (!lookup(h)) return false;
    SetActiveWindow(h);
    return true;
}

bool EnableWindow(HWND h, bool enable) {
    WindowRecord* rec = lookup(h);
    if (!rec) return false;
    const bool wasDisabled = !rec->enabled;
    if (wasDisabled == !enable) return wasDisabled;
    rec->enabled = enable;
    if (!enable) {
        if (g_focus && (g_focus == h || IsChild(h, g_focus))) SetFocus(nullptr);
        HWND cap = GetCapture();
        if (cap && (cap == h || IsChild(h, cap))) ReleaseCapture();
    }
    SendMessage(h, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

bool IsWindowEnabled(HWND h) {
    WindowRecord* rec = lookup(h);
    return rec && rec->enabled;
}

void MessageBeep(UINT) {
    if (qApp) QApplication::beep();
}

}  // namespace platform::ui

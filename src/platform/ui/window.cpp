#include "platform/ui/window.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/os/code_page.h"
#include "platform/os/process.h"
#include "platform/os/thread.h"
#include "platform/ui/browser_view_class.h"
#include "platform/ui/geometry.h"
#include "platform/ui/host.h"
#include "platform/ui/input_router.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/system_classes.h"
#include "platform/ui/window_table.h"

namespace platform::ui {

struct WindowAccess {
    static void setHandle(Window& w, HWND h) { w.hwnd_ = h; }
};

namespace detail {
namespace {

std::map<std::string, std::unique_ptr<ClassInfo>>& classes() {
    static auto* m = [] {
        auto* map = new std::map<std::string, std::unique_ptr<ClassInfo>>;
        auto add = [&](const char* name, SystemClass kind) {
            auto c = std::make_unique<ClassInfo>();
            c->name = name;
            c->system = kind;
            c->cursor = reinterpret_cast<HCURSOR>(uintptr_t{32513});  // I-beam
            (*map)[name] = std::move(c);
        };
        add("Edit", SystemClass::Edit);
        add("RichEdit20W", SystemClass::RichEdit);
        add("SysDateTimePick32", SystemClass::DatePicker);
        add("SysTreeView32", SystemClass::TreeView);
        add(kBrowserViewClass, SystemClass::Browser);
        for (const char* arrow : {"SysTreeView32", kBrowserViewClass})
            (*map)[arrow]->cursor = reinterpret_cast<HCURSOR>(uintptr_t{32512});
        return map;
    }();
    return *m;
}

}  // namespace

const ClassInfo* findClass(const char* name) {
    if (!name) return nullptr;
    auto it = classes().find(name);
    return it == classes().end() ? nullptr : it->second.get();
}

LRESULT callWindowProc(WindowRecord& rec, UINT m, WPARAM w, LPARAM l) {
    const CurrentMessageScope current(rec.handle, m, w, l);
    if (rec.object) return rec.object->windowProc(m, w, l);
    return classProc(rec, m, w, l);
}

}  // namespace detail

using namespace detail;

bool RegisterClass(const WNDCLASS& cls) {
    if (!cls.name || !*cls.name || findClass(cls.name)) return false;
    auto c = std::make_unique<ClassInfo>();
    c->name = cls.name;
    c->style = cls.style;
    c->cursor = cls.cursor;
    c->hasBackground = cls.background != nullptr;
    c->background = cls.background ? *cls.background : 0;
    classes()[cls.name] = std::move(c);
    return true;
}

bool IsClassRegistered(const char* name) { return findClass(name) != nullptr; }

Window::Window() = default;

Window::~Window() {
    if (WindowRecord* rec = lookup(hwnd_)) {
        // The derived part is gone: the rest of the messages reach this base's procedure.
        DestroyWindow(hwnd_);
        if ((rec = lookup(hwnd_))) rec->object = nullptr;
    }
}

Window* Window::fromHandle(HWND h) {
    WindowRecord* rec = lookup(h);
    return rec ? rec->object : nullptr;
}

LRESULT Window::windowProc(UINT m, WPARAM w, LPARAM l) { return defWindowProc(m, w, l); }

bool Window::preTranslateMessage(MSG&) { return false; }

void Window::postNcDestroy() {}

LRESULT Window::defWindowProc(UINT m, WPARAM w, LPARAM l) {
    WindowRecord* rec = lookup(hwnd_);
    if (!rec) return 0;
    return classProc(*rec, m, w, l);
}

bool Window::destroyWindow() { return DestroyWindow(hwnd_); }

bool Window::create(const char* clsName, std::u16string_view title, DWORD style, DWORD exStyle,
                    const RECT& r, HWND parentOrOwner, UINT id, void* createParams) {
    if (lookup(hwnd_) || !IsUiThread()) return false;
    const ClassInfo* cls = findClass(clsName);
    if (!cls) return false;
    WindowRecord* parent = nullptr;
    if (parentOrOwner) {
        parent = lookup(parentOrOwner);
        if (!parent) return false;
    }
    if ((style & WS_CHILD) && !parent) return false;

    WindowRecord& rec = allocate();
    const HWND h = rec.handle;
    rec.object = this;
    rec.cls = cls;
    rec.style = style & ~WS_VISIBLE;
    rec.exStyle = exStyle;
    rec.id = id;
    rec.text.assign(title);
    rec.rect = r;
    rec.enabled = !(style & WS_DISABLED);
    if (style & WS_CHILD) {
        rec.parent = parentOrOwner;
        parent->children.insert(parent->children.begin(), h);  // a new child is on top
    } else {
        // The owner of a top-level is always a top-level.
        WindowRecord* ownerRoot = rootOf(parent);
        rec.owner = ownerRoot ? ownerRoot->handle : nullptr;
    }
    hwnd_ = h;
    createHost(rec);
    if (isTopLevel(rec)) zInsert(rec, HWND_TOP);

    CREATESTRUCTW cs;
    cs.lpCreateParams = createParams;
    cs.hwndParent = parentOrOwner;
    cs.id = id;
    cs.x = r.left;
    cs.y = r.top;
    cs.cx = Width(r);
    cs.cy = Height(r);
    cs.style = style;
    cs.lpszName = rec.text.c_str();
    cs.lpszClass = cls->name.c_str();
    cs.dwExStyle = exStyle;
    if (cls->system != SystemClass::None) createSystemControl(rec, cs);

    auto fail = [&] {
        if (lookup(h)) DestroyWindow(h);
        if (hwnd_ == h) hwnd_ = nullptr;
        return false;
    };
    if (callWindowProc(rec, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0) return fail();
    if (!lookup(h)) return fail();
    // The frame: WM_NCCALCSIZE turns the window rectangle into the client rectangle.
    NCCALCSIZE_PARAMS nc;
    nc.rgrc[0] = RECT{0, 0, Width(r), Height(r)};
    callWindowProc(rec, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&nc.rgrc[0]));
    if (!lookup(h)) return fail();
    rec.inset = RECT{nc.rgrc[0].left, nc.rgrc[0].top, Width(r) - nc.rgrc[0].right, Height(r) - nc.rgrc[0].bottom};
    applyGeometry(rec);
    if (callWindowProc(rec, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) return fail();
    WindowRecord* live = lookup(h);
    if (!live) return fail();
    RECT client;
    GetClientRect(h, &client);
    callWindowProc(*live, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    if (!(live = lookup(h))) return fail();
    callWindowProc(*live, WM_MOVE, 0, MAKELPARAM(live->rect.left + live->inset.left, live->rect.top + live->inset.top));
    if (!(live = lookup(h))) return fail();
    if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY)) {
        if (WindowRecord* p = lookup(live->parent))
            callWindowProc(*p, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, id), reinterpret_cast<LPARAM>(h));
        if (!lookup(h)) return fail();
    }
    if (style & WS_VISIBLE) ShowWindow(h, (exStyle & WS_EX_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    return lookup(h) != nullptr;
}

namespace {

void sendDestroy(HWND h) {
    WindowRecord* rec = lookup(h);
    if (!rec) return;
    rec->destroying = true;
    callWindowProc(*rec, WM_DESTROY, 0, 0);
    rec = lookup(h);
    if (!rec) return;
    auto children = rec->children;
    for (HWND c : children) sendDestroy(c);
}

void sendNcDestroy(HWND h) {
    WindowRecord* rec = lookup(h);
    if (!rec) return;
    auto children = rec->children;
    for (HWND c : children) sendNcDestroy(c);
    rec = lookup(h);
    if (!rec) return;
    callWindowProc(*rec, WM_NCDESTROY, 0, 0);
    rec = lookup(h);
    if (!rec) return;
    Window* object = rec->object;
    rec->object = nullptr;
    if (WindowRecord* p = lookup(rec->parent)) {
        auto& sib = p->children;
        sib.erase(std::remove(sib.begin(), sib.end(), h), sib.end());
    }
    retireHost(*rec);
    release(*rec);
    if (object) {
        WindowAccess::setHandle(*object, nullptr);
        object->postNcDestroy();
    }
}

void forgetEverywhere(HWND h);

}  // namespace

bool DestroyWindow(HWND h) {
    WindowRecord* rec = lookup(h);
    if (!rec || !IsUiThread()) return false;
    if (rec->destroying) return true;
    // Owned top-levels go first.
    if (isTopLevel(*rec)) {
        for (HWND other : allHandles()) {
            WindowRecord* o = lookup(other);
            if (o && o->owner == h && !o->destroying) DestroyWindow(other);
        }
        rec = lookup(h);
        if (!rec) return true;
    }
    if ((rec->style & WS_CHILD) && !(rec->exStyle & WS_EX_NOPARENTNOTIFY)) {
        if (WindowRecord* p = lookup(rec->parent); p && !p->destroying)
            callWindowProc(*p, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, rec->id), reinterpret_cast<LPARAM>(h));
        if (!(rec = lookup(h))) return true;
    }
    if (rec->style & WS_VISIBLE) {
        ShowWindow(h, SW_HIDE);
        if (!(rec = lookup(h))) return true;
    }
    forgetEverywhere(h);
    sendDestroy(h);
    sendNcDestroy(h);
    return true;
}

namespace {

void forgetEverywhere(HWND h) {
    // Capture, focus, activation, hover tracking and timers of the tree end with it.
    std::vector<HWND> tree{h};
    for (size_t i = 0; i < tree.size(); ++i) {
        if (WindowRecord* r = lookup(tree[i])) tree.insert(tree.end(), r->children.begin(), r->children.end());
    }
    for (HWND x : tree) {
        releaseCaptureOf(x);
        focusWindowGone(x);
        mouseWindowGone(x);
        killAllTimers(x);
    }
}

}  // namespace

bool IsWindow(HWND h) { return isLive(h); }

HWND GetParent(HWND h) {
    WindowRecord* rec = lookup(h);
    if (!rec) return nullptr;
    return (rec->style & WS_CHILD) ? rec->parent : rec->owner;
}

HWND GetAncestor(HWND h, UINT ga) {
    WindowRecord* rec = lookup(h);
    if (!rec) return nullptr;
    switch (ga) {
    case GA_PARENT: return (rec->style & WS_CHILD) ? rec->parent : nullptr;
    case GA_ROOT: return rootOf(rec)->handle;
    case GA_ROOTOWNER: {
        WindowRecord* r = rootOf(rec);
        while (r && r->owner) r = lookup(r->owner);
        return r ? r->handle : nullptr;
    }
    default: return nullptr;
    }
}

bool IsChild(HWND parent, HWND h) { return isDescendant(parent, h); }

HWND SetParent(HWND child, HWND newParent) {
    WindowRecord* rec = lookup(child);
    if (!rec) return nullptr;
    WindowRecord* np = newParent ? lookup(newParent) : nullptr;
    if (newParent && !np) return nullptr;
    if (newParent && (newParent == child || IsChild(child, newParent))) return nullptr;
    HWND old = GetParent(child);
    if (WindowRecord* p = lookup(rec->parent)) {
        auto& sib = p->children;
        sib.erase(std::remove(sib.begin(), sib.end(), child), sib.end());
    }
    if (np) {
        if (isTopLevel(*rec)) zRemove(child);
        rec->style |= WS_CHILD;
        rec->parent = newParent;
        rec->owner = nullptr;
        np->children.insert(np->children.begin(), child);
    } else {
        rec->parent = nullptr;
        rec->style &= ~WS_CHILD;
        zInsert(*rec, HWND_TOP);
    }
    applyParent(*rec);
    applyStacking(*rec);
    return old;
}

HWND GetWindow(HWND h, UINT gw) {
    WindowRecord* rec = lookup(h);
    if (!rec) return nullptr;
    if (gw == GW_CHILD) return rec->children.empty() ? nullptr : rec->children.front();
    if (gw == GW_OWNER) return rec->owner;
    const std::vector<HWND>* list = &topLevels();
    if (!isTopLevel(*rec)) {
        WindowRecord* p = lookup(rec->parent);
        if (!p) return nullptr;
        list = &p->children;
    }
    auto it = std::find(list->begin(), list->end(), h);
    if (it == list->end()) return nullptr;
    switch (gw) {
    case GW_HWNDFIRST: return list->front();
    case GW_HWNDLAST: return list->back();
    case GW_HWNDNEXT: return (it + 1) == list->end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == list->begin() ? nullptr : *(it - 1);
    default: return nullptr;
    }
}

HWND GetTopWindow(HWND parent) {
    if (!parent) return topLevels().empty() ? nullptr : topLevels().front();
    return GetWindow(parent, GW_CHILD);
}

namespace {
bool enumChildren(HWND parent, bool (*fn)(HWND, LPARAM), LPARAM l) {
    WindowRecord* rec = lookup(parent);
    if (!rec) return true;
    auto children = rec->children;
    for (HWND c : children) {
        if (!lookup(c)) continue;
        if (!fn(c, l)) return false;
        if (!enumChildren(c, fn, l)) return false;
    }
    return true;
}
}  // namespace

bool EnumChildWindows(HWND parent, bool (*fn)(HWND, LPARAM), LPARAM l) {
    if (!fn || !lookup(parent)) return false;
    enumChildren(parent, fn, l);
    return true;
}

int GetClassNameA(HWND h, char* buf, int n) {
    WindowRecord* rec = lookup(h);
    if (!rec || !buf || n <= 0) return 0;
    int len = std::min<int>(static_cast<int>(rec->cls->name.size()), n - 1);
    std::memcpy(buf, rec->cls->name.data(), static_cast<size_t>(len));
    buf[len] = 0;
    return len;
}

int GetWindowTextW(HWND h, char16_t* buf, int n) {
    if (!buf || n <= 0 || !lookup(h)) return 0;
    return static_cast<int>(SendMessage(h, WM_GETTEXT, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(buf)));
}

int GetWindowTextLengthW(HWND h) {
    if (!lookup(h)) return 0;
    return static_cast<int>(SendMessage(h, WM_GETTEXTLENGTH, 0, 0));
}

std::u16string GetWindowText(HWND h) {
    int n = GetWindowTextLengthW(h);
    std::u16string s(static_cast<size_t>(n) + 1, u'\0');
    int got = GetWindowTextW(h, s.data(), n + 1);
    s.resize(static_cast<size_t>(std::max(0, got)));
    return s;
}

bool SetWindowTextW(HWND h, const char16_t* text) {
    if (!lookup(h)) return false;
    return SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) != 0;
}

bool SetWindowTextA(HWND h, const char* gbk) {
    std::u16string wide = platform::os::gbkToUtf16(gbk ? std::string_view(gbk) : std::string_view());
    return SetWindowTextW(h, wide.c_str());
}

std::string GetWindowTextA(HWND h) { return platform::os::utf16ToGbk(GetWindowText(h)); }

int GetDlgCtrlID(HWND h) {
    WindowRecord* rec = lookup(h);
    return rec ? static_cast<int>(rec->id) : 0;
}

int SetDlgCtrlID(HWND h, int id) {
    WindowRecord* rec = lookup(h);
    if (!rec) return 0;
    int old = static_cast<int>(rec->id);
    rec->id = static_cast<UINT>(id);
    return old;
}

HWND GetDlgItem(HWND parent, int id) {
    WindowRecord* rec = lookup(parent);
    if (!rec) return nullptr;
    for (HWND c : rec->children)
        if (WindowRecord* r = lookup(c); r && static_cast<int>(r->id) == id) return c;
    return nullptr;
}

DWORD GetWindowLongStyle(HWND h) {
    WindowRecord* rec = lookup(h);
    if (!rec) return 0;
    return rec->style | (rec->enabled ? 0 : WS_DISABLED) | (rec->maximized ? WS_MAXIMIZE : 0);
}

DWORD GetWindowLongExStyle(HWND h) {
    WindowRecord* rec = lookup(h);
    return rec ? rec->exStyle : 0;
}

DWORD SetWindowLongStyle(HWND h, DWORD style) {
    WindowRecord* rec = lookup(h);
    if (!rec) return 0;
    DWORD old = GetWindowLongStyle(h);
    // WS_CHILD and WS_VISIBLE change only through SetParent and ShowWindow.
    const DWORD fixed = WS_CHILD | WS_VISIBLE;
    rec->style = (rec->style & fixed) | (style & ~fixed & ~WS_DISABLED & ~WS_MAXIMIZE);
    applyFlags(*rec);
    return old;
}

DWORD SetWindowLongExStyle(HWND h, DWORD exStyle) {
    WindowRecord* rec = lookup(h);
    if (!rec) return 0;
    DWORD old = rec->exStyle;
    rec->exStyle = exStyle;
    if (isTopLevel(*rec) && ((old ^ exStyle) & WS_EX_TOPMOST)) zInsert(*rec, HWND_TOP);
    applyFlags(*rec);
    return old;
}

bool ModifyStyle(HWND h, DWORD remove, DWORD add) {
    if (!lookup(h)) return false;
    DWORD s = GetWindowLongStyle(h);
    DWORD next = (s & ~remove) | add;
    if (next == s) return false;
    SetWindowLongStyle(h, next);
    return true;
}

bool ModifyStyleEx(HWND h, DWORD remove, DWORD add) {
    WindowRecord* rec = lookup(h);
    if (!rec) return false;
    DWORD next = (rec->exStyle & ~remove) | add;
    if (next == rec->exStyle) return false;
    SetWindowLongExStyle(h, next);
    return true;
}

DWORD GetWindowThreadProcessId(HWND h, DWORD* pid) {
    if (!isLive(h)) return 0;
    if (pid) *pid = static_cast<DWORD>(platform::os::currentProcessId());
    return static_cast<DWORD>(uiThreadId());
}

int LiveWindowCount() { return liveCount(); }

}  // namespace platform::ui

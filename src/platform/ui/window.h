#pragma once
// Window classes and window objects. A window object derives from `Window` and receives its messages
// in `windowProc`, as (message, wParam, lParam); what it does not handle it passes to `defWindowProc`,
// which is the class procedure for the system classes ("Edit", "RichEdit20W") and the default window
// behaviour otherwise.
//
// All calls here are for the UI thread (the thread that called InitUi), except IsWindow and
// GetWindowThreadProcessId, which any thread may call.
//
// Destruction runs in the window system's order: owned windows first, then WM_DESTROY to the window
// and its children top-down, then WM_NCDESTROY bottom-up, then `postNcDestroy` (which may delete the
// object). Destroying a window inside one of its own handlers is safe: the native widget is released
// only after the handler has returned.

#include <string>
#include <string_view>

#include "platform/ui/types.h"

namespace platform::ui {

struct WNDCLASS {
    const char* name = nullptr;
    UINT style = 0;                       // CS_DBLCLKS is honoured; CS_HREDRAW/VREDRAW repaint on resize
    HCURSOR cursor = nullptr;             // the class cursor set on WM_SETCURSOR in the client area
    const COLORREF* background = nullptr; // erase colour for WM_ERASEBKGND; null: no erase
};

// Registers a class once per name; false when the name is known already or empty.
bool RegisterClass(const WNDCLASS& cls);
bool IsClassRegistered(const char* name);

class Window {
public:
    Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    // Destroys a live window first (its messages then reach this base's procedure).
    virtual ~Window();

    // Creates the window: WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, and shows it when
    // WS_VISIBLE is given. False (and no window) when the class is unknown, the parent is dead,
    // WM_NCCREATE answers 0 or WM_CREATE answers -1. `r` is in the parent's client coordinates for
    // WS_CHILD windows and in screen coordinates otherwise; `parentOrOwner` is the owner then.
    bool create(const char* cls, std::u16string_view title, DWORD style, DWORD exStyle, const RECT& r,
                HWND parentOrOwner, UINT id = 0, void* createParams = nullptr);

    HWND hwnd() const { return hwnd_; }  // null before create and after WM_NCDESTROY
    static Window* fromHandle(HWND h);   // null for foreign or dead handles

    virtual LRESULT windowProc(UINT m, WPARAM w, LPARAM l);
    // Called for queued messages (posted, input, timers) on the target and each ancestor in turn;
    // true consumes the message. The application hook runs after the root.
    virtual bool preTranslateMessage(MSG& msg);
    // The last call for this object's window, after WM_NCDESTROY; the object may delete itself here.
    virtual void postNcDestroy();

    LRESULT defWindowProc(UINT m, WPARAM w, LPARAM l);
    bool destroyWindow();

private:
    friend struct WindowAccess;
    HWND hwnd_ = nullptr;
};

bool DestroyWindow(HWND h);
bool IsWindow(HWND h);  // any thread
HWND GetParent(HWND h);  // the parent of a child, the owner of a top-level
HWND GetAncestor(HWND h, UINT gaFlags);
bool IsChild(HWND parent, HWND h);
HWND SetParent(HWND child, HWND newParent);
HWND GetWindow(HWND h, UINT gw);
HWND GetTopWindow(HWND parentOrNull);  // null: the front-most of our top-levels
bool EnumChildWindows(HWND parent, bool (*fn)(HWND, LPARAM), LPARAM l);  // depth-first, front first

int GetClassNameA(HWND h, char* buf, int n);
int GetWindowTextW(HWND h, char16_t* buf, int n);
int GetWindowTextLengthW(HWND h);
std::u16string GetWindowText(HWND h);
bool SetWindowTextW(HWND h, const char16_t* text);
// The narrow forms: GBK (code page 936).
bool SetWindowTextA(HWND h, const char* gbk);
std::string GetWindowTextA(HWND h);
int GetDlgCtrlID(HWND h);
int SetDlgCtrlID(HWND h, int id);
HWND GetDlgItem(HWND parent, int id);

DWORD GetWindowLongStyle(HWND h);
DWORD GetWindowLongExStyle(HWND h);
DWORD SetWindowLongStyle(HWND h, DWORD style);       // returns the previous style
DWORD SetWindowLongExStyle(HWND h, DWORD exStyle);   // run-time TRANSPARENT / TOPMOST / LAYERED / NOACTIVATE
bool ModifyStyle(HWND h, DWORD remove, DWORD add);
bool ModifyStyleEx(HWND h, DWORD remove, DWORD add);

// The UI thread's id (as platform::os::currentThreadId gives it) for every live window; 0 otherwise.
DWORD GetWindowThreadProcessId(HWND h, DWORD* pid);

// How many live windows the layer holds (tests check that destruction frees them).
int LiveWindowCount();

}  // namespace platform::ui

#pragma once
// The layer's own record of every window and the handle table (internal to platform/ui).
//
// Records are created, changed and read on the UI thread. The handle table maps a handle to its
// record under a mutex, so IsWindow and PostMessage may test a handle from any thread; a slot's
// generation changes when it is freed, so an old handle never finds a new window.
//
// `widget` is the native host of the window (a toolkit widget), kept opaque here so that no toolkit
// type appears in a header; only the .cpp files that drive the toolkit look inside.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/types.h"

namespace platform::ui {

class Window;

namespace detail {

enum class SystemClass { None, Edit, RichEdit, TreeView, DatePicker, Browser };

struct ClassInfo {
    std::string name;
    UINT style = 0;
    HCURSOR cursor = nullptr;
    bool hasBackground = false;
    COLORREF background = 0;
    SystemClass system = SystemClass::None;
};

struct WindowRecord {
    HWND handle = nullptr;
    Window* object = nullptr;          // null once WM_NCDESTROY has been sent
    const ClassInfo* cls = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;             // WS_CHILD windows
    HWND owner = nullptr;              // top-levels
    std::vector<HWND> children;        // front first
    UINT id = 0;
    std::u16string text;
    RECT rect;                         // window rectangle: parent-client coordinates for children,
                                       // screen coordinates for top-levels
    RECT inset;                        // non-client widths left/top/right/bottom from WM_NCCALCSIZE
    bool destroying = false;           // WM_DESTROY sent
    bool enabled = true;
    bool maximized = false;
    bool minimized = false;
    RECT restoreRect;                  // before maximising
    bool cloaked = false;              // DWMWA_CLOAK
    int paintCount = 0;
    bool eraseNext = true;
    bool wholeFrames = false;          // its paints present whole frames: an update of part is of all

    // layered windows
    DWORD layeredFlags = 0;            // LWA_COLORKEY | LWA_ALPHA
    COLORREF colorKey = 0;
    uint8_t alpha = 255;
    bool perPixelAlpha = false;        // UpdateLayeredWindow content
    UINT lastDpi = 96;
    void* widget = nullptr;            // the native host
    void* font = nullptr;              // WM_SETFONT handle, kept for WM_GETFONT
    std::vector<RECT> region;          // SetWindowRgn rectangles in window coordinates (empty: none)
};

// Handle table.
WindowRecord* lookup(HWND h);                      // UI thread; null for dead handles
bool isLive(HWND h);                               // any thread
WindowRecord& allocate();                          // UI thread; the record's handle is live at once
void release(WindowRecord& rec);                   // frees the handle and the record
int liveCount();

// Top-level z-order, front first (top-most band ahead).
std::vector<HWND>& topLevels();
void zInsert(WindowRecord& rec, HWND after);       // places a top-level (HWND_TOP etc. honoured)
void zRemove(HWND h);
// The top-levels a window system without stacking rules of its own must raise, in order, so that its
// stacking matches ours once `h` came forward: `h`, then every window in front of it, back to front.
std::vector<HWND> nativeRaiseOrder(HWND h);

// The record's ancestors: the root of a child chain (the top-level holding it).
WindowRecord* rootOf(WindowRecord* rec);
bool isTopLevel(const WindowRecord& rec);
// Every live handle, in creation order (UI thread).
std::vector<HWND> allHandles();

// Client-area origin of a window in screen coordinates.
POINT clientOriginOnScreen(const WindowRecord& rec);
// Window rectangle in screen coordinates.
RECT windowRectOnScreen(const WindowRecord& rec);
bool visibleChain(const WindowRecord& rec);
bool isDescendant(HWND ancestor, HWND h);          // h lies in ancestor's tree of children        // this window and all ancestors shown

// Hit testing (geometry.cpp): the deepest window of a tree under a screen point, asking
// WM_NCHITTEST when `askNc` (null: the point falls through); the top-level under a point.
HWND hitTree(WindowRecord& rec, POINT screen, bool askNc);
HWND topLevelAt(POINT screen, HWND skip);

// Ends every timer of a dying window (timers.cpp).
void killAllTimers(HWND h);
// The UI thread's id (platform::os::currentThreadId of the thread that started the layer).
long long uiThreadId();

// Calls the window object's procedure (or the default procedure once the object is gone), with the
// message as the current message while it runs.
LRESULT callWindowProc(WindowRecord& rec, UINT m, WPARAM w, LPARAM l);
// While it lives, (h, m, w, l) is the current message of the calling thread. Every message a window
// procedure handles is current while it does, queued or sent or asked for by the window system (a
// paint, a size, a creation), as a window procedure of the class library records it: what the handler
// reads of the current message (its window's UI scale above all) is its own, never that of a message
// some other window was handling when this one came. Time and pointer position are those of the
// enclosing message (GetMessageTime / GetMessagePos answer for the last queued one), now and the
// cursor when there is none.
class CurrentMessageScope {
public:
    CurrentMessageScope(HWND h, UINT m, WPARAM w, LPARAM l);
    ~CurrentMessageScope();
    CurrentMessageScope(const CurrentMessageScope&) = delete;
    CurrentMessageScope& operator=(const CurrentMessageScope&) = delete;
};
// Dispatches a queued message: pre-translation on the window chain and the application hook, then
// the window procedure. Sets the current message for GetMessageTime / CurrentMessage.
bool dispatchQueued(MSG& msg);  // true: consumed by pre-translation
bool dispatchQueued(HWND h, UINT m, WPARAM w, LPARAM l);
// The window and every ancestor up to its top-level are enabled (input reaches it).
bool chainEnabled(HWND h);

}  // namespace detail
}  // namespace platform::ui

#pragma once
// The native host behind each window (internal to platform/ui). One toolkit widget per window:
// children are non-native child widgets, top-levels native windows. These calls carry the record's
// state over to the host; the record stays the truth. UI thread only.

#include <cstdint>
#include <vector>

#include "platform/ui/window_table.h"

class QCursor;

namespace platform::ui::detail {

void createHost(WindowRecord& rec);        // a hidden host for the record, under its parent or owner
void retireHost(WindowRecord& rec);        // hides it; the widget is freed once no handler runs
void reapRetiredHosts();                   // frees retired widgets when no host handler is running
void applyGeometry(WindowRecord& rec);     // rect and inset (children: also the stacking order)
void applyStacking(WindowRecord& rec);     // a child's place among its siblings
void applyVisibility(WindowRecord& rec, bool activate);
void applyFlags(WindowRecord& rec);        // top-level kind and input/opacity flags from the styles
void applyParent(WindowRecord& rec);       // after SetParent
void applyMask(WindowRecord& rec, const RECT* rects, int n);
void applyTitle(WindowRecord& rec);        // a top-level's window text as the window system's title
void raiseNative(WindowRecord& rec);       // asks the window system to raise a top-level
const std::vector<HWND>& lastNativeRaise();  // what the last raiseNative asked for, in order
const std::vector<HWND>& nativeStacking();   // top-levels as our requests left the native stacking, front first
void activateNative(WindowRecord& rec);
void holdNativeActivations(bool hold);     // tests: activations asked wait for answerNativeActivations
int answerNativeActivations();             // carries out the held ones in order; answers how many
void focusNative(WindowRecord& rec);       // keyboard input of the top-level goes to this host
void setNativeCursor(WindowRecord& top, int idc);
const QCursor* imageCursorOf(uintptr_t handle);  // a CreateCursorFromPng cursor, else null

void updateHost(WindowRecord& rec, const RECT* client, bool erase);   // schedule a paint
void repaintHost(WindowRecord& rec, const RECT* client);              // paint now
void scrollHost(WindowRecord& rec, int dx, int dy, const RECT* area);
bool hostUpdatePending(WindowRecord& rec, RECT* client);

// Layered content: the kept image and the per-pixel image of UpdateLayeredWindow.
void setLayeredContent(WindowRecord& rec, const void* bits, int w, int h, int stride);

// Paint context of the WM_PAINT being handled (for PaintScope).
struct PaintFrame {
    HWND hwnd = nullptr;
    uint32_t* bits = nullptr;
    int width = 0, height = 0, stride = 0;
    RECT dirty;
    bool erase = false;
    int dpi = 96;
    void* image = nullptr;  // the kept surface (toolkit image) of the whole window
    POINT origin;           // the client origin in it
    std::vector<RECT> rects;  // the update region's rectangles in client coordinates (dirty: their bounds)
    bool showWhole = false;   // the paint drew the whole client area: all of it goes on the screen
};
const PaintFrame* currentPaint(HWND h);
void showWholeFrame(HWND h);  // marks the WM_PAINT being handled for `h` as a whole frame

// Host handler depth (a retired widget is freed only at depth 0).
int hostDepth();

}  // namespace platform::ui::detail

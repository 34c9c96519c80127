#pragma once
// The layer's own input routing (internal to platform/ui). The hosts turn toolkit events into these
// plain records; the router picks the target window by capture, hit testing and focus, as the window
// system's rules say, and sends the messages. UI thread only.

#include <cstdint>
#include <string>

#include "platform/ui/types.h"

namespace platform::ui::detail {

enum class MouseKind { Move, Press, Release, DoubleClick };

struct MouseInput {
    MouseKind kind = MouseKind::Move;
    int button = 0;          // 1 left, 2 right, 3 middle, 0 none
    POINT screen;
    WPARAM keys = 0;         // MK_* after the event
    uint64_t time = 0;       // milliseconds of the event
};

void routeMouse(HWND receivingTop, const MouseInput& in);
void routeWheel(HWND receivingTop, POINT screen, int delta, bool horizontal, WPARAM keys);
void pointerLeft(HWND receivingTop);   // the pointer left a top-level of ours
void releaseCaptureOf(HWND h);         // the window is going away
void mouseWindowGone(HWND h);          // forget tracking state about a dying window
WPARAM lastButtons();                  // MK_* button state as last seen
POINT lastPointer();
bool dragDetectTakes(const MouseInput& in);  // a DragDetect loop keeps the event
void dragDetectCaptureLeft(HWND h);         // the window lost the capture: the loop ends
void captureLeft(HWND h);              // the window lost the capture (ends a size/move loop it runs)

struct KeyInput {
    bool down = true;
    int vk = 0;
    bool autoRepeat = false;
    uint32_t scan = 0;
    bool extended = false;
    std::u16string text;     // what the key types
    bool ctrl = false, alt = false, shift = false;
};

// True when the key was consumed (the toolkit's own widget must not see it).
bool routeKey(HWND receivingTop, const KeyInput& in);
void setKeyDown(int vk, bool down);    // tracked key state
void onNativeActivation(HWND top, bool active);
void onApplicationActive(bool active);
void focusWindowGone(HWND h);

}  // namespace platform::ui::detail

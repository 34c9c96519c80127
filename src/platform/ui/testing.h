#pragma once
// Test support for programs that drive windows: the offscreen platform with two screens, input
// delivered through the toolkit's window-system entry (as a display server would deliver it), and
// waiting on conditions while the UI thread keeps dispatching.
//
// The screens: "Screen96" at (0, 0), 1280×800, 96 DPI (primary), and "Screen144" at (1280, 0),
// 1280×800, 144 DPI. A test program calls StartOffscreen once (it is idempotent); KESTRUNE_UI_TEST_X=1
// keeps a real X display instead (then RealX() is true).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/types.h"

namespace platform::ui::testing {

void StartOffscreen();
bool RealX();

// Pumps the UI thread until `done` answers true or `timeoutMs` passes; answers `done()`.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);
void PumpFor(int ms);

enum Modifier : unsigned { None = 0, Shift = 1, Ctrl = 2, Alt = 4 };

// Mouse input at a screen point. `receiver` is the top-level whose native window the event is
// delivered to; null: the front-most of ours under the point (click-through ones included, as a
// display server without input shapes would). While a button is held, events go to the window that
// got the press (the display server's implicit grab). Buttons: 1 left, 2 right, 3 middle.
void MouseMove(POINT screen, HWND receiver = nullptr);
void MouseDown(int button, POINT screen, HWND receiver = nullptr, unsigned mods = None);
void MouseUp(int button, POINT screen, HWND receiver = nullptr, unsigned mods = None);
void Click(int button, POINT screen, HWND receiver = nullptr, unsigned mods = None);
void DoubleClick(int button, POINT screen, HWND receiver = nullptr);
void Wheel(int delta, POINT screen, HWND receiver = nullptr, unsigned mods = None);
// The pointer leaves every window of ours (as when it moves onto another program's window).
void MouseLeaveAll();

// Keyboard input to the active top-level (or the front-most). `vk` is a virtual-key code.
void KeyDown(int vk, unsigned mods = None);
void KeyUp(int vk, unsigned mods = None);
void KeyPress(int vk, unsigned mods = None);
void TypeText(std::u16string_view text);

// An input-method composition for the window's editor: a pre-edit text, then (when not empty) the
// committed result.
void ImeCompose(HWND h, std::u16string_view preedit, std::u16string_view commit);

// What the window's paints left on its kept surface (nothing is painted for it, unlike a screenshot,
// which paints every window whole): its client area as 0xAARRGGBB pixels, row by row. Empty for an
// unknown or never painted window.
std::vector<uint32_t> KeptClientPixels(HWND h, int* width = nullptr, int* height = nullptr);

// Whether the window system is asked to shape the window, and then whether the window-relative point
// lies in its shape (a window system without a compositor shows what is outside it as nothing).
bool NativeShapeHas(HWND h, POINT windowPoint, bool* shaped = nullptr);

// The title the window system shows for a top-level (its title bar, its task-list entry).
std::u16string NativeTitle(HWND h);

// The top-levels the layer last asked the window system to raise, in the order it asked (the last
// one raised ends in front). Asked on every platform; the offscreen one has no stacking to apply it.
std::vector<HWND> LastNativeRaise();
// The shown top-levels in the stacking that the layer's requests (each native window made in front,
// each raise) left on a window system without stacking rules of its own, front first.
std::vector<HWND> NativeStacking();
// The shown top-levels in the layer's z-order, front first.
std::vector<HWND> ShownZOrder();
// The top-level whose native window the window system holds active (null: none of ours).
HWND NativeActiveWindow();
// A display server answers activation requests late, after the program asked for more; the offscreen
// one answers at once. While held, the activations the layer asks of the window system wait;
// AnswerNativeActivations carries out the waiting ones in the order asked (what the answers make the
// layer ask waits for the next call) and answers how many it carried out.
void HoldNativeActivations(bool hold);
int AnswerNativeActivations();

// The screenshot helpers write next to the build: the folder of KESTRUNE_TEST_TMP, else the current one.
std::string OutputPath(const std::string& fileName);

}  // namespace platform::ui::testing

#pragma once
// The UI scale: the DPI of the monitor of the window being drawn, divided by 96, clamped to 1..4.
// Drawing code asks currentUiScale, which takes the window from the message the UI thread is handling,
// or from a UiScaleScope override set by a window that works on behalf of another during that message.
// Off the UI thread, and whenever no window is known, the system scale applies.
//
// Threads: initSystemUiScale runs once on the UI thread before any window exists; the override pair is
// per thread; no locks.

#include <cstdint>

// Windows as the window system knows them (opaque, never dereferenced here).
using UiScaleWindow = const void*;

// What the scale needs of the window system; the UI layer installs it. Without one the system DPI is 96
// and no window is ever current.
struct UiScaleWindowSystem {
  uint32_t (*systemDpi)() = nullptr;
  // The window of the message the UI thread is now processing, or null.
  UiScaleWindow (*currentMessageWindow)() = nullptr;
  // The DPI of the monitor of the window's root ancestor; 0 when there is none.
  uint32_t (*rootWindowDpi)(UiScaleWindow window) = nullptr;
  // Text height in pixels of slot 0..7 of the current UI font set.
  int32_t (*fontSlotTextHeight)(int32_t slot) = nullptr;
};
void installUiScaleWindowSystem(const UiScaleWindowSystem& system) noexcept;
// Replaces only the text heights of the UI font set's slots, after installUiScaleWindowSystem (which
// replaces them too).
void installUiFontSlotTextHeight(int32_t (*fontSlotTextHeight)(int32_t slot)) noexcept;

float systemUiScale() noexcept;
// The UI font size in pixels at 96 DPI: 13 until the settings reader derives or reads it.
int32_t uiFontSize() noexcept;
void setUiFontSize(int32_t size) noexcept;
// 0..7 pick a slot of the UI font set, 8 the user font size (the default).
int32_t uiFontClassIndex() noexcept;
void setUiFontClassIndex(int32_t index) noexcept;

// Reads the system DPI, sets the system scale and records the calling thread as the UI thread.
void initSystemUiScale();
float currentUiScale() noexcept;
// Row height of lists: 4 x text height + 2 x round(8 x scale).
int32_t calcUiRowHeight() noexcept;

struct UiScaleWindowPair {
  UiScaleWindow overrideWindow = nullptr;
  UiScaleWindow messageWindow = nullptr;
};
void restoreUiScaleWindow(const UiScaleWindowPair& saved) noexcept;

// Makes `window` the scale's window for the rest of the message being handled; restores the previous
// pair on exit. A null window changes nothing (and still restores).
class UiScaleScope {
 public:
  explicit UiScaleScope(UiScaleWindow window) noexcept;
  ~UiScaleScope();
  UiScaleScope(const UiScaleScope&) = delete;
  UiScaleScope& operator=(const UiScaleScope&) = delete;

 private:
  UiScaleWindowPair saved_;
};

// The scale of a DPI value, clamped to 1..4.
float uiScaleOfDpi(uint32_t dpi) noexcept;

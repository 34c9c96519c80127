#pragma once
// Fonts and text need the toolkit's GUI application object. The window layer makes it at start-up;
// programs without windows (tests, benchmarks, tools that render images) call EnsureGuiInstance first.

namespace platform::gfx {

// Makes the GUI application object when none exists (on the offscreen platform when the environment
// names none, with a private runtime folder when none is set). Call on the thread that will be the
// UI thread. Returns false when it cannot be made.
bool EnsureGuiInstance();

// True once a GUI application object exists (made here or by the window layer).
bool HasGuiInstance();

}  // namespace platform::gfx

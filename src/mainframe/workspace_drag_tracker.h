#pragma once
// The drag tracker: a click-through, top-most outline window at 160/255 opacity that previews where a
// workspace tab dragged out of the tab bar would float. Created at the first drag, then hidden and
// shown again. UI thread only.

#include "platform/ui/window.h"

class CWorkspaceDragTracker : public platform::ui::Window {
 public:
  // Creates the window once; true when it exists.
  bool ensureCreated(platform::ui::HWND frame);
  // Shows the outline without activation at screen point − (round(40 s), round(10 s)), half as wide and
  // half as high as the default floating rectangle of the frame's monitor.
  void showAt(platform::ui::HWND frame, platform::ui::POINT screen);
  void hide();
  void destroy();

  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;
};

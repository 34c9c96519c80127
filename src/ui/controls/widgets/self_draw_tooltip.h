#pragma once
// Tooltips for self-drawn panes. The manager is an invisible child of its owner pane that sees the
// pane's mouse messages (the pane passes each to preTranslateMessage first), asks the pane's provider
// for the tip text of the point, and once the mouse has rested on a new text for a second shows a
// light-yellow, slightly transparent popup near the cursor, kept inside the cursor monitor's work
// area; it hides after 15 s, on a button press, on another text, or when the cursor leaves the pane.
// The most recently created manager is reachable through currentToolTipManager (service slot 10).
// UI thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/window.h"

namespace ui::controls {

class ZRSelfDrawToolTipWnd : public platform::ui::Window {
 public:
  ~ZRSelfDrawToolTipWnd() override;
  // Measures, places and shows the text near the screen point (the cursor).
  void showAt(platform::ui::POINT screen, const std::u16string& text);
  // Where a tip of that text size goes for a cursor point inside the work area.
  static platform::ui::RECT placeTip(platform::ui::POINT cursor, platform::ui::SIZE textSize,
                                     const platform::ui::RECT& work);

  std::u16string text;
  platform::ui::SIZE textSize{0, 0};

  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

 private:
  void paint();
};

class ZRSelfDrawToolTipManager : public platform::ui::Window {
 public:
  static constexpr uintptr_t kHideTimer = 999;
  static constexpr uint32_t kCheckPeriodMs = 100;

  ZRSelfDrawToolTipManager() = default;
  ~ZRSelfDrawToolTipManager() override;

  // The owner's set-up: the manager's invisible child window (control id 1234), then create.
  bool createChild(platform::ui::HWND ownerPane);
  void create(platform::ui::HWND ownerPane);
  void setTipProvider(std::function<std::u16string(platform::ui::POINT)> provider) { tipProvider = std::move(provider); }
  void hideTip();
  bool preTranslateMessage(platform::ui::MSG& msg) override;

  platform::ui::HWND owner = nullptr;
  ZRSelfDrawToolTipWnd tipWindow;
  int32_t showDelaySeconds = 1;
  int32_t hideAfterSeconds = 3;
  platform::ui::POINT lastPoint{0, 0};
  uint32_t lastChangeTick = 0;
  int32_t pending = -1;
  std::u16string currentText;
  std::function<std::u16string(platform::ui::POINT)> tipProvider;
  uintptr_t checkTimerId = 1;

  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

 private:
  void onMouseMove(platform::ui::POINT screen);
  void onCheckTimer();
};

// Service slot 10: the most recently created manager, or null.
ZRSelfDrawToolTipManager*& currentToolTipManager();
// What a pane's mouse-leave does: hides the tip of the manager in slot 10, when there is one.
void hideCurrentToolTip();

}  // namespace ui::controls

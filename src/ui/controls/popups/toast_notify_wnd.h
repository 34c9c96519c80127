#pragma once
// Toast notifications: small dark cards above every window that never take the focus, with a
// severity icon, a bold one-line title, a wrapped message, optional buttons and a close cross. Group 0
// stacks up from the bottom-right corner of the work area, group 1 in its middle; at most five cards
// of a group are open (a sixth removes the group's oldest card that is not sticky, else its oldest).
// A card that is not sticky goes after 15 s. A click on a button runs it, then the card goes; a click
// on the body of a card tied to a strategy shows that strategy in the chart and DOM panes of the link
// group (broadcastPaneLink, flags 3) and the card goes. Each card is a per-pixel-alpha layered window
// whose picture is rendered only when its state changes. UI thread only.
//
// The program uses it for trigger-line hits, the close reminder and other notices:
//   CToastNotifyWnd::show(u"title", u"message", strategyId, kind, sticky, {{u"label", onClick}}, group);

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/image.h"
#include "platform/ui/window.h"

namespace ui::controls {

struct ToastButton {
  std::u16string label;
  std::function<void()> onClick;
};

class CToastNotifyWnd : public platform::ui::Window {
 public:
  static constexpr uintptr_t kCloseTimer = 1;
  static constexpr uint32_t kCloseAfterMs = 15000;
  static constexpr int kGroupLimit = 5;

  // kind 0 information, 1 warning, 2 error. The card, or null when its window could not be made.
  static CToastNotifyWnd* show(const std::u16string& title, const std::u16string& text, int64_t strategyId,
                               int32_t kind, bool sticky, const std::vector<ToastButton>& buttons, int32_t group);
  // The open cards, oldest first.
  static const std::vector<CToastNotifyWnd*>& openToasts();
  static void restackAll();
  // Shadow rings drawn around a card at the shadow margin m: (radius offset k, alpha) for k = m..1
  // with a positive alpha 26 - 3k.
  static std::vector<std::pair<int, int>> shadowRings(int margin);

  std::u16string title;
  std::u16string text;
  int64_t strategyId = 0;
  int32_t kind = 0;
  bool sticky = false;
  int32_t group = 0;
  std::vector<ToastButton> buttons;
  std::vector<platform::ui::RECT> buttonRects;
  int32_t hoverButton = -1;
  platform::ui::RECT closeRect{0, 0, 0, 0};
  bool closeHover = false;
  bool trackingLeave = false;
  int32_t width = 0, height = 0;
  int32_t titleTop = 0, textTop = 0, textHeight = 0;
  int32_t margin = 0;            // the shadow margin M
  platform::gfx::Image picture;  // the last rendered picture

  void layout();
  void render();

  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;
  void postNcDestroy() override { delete this; }

 private:
  bool create();
  void onClick(platform::ui::POINT p);
  void onMouseMove(platform::ui::POINT p);
  int textLeft() const;
  int contentRight() const;
};

}  // namespace ui::controls

#include "app/plain_main_frame.h"

#include "app/main_frame_poster.h"

#include "contract/frontend_services.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"

namespace {

using namespace platform::ui;

constexpr const char* kClassName = "KestruneMainFrame";
constexpr COLORREF kBackground = 0x00201C1A;

class PlainMainFrame final : public Window {
 public:
  explicit PlainMainFrame(std::function<void()> onClose) : onClose_(std::move(onClose)) {}

  LRESULT windowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_CLOSE) {
      if (onClose_) onClose_();
      destroyWindow();
      return 0;
    }
    if (m == tillerbay::kUiNoticeMessage) {
      // No notice pane yet: the notice is taken and freed.
      delete reinterpret_cast<tillerbay::UiNotice*>(l);
      return 0;
    }
    if (handleProxyUiMessage(m, w, l)) return 0;
    if (m == WM_DESTROY) PostQuitMessage(0);
    return defWindowProc(m, w, l);
  }
  void postNcDestroy() override { delete this; }

 private:
  std::function<void()> onClose_;
};

}  // namespace

HWND createPlainMainFrame(std::function<void()> onClose) {
  if (!IsClassRegistered(kClassName)) {
    WNDCLASS cls;
    cls.name = kClassName;
    cls.background = &kBackground;
    RegisterClass(cls);
  }
  auto* frame = new PlainMainFrame(std::move(onClose));
  if (!frame->create(kClassName, u"Kestrune", WS_OVERLAPPEDWINDOW, 0, RECT{0, 0, 1280, 800}, nullptr)) {
    delete frame;
    return nullptr;
  }
  const HWND h = frame->hwnd();
  ShowWindow(h, SW_SHOWMAXIMIZED);
  UpdateWindow(h);
  return h;
}

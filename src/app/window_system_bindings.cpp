#include "app/window_system_bindings.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "app/app_settings.h"
#include "app/command_result_notice.h"
#include "app/tracked_timers.h"
#include "app/ui_scale.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/monitors.h"
#include "platform/ui/styles.h"
#include "platform/ui/timers.h"
#include "platform/ui/window.h"
#include "transport/proxy/proxy_messages.h"

namespace {

using namespace platform::ui;

HWND toHwnd(const void* window) { return static_cast<HWND>(const_cast<void*>(window)); }

void releaseNotice(WPARAM, LPARAM l) { delete reinterpret_cast<UiNotice*>(l); }
void releaseLogLine(WPARAM, LPARAM l) { delete reinterpret_cast<ProxyLogMessage*>(l); }
void releaseStrategyNotice(WPARAM, LPARAM l) { std::free(reinterpret_cast<char*>(l)); }

}  // namespace

void installWindowSystemBindings(std::function<HWND()> mainWindow) {
  UiScaleWindowSystem scale;
  scale.systemDpi = [] { return static_cast<uint32_t>(GetDpiForSystem()); };
  scale.currentMessageWindow = []() -> UiScaleWindow {
    const MSG* m = CurrentMessage();
    return m ? static_cast<UiScaleWindow>(m->hwnd) : nullptr;
  };
  scale.rootWindowDpi = [](UiScaleWindow w) -> uint32_t {
    const HWND root = GetAncestor(toHwnd(w), GA_ROOT);
    return root ? static_cast<uint32_t>(GetDpiForWindow(root)) : 0;
  };
  installUiScaleWindowSystem(scale);
  // The system's message font at 96 DPI: asked for at that DPI, else at the system's and scaled back.
  setMessageFontHeightProvider([]() -> int32_t {
    NONCLIENTMETRICSW metrics;
    if (SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, 96))
      return std::abs(metrics.lfMessageFontHeight);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) && systemUiScale() > 0)
      return static_cast<int32_t>(std::trunc(std::abs(metrics.lfMessageFontHeight) / systemUiScale() + 0.5f));
    return 0;
  });

  TimerSystem timers;
  timers.setTimer = [](TimerWindow w, uintptr_t id, uint32_t ms) { return SetTimer(toHwnd(w), id, ms); };
  timers.killTimer = [](TimerWindow w, uintptr_t id) { KillTimer(toHwnd(w), id); };
  timers.windowExists = [](TimerWindow w) { return IsWindow(toHwnd(w)); };
  installTimerSystem(timers);

  SetPostedPayloadReleaser(tillerbay::kUiNoticeMessage, &releaseNotice);
  SetPostedPayloadReleaser(kMsgAutotradeLog, &releaseLogLine);
  SetPostedPayloadReleaser(kMsgStrategyNotice, &releaseStrategyNotice);
  NoticeServices notices = noticeServices();
  notices.postToMainWindow = [mainWindow](std::unique_ptr<UiNotice>& notice) {
    const HWND target = mainWindow ? mainWindow() : nullptr;
    if (target == nullptr || !IsWindow(target)) return false;
    if (!PostMessage(target, tillerbay::kUiNoticeMessage, 0, reinterpret_cast<LPARAM>(notice.get()))) return false;
    notice.release();  // the receiver frees it
    return true;
  };
  installNoticeServices(notices);
}

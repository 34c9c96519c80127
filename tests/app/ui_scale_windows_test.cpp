// The UI scale with real windows on the two offscreen screens (the second at 144 DPI): a window reads
// its own monitor's scale in every message its procedure handles, the paints the window system asks
// for and the messages sent to it included, whatever message of another window is being handled then.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <memory>
#include <vector>

#include "app/app_settings.h"
#include "app/ui_scale.h"
#include "backend/backend_boot_support.h"
#include "backend/backend_test_dirs.h"
#include "platform/os/code_page.h"
#include "platform/os/debug_output.h"
#include "app/window_system_bindings.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/monitors.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"

namespace {

using namespace platform::ui;
namespace uit = platform::ui::testing;

constexpr UINT kProbe = WM_USER + 41;  // the test's own message
constexpr const char* kClass = "KsScaleProbe";

// A window that notes the scale it reads in each of its paints and probes, and runs what a test gives
// it for the probe.
class ScaleProbe : public Window {
 public:
  std::vector<float> paints, probes;
  std::function<void()> onProbe;

  LRESULT windowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_PAINT) {
      PaintScope paint(hwnd());
      paints.push_back(currentUiScale());
      return 0;
    }
    if (m == kProbe) {
      probes.push_back(currentUiScale());
      if (onProbe) onProbe();
      return 0;
    }
    return defWindowProc(m, w, l);
  }
};

class UiScaleWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uit::StartOffscreen();
    static const bool registered = [] {
      static const COLORREF black = RGB(0, 0, 0);
      return RegisterClass(WNDCLASS{kClass, 0, nullptr, &black});
    }();
    (void)registered;
    installWindowSystemBindings([] { return HWND{}; });
    initSystemUiScale();
    ASSERT_TRUE(onScreen96_.create(kClass, u"96", WS_POPUP | WS_VISIBLE, 0, RECT{20, 20, 220, 120}, nullptr));
    ASSERT_TRUE(onScreen144_.create(kClass, u"144", WS_POPUP | WS_VISIBLE, 0, RECT{1400, 100, 1600, 200}, nullptr));
    ASSERT_EQ(GetDpiForWindow(onScreen144_.hwnd()), 144u);
    ASSERT_EQ(GetDpiForWindow(onScreen96_.hwnd()), 96u);
    uit::PumpFor(5);
    onScreen144_.paints.clear();
  }
  void TearDown() override {
    onScreen96_.destroyWindow();
    onScreen144_.destroyWindow();
    uit::PumpFor(1);
    installUiScaleWindowSystem({});
    initSystemUiScale();
  }
  // Repaints the 1.5 window now, as the window system does for UpdateWindow, and returns what it read.
  float paintNow() {
    const size_t before = onScreen144_.paints.size();
    InvalidateRect(onScreen144_.hwnd(), nullptr, false);
    UpdateWindow(onScreen144_.hwnd());
    return onScreen144_.paints.size() > before ? onScreen144_.paints.back() : 0.0f;
  }

  ScaleProbe onScreen96_, onScreen144_;
};

TEST_F(UiScaleWindowsTest, APaintTheWindowSystemAsksForReadsItsOwnWindowsScale) {
  EXPECT_FLOAT_EQ(paintNow(), 1.5f) << "no message handled: not the system scale";

  float inside = 0, paintedInside = 0;
  onScreen96_.onProbe = [&] {
    inside = currentUiScale();
    paintedInside = paintNow();
  };
  PostMessage(onScreen96_.hwnd(), kProbe, 0, 0);
  ASSERT_TRUE(uit::PumpUntil([&] { return !onScreen96_.probes.empty(); }));
  EXPECT_FLOAT_EQ(inside, 1.0f) << "the 96-DPI window's own message";
  EXPECT_FLOAT_EQ(paintedInside, 1.5f) << "painted while the other window's message is handled";
  EXPECT_FLOAT_EQ(currentUiScale(), 1.0f) << "after both: no window";

  // An ordinary paint from the toolkit's queue reads the same.
  const size_t before = onScreen144_.paints.size();
  InvalidateRect(onScreen144_.hwnd(), nullptr, true);
  ASSERT_TRUE(uit::PumpUntil([&] { return onScreen144_.paints.size() > before; }));
  EXPECT_FLOAT_EQ(onScreen144_.paints.back(), 1.5f);
}

TEST_F(UiScaleWindowsTest, AMessageSentToAWindowReadsItsScaleAndTheSendersAfter) {
  float afterSend = 0;
  onScreen96_.onProbe = [&] {
    SendMessage(onScreen144_.hwnd(), kProbe, 0, 0);
    afterSend = currentUiScale();
  };
  PostMessage(onScreen96_.hwnd(), kProbe, 0, 0);
  ASSERT_TRUE(uit::PumpUntil([&] { return !onScreen96_.probes.empty(); }));
  ASSERT_EQ(onScreen144_.probes.size(), 1u);
  EXPECT_FLOAT_EQ(onScreen144_.probes[0], 1.5f) << "sent inside the 96-DPI window's message";
  EXPECT_FLOAT_EQ(afterSend, 1.0f) << "the sender's own message again once the send returned";

  SendMessage(onScreen144_.hwnd(), kProbe, 0, 0);
  ASSERT_EQ(onScreen144_.probes.size(), 2u);
  EXPECT_FLOAT_EQ(onScreen144_.probes[1], 1.5f) << "sent with no message handled";

  // A scope the 96-DPI window sets for itself has no say in the nested message of the other.
  onScreen96_.onProbe = [&] {
    const UiScaleScope own(onScreen96_.hwnd());
    SendMessage(onScreen144_.hwnd(), kProbe, 0, 0);
  };
  PostMessage(onScreen96_.hwnd(), kProbe, 0, 0);
  ASSERT_TRUE(uit::PumpUntil([&] { return onScreen96_.probes.size() == 2; }));
  ASSERT_EQ(onScreen144_.probes.size(), 3u);
  EXPECT_FLOAT_EQ(onScreen144_.probes[2], 1.5f);
}

// The window system's message font gives the first run its UI font size: the toolkit's application
// font (12 px at 96 DPI, scaled with the DPI asked for) stands in for it here, and derives 13.
TEST_F(UiScaleWindowsTest, TheFirstRunDerivesTheFontSizeFromTheSystemsMessageFont) {
  NONCLIENTMETRICSW at96, at144;
  ASSERT_TRUE(SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof at96, &at96, 0, 96));
  ASSERT_TRUE(SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof at144, &at144, 0, 144));
  EXPECT_EQ(at96.lfMessageFontHeight, -12);
  EXPECT_EQ(at144.lfMessageFontHeight, -18);

  struct Sink : platform::os::DebugSink {
    std::string text;
    void write(std::string_view gbk) noexcept override { text.append(gbk); }
  } sink;
  TestDir dir;
  WorkingDirectory cwd(dir.path());
  resetAppSettingsForTest();
  platform::os::DebugSink* old = platform::os::installDebugSink(&sink);
  FontInit();
  platform::os::installDebugSink(old);
  EXPECT_EQ(uiFontSize(), 13);
  const std::string line = platform::os::gbkToUtf8(sink.text);
  EXPECT_NE(line.find("[FontInit] Windows 消息字体(96DPI)=12px 界面字号=13 来源=首次运行按Windows字体推导"), std::string::npos)
      << line;
  resetAppSettingsForTest();
}

}  // namespace

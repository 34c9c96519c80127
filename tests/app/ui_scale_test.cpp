// The UI scale: monitor DPI clamped to 1..4, the system scale off the UI thread, overrides tied to the
// message during which they were set, and the list row height.

#include <gtest/gtest.h>

#include <thread>

#include "app/app_settings.h"
#include "app/ui_scale.h"

namespace {

// The tests drive the scale functions through a fake window system fed by these globals: the
// addresses of the two ints serve as window handles, and g_message names the window whose message
// is being handled. Each test installs the fake, then calls initSystemUiScale, then reads scales.
// The fixture does not reset the DPI globals, so a test sets those it relies on.
int g_windowA = 0, g_windowB = 0;
UiScaleWindow g_message = nullptr;
uint32_t g_dpiA = 144, g_dpiB = 96;

UiScaleWindowSystem fakeSystem(uint32_t systemDpi) {
  static uint32_t s_dpi;
  s_dpi = systemDpi;
  UiScaleWindowSystem s;
  s.systemDpi = [] { return s_dpi; };
  s.currentMessageWindow = [] { return g_message; };
  // An unknown window gets DPI 0, which the tests expect to fall back to the system scale.
  s.rootWindowDpi = [](UiScaleWindow w) -> uint32_t { return w == &g_windowA ? g_dpiA : w == &g_windowB ? g_dpiB : 0; };
  return s;
}

class UiScaleTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The fake goes first, so that initSystemUiScale no longer takes its DPI.
    installUiScaleWindowSystem({});
    initSystemUiScale();
    g_message = nullptr;
    resetAppSettingsForTest();
  }
};

TEST_F(UiScaleTest, ScaleFollowsTheMonitorOfTheMessageWindowClamped) {
  installUiScaleWindowSystem(fakeSystem(120));
  initSystemUiScale();
  EXPECT_FLOAT_EQ(systemUiScale(), 1.25f);
  // Scale is DPI / 96: 72 gives 0.75, raised to 1; 480 gives 5, cut to 4; 0 falls back to 120 / 96
  // = 1.25.
  const struct {
    uint32_t dpi;
    float scale;
  } cases[] = {{144, 1.5f}, {72, 1.0f}, {480, 4.0f}, {960, 4.0f}, {96, 1.0f}, {0, 1.25f}};
  g_message = &g_windowA;
  for (const auto& c : cases) {
    g_dpiA = c.dpi;
    EXPECT_FLOAT_EQ(currentUiScale(), c.scale) << c.dpi;
  }
  g_message = nullptr;
  EXPECT_FLOAT_EQ(currentUiScale(), 1.25f) << "no window: the system scale";
  g_dpiA = 144;
  g_message = &g_windowA;
  float onWorker = 0;
  std::thread([&] { onWorker = currentUiScale(); }).join();
  EXPECT_FLOAT_EQ(onWorker, 1.25f) << "a worker thread always gets the system scale";
}

TEST_F(UiScaleTest, AnOverrideHoldsOnlyDuringItsMessage) {
  installUiScaleWindowSystem(fakeSystem(96));
  initSystemUiScale();
  g_dpiA = 144;
  g_dpiB = 192;
  g_message = &g_windowA;
  {
    UiScaleScope scope(&g_windowB);
    EXPECT_FLOAT_EQ(currentUiScale(), 2.0f) << "B draws on behalf of itself inside A's message";
    g_message = &g_windowB;  // a nested message for another window
    g_dpiB = 120;
    EXPECT_FLOAT_EQ(currentUiScale(), 1.25f) << "the nested message uses its own window";
    g_message = &g_windowA;
    {
      UiScaleScope none(nullptr);
      // 1.25 is B's new 120 / 96: back in A's message the outer scope applies again, with B's
      // present DPI, not the earlier 2.0.
      EXPECT_FLOAT_EQ(currentUiScale(), 1.25f) << "a null scope changes nothing";
    }
  }
  EXPECT_FLOAT_EQ(currentUiScale(), 1.5f) << "restored on exit";
}

TEST_F(UiScaleTest, RowHeightFromFontSizeAndScale) {
  installUiScaleWindowSystem(fakeSystem(96));
  initSystemUiScale();
  setUiFontSize(13);
  EXPECT_EQ(calcUiRowHeight(), 68);
  g_message = &g_windowA;
  g_dpiA = 144;
  EXPECT_EQ(calcUiRowHeight(), 104);
  setUiFontClassIndex(9);
  EXPECT_EQ(calcUiRowHeight(), 24) << "an unknown font class has no text height";
  setUiFontClassIndex(8);
}

}  // namespace

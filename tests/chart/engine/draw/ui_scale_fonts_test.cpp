// The UI-scale font sets: one per (scale, user font size) with its build line, the slot sizes and
// metrics, metric references, the font refresh of child windows, the per-thread cache and its end at
// destroyUiGdiResources, and the shared palette.

#include <thread>

#include "core/code_page.h"
#include "draw_test_support.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/os/debug_output.h"

namespace {

using namespace kestrune_draw_test;
using namespace chart::engine;

// Checks that the font set handed out follows the window whose message the UI thread is
// dispatching, and the system scale on other threads. Sets are built on first demand, each build
// writes one debug line, and the sets live until the resources are destroyed. Tests therefore
// start a capture before the first request, ask from inside a dispatched message, and compare
// pointers, set counts and build lines. The line counter can also collect the ordinal standing
// between the tag and the next colon.
int buildLines(const platform::os::DebugCapture& capture, std::vector<std::string>* ordinals = nullptr) {
  const std::string tag = utf8ToAcpString("[UIScale] 建字体档 #");
  int n = 0;
  for (const std::string& t : capture.texts()) {
    if (t.rfind(tag, 0) != 0) continue;
    ++n;
    if (ordinals) ordinals->push_back(t.substr(tag.size(), t.find(':') - tag.size()));
  }
  return n;
}

// A negative lfHeight states the character height, so the sign is turned: -26 gives 26.
int emHeight(const HFONT& font) {
  platform::gfx::LOGFONTW lf{};
  EXPECT_TRUE(platform::gfx::GetObjectLogFont(font, &lf));
  return -lf.lfHeight;
}

TEST_F(DrawResTest, DrawResWindowsOnTwoScreensGiveTwoSetsAndTwoBuildLines) {
  // Drops what the fixture set up, so that the set count and the ordinals start from nothing.
  destroyUiGdiResources();
  platform::os::DebugCapture capture;
  auto& on96 = top(RECT{100, 100, 300, 200});
  auto& on144 = top(RECT{1400, 100, 1600, 200});
  const UiScaleFontSet* seen[4] = {};
  // The second round asks again in the same order: entries 0 and 2 belong to the 96-DPI window, 1
  // and 3 to the 144-DPI one. Equal pointers show that switching between screens finds the
  // existing sets.
  for (int round = 0; round < 2; ++round) {
    during(on96, [&] { seen[round * 2] = getUIScaleFontSet(); });
    during(on144, [&] { seen[round * 2 + 1] = getUIScaleFontSet(); });
  }
  EXPECT_EQ(uiScaleFontSetCount(), 2);
  EXPECT_FLOAT_EQ(seen[0]->scale, 1.0f);
  EXPECT_FLOAT_EQ(seen[1]->scale, 1.5f);
  EXPECT_EQ(seen[0], seen[2]);
  EXPECT_EQ(seen[1], seen[3]);
  std::vector<std::string> ordinals;
  EXPECT_EQ(buildLines(capture, &ordinals), 2);
  EXPECT_EQ(ordinals, (std::vector<std::string>{"1", "2"}));
}

TEST_F(DrawResTest, DrawResSlotSizesAndMetricsFollowTheEffectiveSize) {
  auto& on144 = top(RECT{1400, 100, 1600, 200});
  const UiScaleFontSet* set = nullptr;
  during(on144, [&] { set = getUIScaleFontSet(); });
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->effectiveFontSize, 20) << "13 x 1.5 = 19.5 rounds up";
  const int sizes[kUiFontSlots] = {26, 21, 20, 20, 18, 24, 22};
  for (int s = 0; s < kUiFontSlots; ++s) EXPECT_EQ(emHeight(set->fonts[static_cast<size_t>(s)]), sizes[s]) << s;
  EXPECT_NE(set->fonts[Normal].get(), set->fonts[NormalAlt].get()) << "two objects of one size";
  // The indexes just outside the seven slots, -1 and 7, give null and not a neighbouring element.
  EXPECT_EQ(set->slot(-1), nullptr);
  EXPECT_EQ(set->slot(7), nullptr);
  EXPECT_EQ(set->slot(Small), &set->fonts[Small]);
  EXPECT_GT(set->metrics[TextHeight], 10);
  // Above a text height of 10 the row is the text plus 6. At 10 that sum is already 16, so the
  // fixed height checked below joins on without a jump.
  EXPECT_EQ(set->metrics[RowHeight], set->metrics[TextHeight] + 6);
  EXPECT_GT(set->metrics[CharWidth], set->metrics[DigitWidth]);
  EXPECT_GT(set->metrics[HeadingCharWidth], set->metrics[CharWidth]);
  EXPECT_GT(set->metrics[BoldTextHeight], 0);
  EXPECT_GT(set->metrics[AltTextHeight], set->metrics[SmallTextHeight]);

  // A small size measures 10 px or less: the row height stays at 16.
  UiScaleFontSet tiny;
  // Built straight into a local object, so no window or current scale takes part.
  buildUiScaleFontSet(&tiny, 1.0f, 5, 5);
  ASSERT_LE(tiny.metrics[TextHeight], 10);
  EXPECT_EQ(tiny.metrics[RowHeight], 16);
}

TEST_F(DrawResTest, DrawResMetricReferences) {
  auto& on96 = top(RECT{100, 100, 300, 200});
  const UiScaleFontSet* set = getUIScaleFontSet();
  // A negative id hands back the value beside it, so -1 with 7 gives 7. Id 9 gives 0, and id 8
  // gives the font's pixel size, 13 at scale 1.
  const struct {
    UiMetric metric;
    int32_t expected;
  } cases[] = {{{-1, 7}, 7}, {{9, 0}, 0}, {{8, 0}, 13}, {{TextHeight, 0}, set->metrics[TextHeight]},
               {{RowHeight, 0}, set->metrics[RowHeight]}};
  for (const auto& c : cases) during(on96, [&] { EXPECT_EQ(getScaledMetric(c.metric), c.expected) << c.metric.id; });

  // At scale 1.25 (a 120-DPI system, asked off the UI thread) the font pixel size of 13 is 16.
  UiScaleWindowSystem fake;
  // 120 / 96 = 1.25 and 13 x 1.25 = 16.25, which rounds to 16.
  fake.systemDpi = [] { return uint32_t{120}; };
  installUiScaleWindowSystem(fake);
  initSystemUiScale();
  int32_t size = 0;
  std::thread([&] { size = getScaledMetric(UiMetric{FontPixelSize, 0}); }).join();
  EXPECT_EQ(size, 16);
  // The fixture binds the window layer once for the whole run, so the real bindings must be put
  // back here or later tests would run on the fake.
  installWindowSystemBindings([] { return HWND{}; });
  initSystemUiScale();
}

TEST_F(DrawResTest, DrawResRefreshMovesSetFontsToTheCurrentSetAndLeavesOthers) {
  auto& parent = top(RECT{100, 100, 400, 300});
  auto& small = child(parent.hwnd(), RECT{0, 0, 50, 20});
  auto& own = child(parent.hwnd(), RECT{0, 30, 50, 50});
  auto& bare = child(parent.hwnd(), RECT{0, 60, 50, 80});
  const UiScaleFontSet* first = getUIScaleFontSet();
  ASSERT_FLOAT_EQ(first->scale, 1.0f);
  // WM_SETFONT carries the address of an HFONT object in this UI, not a handle value, so this
  // variable has to stay alive as long as the window may use it.
  HFONT mine = platform::gfx::CreateFontW(-15, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
  SendMessage(small.hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(first->slot(Small)), 0);
  SendMessage(own.hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(&mine), 0);

  // Moves the parent and its children to the 144-DPI screen; the pumping after it lets the
  // messages of the move be handled before the new set is asked for.
  SetWindowPos(parent.hwnd(), nullptr, 1400, 100, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
  uit::PumpFor(5);
  const UiScaleFontSet* second = nullptr;
  // The refresh runs inside a message of the parent, so the current set is the one for its new
  // screen.
  during(parent, [&] {
    second = getUIScaleFontSet();
    refreshWindowFonts(parent.hwnd());
  });
  ASSERT_NE(second, nullptr);
  ASSERT_FLOAT_EQ(second->scale, 1.5f);
  // The child keeps its slot and changes the set: Small of the first becomes Small of the second.
  // A font from outside the sets stays, and a window without a font is sent none.
  EXPECT_EQ(SendMessage(small.hwnd(), WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(second->slot(Small)));
  EXPECT_EQ(SendMessage(own.hwnd(), WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(&mine));
  EXPECT_EQ(SendMessage(bare.hwnd(), WM_GETFONT, 0, 0), 0);
  EXPECT_EQ(bare.count(WM_SETFONT), 0);
}

TEST_F(DrawResTest, DrawResWorkerThreadGetsTheSystemSetAndKeepsItsCacheApart) {
  auto& on144 = top(RECT{1400, 100, 1600, 200});
  const UiScaleFontSet* ui = nullptr;
  during(on144, [&] { ui = getUIScaleFontSet(); });
  const UiScaleFontSet* worker[2] = {};
  std::thread([&] {
    worker[0] = getUIScaleFontSet();
    worker[1] = getUIScaleFontSet();
  }).join();
  // The set is read after its thread has ended, so it must not belong to that thread.
  EXPECT_FLOAT_EQ(worker[0]->scale, systemUiScale());
  EXPECT_EQ(worker[0], worker[1]);
  const UiScaleFontSet* again = nullptr;
  during(on144, [&] { again = getUIScaleFontSet(); });
  EXPECT_EQ(again, ui) << "the worker's cache does not disturb the UI thread's";
}

TEST_F(DrawResTest, DrawResNoThreadKeepsASetPastDestroy) {
  const UiScaleFontSet* before = getUIScaleFontSet();
  ASSERT_EQ(getUIScaleFontSet(), before);
  platform::os::DebugCapture capture;
  destroyUiGdiResources();
  EXPECT_EQ(uiScaleFontSetCount(), 0);
  // Comparing addresses would prove nothing, as a new set may be allocated where the old one was.
  // The count and the build line tell instead.
  getUIScaleFontSet();
  EXPECT_EQ(uiScaleFontSetCount(), 1) << "the cached pointer was not returned: a new set was built";
  EXPECT_EQ(buildLines(capture), 1);
}

TEST_F(DrawResTest, DrawResPaletteHoldsItsEightyFourObjects) {
  EXPECT_EQ(paletteObjectCount(), 84);
  // The last argument picks among several pens of the same style and colour, counted from 0; index
  // 2 finds no third one and gives null.
  const HGDIOBJ a = palettePen(PalettePen::Solid1, 0x3232FF), b = palettePen(PalettePen::Solid1, 0x3232FF, 1);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.get(), b.get()) << "the rise colour's pen exists twice";
  EXPECT_FALSE(palettePen(PalettePen::Solid1, 0x3232FF, 2));
  EXPECT_TRUE(palettePen(PalettePen::Dash2Gap6, 0x35AC35));
  // A style and colour pair outside the palette gives null; nothing is created on demand.
  EXPECT_FALSE(palettePen(PalettePen::Dash1Gap10, 0xFFFFFF));
  auto* dotted = platform::gfx::GdiCast<platform::gfx::Pen>(palettePen(PalettePen::Dash4Gap4, 0x808080));
  ASSERT_NE(dotted, nullptr);
  EXPECT_EQ(dotted->dashes, (std::vector<uint32_t>{4, 4}));
  EXPECT_TRUE(paletteBrush(0x28201E));
  EXPECT_TRUE(paletteBrush(0x35AC35, 1));
  destroyUiGdiResources();
  EXPECT_EQ(paletteObjectCount(), 0);
  EXPECT_FALSE(paletteBrush(0x28201E));
}

}  // namespace

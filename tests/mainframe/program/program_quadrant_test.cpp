// The quadrant job in the workstation as the program wires it: the job asks the back end for the
// signed-in user's favourites, and a result posted to a pane window that died before it arrived is
// freed by the releaser the wiring installs (the sanitized build's leak check fails otherwise); the
// wiring registers the quadrant and pattern pane types.

#include <thread>

#include "app/kestrune_app.h"
#include "formula/pattern/pattern_pane.h"
#include "formula/quadrant/quadrant_pane.h"
#include "formula/quadrant/rotation_job.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/styles.h"
#include "program_fixture.h"
#include "ui/docking/pane_type_registry.h"

namespace program_wiring_test {
namespace {

namespace pui = platform::ui;

class SinkWindow : public pui::Window {
 public:
  pui::LRESULT windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) override { return defWindowProc(m, w, l); }
};

TEST_F(ProgramWiringTest, QuadrantJobResultForAPaneThatDiedIsFreed) {
  ASSERT_TRUE(start());
  static const pui::COLORREF black = pui::RGB(0, 0, 0);
  pui::RegisterClass(pui::WNDCLASS{"KsQuadrantSink", 0, nullptr, &black});
  SinkWindow sink;
  ASSERT_TRUE(sink.create("KsQuadrantSink", u"sink", pui::WS_POPUP, 0, pui::RECT{0, 0, 20, 20}, nullptr, 0));
  const pui::HWND h = sink.hwnd();
  std::thread job([h] { tillerbay::runRrgJob(h, signedInUserId()); });
  job.join();
  pui::DestroyWindow(h);
  platform::ui::testing::PumpFor(1);
}

TEST_F(ProgramWiringTest, TheQuadrantPaneTypeIsBuilt) {
  ASSERT_TRUE(start());
  EXPECT_TRUE(ui::docking::paneTypeBuilt(tillerbay::kRrgPaneType)) << "the wiring registers type 72 over its stand-in";
}

TEST_F(ProgramWiringTest, AQuadrantPaneOfTheProgramAsksTheBackEndForTheFavourites) {
  ASSERT_TRUE(start());
  ui::docking::QKWorkspace* ws = currentWorkspace();
  ASSERT_NE(ws, nullptr);
  auto* pane = static_cast<tillerbay::CDockingRRGWnd*>(
      ui::docking::createPaneByType(tillerbay::kRrgPaneType, u"rrg", 3251, ws->manager.hwnd()));
  ASSERT_NE(pane, nullptr);
  ws->manager.dockPane(pane, nullptr, 0.5f);
  // Its one-second timer starts the job; the paper account has no favourite futures with day bars.
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return !pane->message().empty() && !pane->computing(); }, 60000));
  EXPECT_EQ(pane->message(), tillerbay::kRrgNoContractText) << "the favourites query reached the back end";
  EXPECT_TRUE(pane->items().empty());
}

TEST_F(ProgramWiringTest, ThePatternPaneTypeIsBuiltAndItsQueryPayloadsAreFreed) {
  ASSERT_TRUE(start());
  EXPECT_TRUE(ui::docking::paneTypeBuilt(tillerbay::kPatternPaneType)) << "the wiring registers type 66";
  // A query result posted to a window that dies before it is dispatched is freed by the releaser.
  static const pui::COLORREF black = pui::RGB(0, 0, 0);
  pui::RegisterClass(pui::WNDCLASS{"KsPatternSink", 0, nullptr, &black});
  SinkWindow sink;
  ASSERT_TRUE(sink.create("KsPatternSink", u"sink", pui::WS_POPUP, 0, pui::RECT{0, 0, 20, 20}, nullptr, 0));
  const pui::HWND h = sink.hwnd();
  ASSERT_TRUE(pui::PostMessage(h, tillerbay::kPatternQueryMessage, 0,
                               reinterpret_cast<pui::LPARAM>(new tillerbay::PatternQueryResult)));
  pui::DestroyWindow(h);
  platform::ui::testing::PumpFor(1);
}

}  // namespace
}  // namespace program_wiring_test

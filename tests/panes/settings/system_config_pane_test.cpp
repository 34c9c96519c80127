// The system configuration pane offscreen with the real back end on the paper CTP: its grid at scales
// 1.0 and 1.5, the limits each trading parameter is taken with (read back from the back end; a text that
// is not wholly a number keeps the old value), hot keys
// that clash, and two panes whose applies cross.

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/ui_scale.h"
#include "app/web_service_client.h"
#include "contract/frontend_services.h"
#include "backend/backend_config.h"
#include "core/async_log_file.h"
#include "core/code_page.h"
#include "core/trace_print.h"
#include "paper_front_end.h"
#include "panes/diag/output_pane.h"
#include "platform/ui/input.h"
#include "panes/settings/accounts/account_connection_pane.h"
#include "panes/settings/system/system_config_pane.h"
#include "settings_ui_fixture.h"
#include "ui/controls/popups/property_grid_wnd.h"

namespace {

using namespace settings_ui_test;
using panes::settings::CDockingSystemConfigWnd;

// Drives the pane as its grid does: a test writes a row's value, calls the grid's onChange, and
// then compares the local settings, the record the back end returns and the rows themselves. The
// fixture boots its own back end in SetUp, so what backEnd() returns has been through the proxy.
// The settings are shared between tests, which is why they are reset before and after. Effects
// that are complete when onChange returns are checked at once; reloads and uploads end later, so
// the tests pump until they show.
class SystemConfigPaneTest : public SettingsUiTest {
 protected:
  // The settings are reset before the back end boots, so neither it nor a pane made later starts
  // from values an earlier test left behind.
  void SetUp() override {
    SettingsUiTest::SetUp();
    resetAppSettingsForTest();
    panes::settings::registerSystemConfigPaneType();
    // An ASSERT inside boot only leaves boot itself; the wrapper carries the failure out here, and
    // the test body is then skipped.
    ASSERT_NO_FATAL_FAILURE(front.boot(29641, 29642));
  }
  void TearDown() override {
    resetAppSettingsForTest();
    SettingsUiTest::TearDown();
  }
  // Goes through the pane registry, so SetUp must have registered the type. The host window takes
  // the screen position and the pane fills it from 0,0. Returns nullptr when creation fails, which
  // the callers assert on. Two panes in one test need different ids.
  CDockingSystemConfigWnd* make(RECT r, int paneId = 1039) {
    auto& host = top(r);
    auto* p = static_cast<CDockingSystemConfigWnd*>(
        createPaneByType(panes::settings::kSystemConfigPaneType, u"系统设置", paneId, host.hwnd()));
    if (p == nullptr) return nullptr;
    MoveWindow(p->hwnd(), 0, 0, r.right - r.left, r.bottom - r.top, false);
    ShowWindow(p->hwnd(), SW_SHOW);
    UpdateWindow(p->hwnd());
    return p;
  }
  // An edit in the grid as the grid reports it.
  static void edit(CDockingSystemConfigWnd* p, int rowId, const char* text, int code = -1) {
    // A null text or a negative code leaves that part of the row alone. Zero cannot mean "no code"
    // because it is a real value, that of an unset hot key.
    for (auto& r : p->grid()->rows) {
      if (r.id != rowId) continue;
      if (text != nullptr) r.setValue(text);
      if (code >= 0) r.intValue = code;
    }
    // The handler gets the whole grid and not the row, so an edit of one row also hands over
    // whatever the other rows hold at that moment.
    p->grid()->onChange(p->grid());
  }
  // The pointer leads into the grid's rows and may not outlive a reload, so callers look the row
  // up again after pumping.
  static const ui::controls::PropertyGridItem* rowOf(CDockingSystemConfigWnd* p, int id) {
    for (const auto& r : p->grid()->rows)
      if (r.id == id) return &r;
    return nullptr;
  }
  // An EXPECT is used because an ASSERT cannot stand in a function that returns a value. When the
  // fetch fails the test goes on with a zeroed record.
  NodeTradeOptions backEnd() {
    NodeTradeOptions out{};
    EXPECT_EQ(front.proxy->fetchNodeTradeOptions(out), 0);
    return out;
  }

  // Being a member, it is destroyed after TearDown, so the windows are taken down while the back
  // end still exists.
  settings_paper_test::PaperFrontEnd front;
};

// The second rectangle is 900 by 1140, which is 600 by 760 times 1.5, so both pictures show the
// same layout.
TEST_F(SystemConfigPaneTest, TheGridShowsEveryGroupAtBothScales) {
  struct Case {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 600, 760}, "system_config_pane"}, {{1400, 100, 2300, 1240}, "system_config_pane_150"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    // Outside both rectangles, so that no row is drawn as hovered in the picture.
    SetCursorPos(3000, 3000);
    CDockingSystemConfigWnd* p = make(c.where);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->saveInLayout());
    ASSERT_NE(rowOf(p, 100), nullptr);
    for (int id : {1, 200, 300, 2, 12, 13, 104, 308}) EXPECT_NE(rowOf(p, id), nullptr) << id;
    EXPECT_EQ(rowOf(p, 306), nullptr);
    InvalidateRect(p->hwnd(), nullptr, false);
    expectPicture(c.where, c.picture, 40, 800);
    p->destroyWindow();
  }
}

// The cases run in order on one pane, each starting from what the previous one left. Row 102 is
// set to 750 first, so its empty text must give 750 again; row 104 turns 25 into 10 and 0 into 1.
TEST_F(SystemConfigPaneTest, NumbersAreTakenWithTheirLimitsAndTheBackEndGetsTheNormalisedRecord) {
  struct Case {
    int row;
    const char* text;
    int field;  // position in the node record, -1 for the font size
    int32_t expected;
  } cases[] = {
      {102, "", 2, 750}, {104, "25", 4, 10}, {104, "0", 4, 1}, {102, "0", 2, 1}, {107, "-5", 6, 0}, {3, "0", 0, 0},
      {103, "abc", 3, 1000}, {103, "750x", 3, 1000}, {103, "750", 3, 750}, {10, "8", -1, 10}, {10, "15", -1, 15},
  };
  CDockingSystemConfigWnd* p = make({0, 0, 600, 760});
  ASSERT_NE(p, nullptr);
  edit(p, 102, "750");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + " '" + c.text + "'");
    const int64_t before = panes::settings::settingsRevision();
    edit(p, c.row, c.text);
    // An apply counts once even when the text is refused: "abc" leaves 1000 in place and the
    // revision still rises by one.
    EXPECT_EQ(panes::settings::settingsRevision(), before + 1);
    EXPECT_EQ(appSettings().nodeOptionInitialized, 1);
    // The font size is not part of the node record, so there is nothing to read back for it.
    if (c.field < 0) {
      EXPECT_EQ(uiFontSize(), c.expected);
      continue;
    }
    EXPECT_EQ(nodeOptionField(appSettings().nodeOption, static_cast<std::size_t>(c.field)), c.expected);
    EXPECT_EQ(backEnd()[static_cast<std::size_t>(c.field)], c.expected) << "read back with 113";
  }
  // No case edits position 7, so this shows that repeated applies leave the untouched part of the
  // record as it was.
  EXPECT_EQ(backEnd()[7], 300) << "the copy-trading values go as they are";
}

TEST_F(SystemConfigPaneTest, ClashingHotKeysRefuseTheApplyWhileTwoUnsetKeysDoNot) {
  CDockingSystemConfigWnd* p = make({0, 0, 600, 760});
  ASSERT_NE(p, nullptr);
  const int32_t buy = appSettings().domHotkeyBuy;
  edit(p, 102, "7");
  edit(p, 301, nullptr, appSettings().domHotkeySell);
  EXPECT_EQ(appSettings().domHotkeyBuy, buy) << "a clash takes no key";
  // The wait matters for the next edit: the grid is applied as a whole, and a clashing code still
  // in row 301 would refuse that one too.
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return rowOf(p, 301)->intValue == buy; }, 30000)) << "the rows come back with the old codes";

  edit(p, 305, nullptr, 0);  // now 305, 307 and 308 are all unset
  EXPECT_EQ(appSettings().hotkeyReverseView, 0);
  // Three codes of 0 are equal but do not clash. The 9 in place of the earlier 7 proves that the
  // apply went through.
  edit(p, 102, "9");
  EXPECT_EQ(backEnd()[2], 9);
}

TEST_F(SystemConfigPaneTest, AnApplyInOnePaneMakesTheOtherReloadWithoutApplying) {
  CDockingSystemConfigWnd* a = make({0, 0, 600, 760}, 1039);
  // Made before the first edit, so its rows are older than the apply in pane a. That is what makes
  // its own apply of 7 a refused one.
  CDockingSystemConfigWnd* b = make({0, 0, 600, 760}, 1040);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  edit(a, 104, "3");
  const int64_t after = panes::settings::settingsRevision();
  edit(b, 104, "7");
  EXPECT_EQ(panes::settings::settingsRevision(), after) << "nothing applied";
  EXPECT_EQ(appSettings().nodeOption.m_ctp_order_resend_retry_count, 3);
  EXPECT_EQ(backEnd()[4], 3);
  // Without this wait the 6 below would meet the same refusal as the 7.
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return b->grid()->getValue(104) == "3"; }, 30000)) << "the other pane reloads";
  edit(b, 104, "6");
  EXPECT_EQ(backEnd()[4], 6) << "on the reloaded rows the apply goes through";
}

// A new log level refills every open log output pane at once; turning the web sync on or off starts its
// upload at once (on: now counts as the last upload), and an apply that leaves the row alone starts none.
TEST_F(SystemConfigPaneTest, ALevelChangeRefillsTheLogPanesAndTheWebSyncSwitchUploadsAtOnce) {
  // A static local is initialised once per process, so a repeated run of the test does not
  // register the type again.
  static const bool once = (panes::diag::registerOutputPaneType(), true);
  (void)once;
  auto& host = top(RECT{0, 0, 520, 160});
  auto* log = static_cast<panes::diag::CDockingOutputWnd*>(
      createPaneByType(panes::diag::kOutputPaneType, u"Log", 1006, host.hwnd()));
  ASSERT_NE(log, nullptr);
  for (int level = 0; level < 4; ++level) {
    auto n = std::make_unique<tillerbay::UiNotice>();
    n->level = level;
    std::snprintf(n->text, sizeof n->text, "level-%d", level);
    log->append(std::move(n));
  }
  // GetWindowTextW returns the length without the terminator, and the resize cuts the buffer to
  // it.
  auto viewText = [&] {
    std::u16string s(4096, u'\0');
    s.resize(static_cast<std::size_t>(GetWindowTextW(log->logView(), s.data(), static_cast<int>(s.size()))));
    return s;
  };
  ASSERT_NE(viewText().find(u"level-1"), std::u16string::npos);
  ASSERT_EQ(viewText().find(u"level-0"), std::u16string::npos) << "the default level shows information and above";

  CDockingSystemConfigWnd* p = make({0, 0, 600, 760});
  ASSERT_NE(p, nullptr);
  // Row 2 is a choice, which edit() does not cover: it sets only the text and the code.
  for (auto& r : p->grid()->rows)
    if (r.id == 2) r.choiceIndex = 3;
  p->grid()->onChange(p->grid());
  EXPECT_EQ(appSettings().displayOutputLevel, 3);
  // No notice was added and nothing was pumped since the change, so the pane refilled from what it
  // keeps, inside onChange.
  EXPECT_EQ(viewText().find(u"level-2"), std::u16string::npos);
  EXPECT_NE(viewText().find(u"level-3"), std::u16string::npos);

  auto sync = [&](bool on) {
    for (auto& r : p->grid()->rows)
      if (r.id == 11) r.ticked = on;
    p->grid()->onChange(p->grid());
  };
  // Whole seconds: an upload within the same second gives an equal stamp, hence the comparison
  // with "greater or equal".
  const int64_t before = static_cast<int64_t>(std::time(nullptr));
  sync(true);
  EXPECT_EQ(appSettings().strategySyncToWeb, 1);
  EXPECT_GE(strategySync().lastSyncTime(), before) << "turning it on uploads now, not after 60 s";
  // The first upload has to end before the stamp is taken, or the check below could mistake it for
  // one started by row 102.
  ASSERT_TRUE(platform::ui::testing::PumpUntil([] { return !strategySync().inFlight(); }, 30000));
  const int64_t stamped = strategySync().lastSyncTime();
  edit(p, 102, "8");  // another row: no upload
  EXPECT_EQ(strategySync().lastSyncTime(), stamped);
  EXPECT_FALSE(strategySync().inFlight());
  sync(false);
  EXPECT_EQ(appSettings().strategySyncToWeb, 0);
  ASSERT_TRUE(platform::ui::testing::PumpUntil([] { return !strategySync().inFlight(); }, 30000)) << "the clearing upload ends";
  DestroyWindow(log->hwnd());
}

// The back-test switch goes to the back end (155), which turns the paper CTP on and off, and every
// account connection pane then reloads its list.
TEST_F(SystemConfigPaneTest, TheBackTestSwitchReachesTheBackEndAndReloadsTheConnectionPanes) {
  panes::settings::registerAccountConnectionPaneType();
  auto& host = top(RECT{0, 0, 600, 300});
  auto* accounts = static_cast<panes::settings::CDockingAccountConnectionWnd*>(
      createPaneByType(panes::settings::kAccountConnectionPaneType, u"账户", 1053, host.hwnd()));
  ASSERT_NE(accounts, nullptr);
  // The first load also counts as a reload; waiting for it keeps it from passing as the answer to
  // the switch.
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return accounts->reloads() > 0; }, 30000)) << "the first list";

  CDockingSystemConfigWnd* p = make({0, 0, 600, 760});
  ASSERT_NE(p, nullptr);
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    // Taken before the change, so a reload that comes quickly is still counted.
    const int before = accounts->reloads();
    for (auto& r : p->grid()->rows)
      if (r.id == 12) r.ticked = on;
    p->grid()->onChange(p->grid());
    EXPECT_EQ(appSettings().simulatedBacktestEnabled, on);
    EXPECT_EQ(isPaperCtpEnabled(), on) << "the back end took 155";
    ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return accounts->reloads() > before; }, 30000));
  }
  DestroyWindow(accounts->hwnd());
}

// "写诊断日志" switches the diagnostic log, logs/trace.log of the working folder, on and off at once;
// it is off until asked for.
TEST_F(SystemConfigPaneTest, TraderReadsDiagnosticsOnlyWhenTheSwitchIsOn) {
  // With the variable set the log may already be open, and the check that it starts closed would
  // not hold.
  if (std::getenv("KESTRUNE_DEBUG_OUTPUT") != nullptr) GTEST_SKIP() << "the environment asks for diagnostics";
  const std::filesystem::path logs = std::filesystem::current_path() / "logs";  // the back end's root
  std::filesystem::create_directories(logs);
  CDockingSystemConfigWnd* p = make({0, 0, 600, 760});
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(traceLogFile().isOpen());
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    for (auto& r : p->grid()->rows)
      if (r.id == 13) r.ticked = on;
    p->grid()->onChange(p->grid());
    EXPECT_EQ(appSettings().diagnosticLog, on ? 1 : 0);
    EXPECT_EQ(traceLogFile().isOpen(), on);
    // Called in both rounds: the line with 1 must reach the file, the line with 0 comes after the
    // log was closed and must not.
    TracePrint("diagnostic %d\n", on ? 1 : 0);
  }
  std::ifstream in(logs / "trace.log");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("diagnostic 1"), std::string::npos) << text;
  EXPECT_EQ(text.find("diagnostic 0"), std::string::npos) << text;
  p->destroyWindow();
}

}  // namespace

// What the running workstation, as the program wires it, does for the user at the main frame: the
// alert sounds, the menu commands whose panes are not built, the exit from the "系统" menu and the
// log output pane's first lines.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/command_result_notice.h"
#include "contract/frontend_account_list.h"
#include "core/code_page.h"
#include "platform/os/code_page.h"
#include "shared/records/ctp_account.h"
#include "frame_notices.h"
#include "mainframe/frame_messages.h"
#include "mainframe/main_frame.h"
#include "mainframe/notice_popups.h"
#include "platform/ui/input.h"
#include "platform/ui/geometry.h"
#include "transport/proxy/proxy_messages.h"
#include "panes/diag/output_pane.h"
#include "panes/settings/accounts/account_connection_pane.h"
#include "platform/ui/sound.h"
#include "program_fixture.h"
#include "ui/docking/docking_pane_base.h"
#include "shared/records/qk_trade_records.h"
#include "app/web_service_client.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include <json/json.h>
#include "transport/proxy/typed_sub.h"
#include "ui/docking/pane_refs.h"

namespace program_wiring_test {
namespace {

namespace uit = platform::ui::testing;

// Drives the running workstation through the entry points its user and back end reach: command
// ids, the proxy's fan-out of trades, posted messages and a log already on disk. Effects arrive
// through the message loop, so most cases trigger something and then pump until a sound, pane,
// label or toast shows up or a time limit passes. The cases start the program through the shared
// fixture; anything that must exist beforehand, such as the log, is written before start(). Text
// crosses encodings on the way, and expected values are converted to match.
Json::Value parseJson(const std::string& text) {
  Json::Value v;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  reader->parse(text.data(), text.data() + text.size(), &v, &errors);
  return v;
}

// Searches everything recorded since the last ClearPlayedSounds, so a caller must clear first or
// an older sound will satisfy it.
bool played(int soundId) {
  const std::vector<int> all = uit::PlayedSounds();
  return std::find(all.begin(), all.end(), soundId) != all.end();
}

TEST_F(ProgramWiringTest, SoundsFollowCommandResultsAndTradesWhileTheSwitchIsOn) {
  ASSERT_TRUE(start());
  struct Case {
    const char* what;
    int direction;  // -1: a command's success, else the trade's direction
    int sound;
  };
  // Direction picks the route as well as the data: -1 goes through notifyCommandResult, while 0
  // and 1 are sent as trades. A buy, direction 0, has to give sound 365 and a sell, direction 1,
  // sound 325.
  for (const Case& c : {Case{"a command's success", -1, 323}, Case{"a buy trade", 0, 365}, Case{"a sell trade", 1, 325}}) {
    SCOPED_TRACE(c.what);
    uit::ClearPlayedSounds();
    if (c.direction < 0) {
      notifyCommandResult(0, nullptr);
    } else {
      QKTradeData trade;
      std::memset(&trade, 0, sizeof trade);
      trade.direction = c.direction;
      clientProxy()->listeners().fanOut(kSlotTrades, &trade);
    }
    EXPECT_TRUE(uit::PumpUntil([&] { return played(c.sound); }, 10000));
  }
  // Switched off, a trade stays silent: the next sound heard is the one asked for after switching on.
  uit::ClearPlayedSounds();
  appSettings().playSoundWhenTrade = 0;
  QKTradeData sell;
  std::memset(&sell, 0, sizeof sell);
  sell.direction = 1;
  clientProxy()->listeners().fanOut(kSlotTrades, &sell);
  // Nothing is pumped while the switch is off. The sell therefore stays silent only if the switch
  // is read when the trade is handed over; a check made later, when a message is handled, would
  // already find it on.
  notifyCommandResult(0, nullptr);
  appSettings().playSoundWhenTrade = 1;
  QKTradeData buy = sell;
  buy.direction = 0;
  clientProxy()->listeners().fanOut(kSlotTrades, &buy);
  // Hearing the buy first gives the sell's sound its chance to appear. Checking for 325 straight
  // away would pass merely because nothing had been handled yet.
  ASSERT_TRUE(uit::PumpUntil([] { return played(365); }, 10000));
  EXPECT_FALSE(played(325)) << "the sell trade while switched off stayed silent";
}

TEST_F(ProgramWiringTest, TheMainFrameKeepsThePaneHooksTheProgramInstalledBeforeIt) {
  ASSERT_TRUE(start());
  ASSERT_NE(CMainFrame::instance(), nullptr);
  const ui::docking::PaneBaseServices& services = ui::docking::paneBaseServices();
  // The two hooks come from different installers. If the frame replaced the whole set with its own
  // rather than adding to it, the second one would be empty.
  EXPECT_TRUE(static_cast<bool>(services.mainFrameWindow)) << "the frame's own";
  EXPECT_TRUE(static_cast<bool>(services.uiScaleChanged)) << "a pane moved to another DPI drops its old text layouts";
}

TEST_F(ProgramWiringTest, MenuCommandsOpenTheirPanesAndTheExitItemShutsDown) {
  ASSERT_TRUE(start());
  CMainFrame* frame = CMainFrame::instance();
  ASSERT_NE(frame, nullptr);
  appSettings().displayOutputLevel = 0;
  // The chart pane is built: its command opens one.
  frame->executeCommand(3);
  EXPECT_TRUE(uit::PumpUntil([] { return ui::docking::findPaneByType(ui::docking::kChartPaneType) != nullptr; }, 10000));
  // The last commands whose panes were still to come open them now: the account analysis and the
  // account group setting panes.
  const struct {
    int command;
    int paneType;
    const char* name;
  } opened[] = {{10879, 71, "账户绩效"}, {10872, 68, "多账户下单"}};
  for (const auto& c : opened) {
    SCOPED_TRACE(c.name);
    frame->executeCommand(c.command);
    EXPECT_TRUE(uit::PumpUntil([&] { return ui::docking::findPaneByType(c.paneType) != nullptr; }, 10000));
  }
  frame->executeCommand(kExitCommandId);
  // Asks about the window handle and not the frame object, because the frame is being torn down
  // while this pumps.
  EXPECT_TRUE(uit::PumpUntil([&] { return !platform::ui::IsWindow(mainWindow()); }, 30000))
      << "系统 > 退出系统 closes the main frame";
  EXPECT_EQ(systemCloseStarted.load(), 1) << "through the staged shut-down";
  EXPECT_FALSE(backendBooted());
}

TEST_F(ProgramWiringTest, TheMultiAccountCommandOpensTheConnectionPaneShowingThePaperAccountLoggedIn) {
  ASSERT_TRUE(start());
  CMainFrame* frame = CMainFrame::instance();
  ASSERT_NE(frame, nullptr);
  auto* pane = dynamic_cast<panes::settings::CDockingAccountConnectionWnd*>(frame->openMultiAccountManagementPane());
  ASSERT_NE(pane, nullptr);
  // The account list is filled by a reload, so reading it before the first one could find no rows.
  ASSERT_TRUE(uit::PumpUntil([&] { return pane->reloads() > 0; }, 20000));
  const auto& rows = pane->accounts();
  const auto paper = std::find_if(rows.begin(), rows.end(), [](const QKAccountConfig& r) {
    return std::strcmp(r.accountId, kPaperAccountId) == 0;
  });
  ASSERT_NE(paper, rows.end());
  EXPECT_EQ(pane->accountState(*paper), 2);
}

TEST_F(ProgramWiringTest, TheStatusRowNamesTheLoggedInAccountByItsDisplayName) {
  ASSERT_TRUE(start());
  const CTPAccount* paper = tillerbay::findAccountById(kPaperAccountId);
  ASSERT_NE(paper, nullptr);
  std::u16string name;
  platform::os::gbkToUtf16(paper->account_name, name);
  // An empty name, or one equal to the account id, would let the label check pass without showing
  // which of the two the label uses.
  ASSERT_FALSE(name.empty());
  ASSERT_NE(name, u"PAPERCTP");
  EXPECT_TRUE(uit::PumpUntil([&] { return CMainFrame::instance()->statusAccountLabel() == u"账户: " + name; }, 10000))
      << "the label reads the display name, not the account id";
}

TEST_F(ProgramWiringTest, TheStrategyUploadBuildsItsSnapshotFromTheClientStrategyMapAndTheListedAccounts) {
  ASSERT_TRUE(start());
  StrategySnapshotSource* source = strategySync().source();
  ASSERT_NE(source, nullptr) << "the periodic upload has its snapshot source";
  auto strategy = std::make_shared<FutureStrategy>();
  strategy->id = 7701;
  std::strcpy(strategy->account_id, kPaperAccountId);
  std::strcpy(strategy->strategy_name, "up");
  strategy->status = 1;
  // The snapshot reads the client strategy map, so storing the strategy there is enough; it is
  // never sent to the back end.
  storeClientStrategy(strategy->id, strategy);
  const Json::Value snapshot = parseJson(buildStrategySnapshot(*source, "2026-12-16 09:00:00"));
  // parseJson ignores the reader's result, so text that does not parse shows up here as a value
  // without an accounts array.
  ASSERT_TRUE(snapshot["accounts"].isArray());
  ASSERT_EQ(snapshot["accounts"].size(), 1u);
  const Json::Value& account = snapshot["accounts"][0];
  EXPECT_EQ(account["accountId"].asString(), kPaperAccountId) << account.toStyledString();
  const CTPAccount* paper = tillerbay::findAccountById(kPaperAccountId);
  ASSERT_NE(paper, nullptr);
  // JSON text is UTF-8 while the account record holds its name in the ANSI code page, so the name
  // is converted back before comparing.
  EXPECT_EQ(utf8ToAcpString(account["accountName"].asString().c_str()), paper->account_name);
  ASSERT_EQ(account["strategies"].size(), 1u);
  EXPECT_EQ(account["strategies"][0]["id"].asInt64(), 7701);
  // Removes strategy 7701 again, by its account, so it does not linger in the client map.
  purgeClientStrategiesOfAccount(kPaperAccountId);
}

TEST_F(ProgramWiringTest, AFiredTriggerLineAndTheCloseReminderShowToastsAndAboutOpensItsPopup) {
  ASSERT_TRUE(start());
  // Taken before the toasts appear and compared afterwards, to prove that showing them moved the
  // activation nowhere.
  const platform::ui::HWND active = platform::ui::GetActiveWindow();
  ASSERT_TRUE(postTriggerLineAndCloseReminder(mainWindow(), 424242, kPaperAccountId));  // the toast names the id
  ASSERT_TRUE(uit::PumpUntil([] { return CNoticeToastPopup::openToasts().size() == 2; }, 10000));
  // The order matters below: the trigger line's toast is expected first and the close reminder's
  // second.
  const auto toasts = CNoticeToastPopup::openToasts();
  EXPECT_EQ(toasts[0]->title, u"触发线提示");
  EXPECT_EQ(toasts[0]->text(), u"触发线[424242] 已触发");
  EXPECT_TRUE(toasts[0]->autoClose());
  EXPECT_EQ(toasts[1]->title, u"收盘提醒");
  EXPECT_EQ(toasts[1]->text(), u"还有 5 分钟收盘(15:00), 已禁止开仓") << "one account logged in: no name in front";
  EXPECT_FALSE(toasts[1]->autoClose()) << "the reminder stays until dismissed";
  for (CNoticeToastPopup* t : toasts) {
    EXPECT_TRUE(platform::ui::IsWindowVisible(t->hwnd()));
    EXPECT_NE(platform::ui::GetActiveWindow(), t->hwnd()) << "a toast does not take the focus";
  }
  EXPECT_EQ(platform::ui::GetActiveWindow(), active);
  EXPECT_EQ(ui::controls::openPopupCount(), 0) << "toasts do not hold up the workspace operations";
  CMainFrame::instance()->executeCommand(57664);  // 帮助 > 关于
  // Looked up without pumping, so the command has to open the popup before it returns.
  ASSERT_NE(CAboutPopup::openOne(), nullptr);
  EXPECT_TRUE(platform::ui::IsWindowVisible(CAboutPopup::openOne()->hwnd()));
  EXPECT_EQ(CAboutPopup::openOne()->title, u"关于");
}

TEST_F(ProgramWiringTest, TheLogOutputPaneShowsTheLinesTheLogHadBeforeItOpened) {
  // Log entries are compared in the ANSI code page although the log on disk is UTF-8, so the
  // expected line is converted once here.
  const std::string earlier = utf8ToAcpString("上次运行留下的一行");
  root_.write("logs/account_PAPERCTP.log", "2024-06-10 09:00:00\t警告\t上次运行留下的一行\n");  // UTF-8, as written
  ASSERT_TRUE(start());
  auto* log = dynamic_cast<panes::diag::CDockingOutputWnd*>(ui::docking::findPaneByType(panes::diag::kOutputPaneType));
  ASSERT_NE(log, nullptr) << "the default layout docks the log output pane";
  EXPECT_TRUE(uit::PumpUntil(
      [&] {
        // Entries are read afresh on each poll because the pane may load the log after it opens.
        // The first entry with this text decides the result: its "警告" has to have been read as
        // level 2, and any other level keeps the wait going until it times out.
        for (const auto& e : log->entries())
          if (earlier == e->text) return e->level == 2;
        return false;
      },
      10000));
}

}  // namespace
}  // namespace program_wiring_test

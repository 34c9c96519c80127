// The frame's routing: hot keys before the window procedure, the custom messages of the client proxy
// and their fan-out to panes by type, and the posting of one message to the panes of a type.

#include "frame_fixture.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <utility>

#include "app/app_settings.h"
#include "app/command_result_notice.h"
#include "contract/frontend_account_list.h"
#include "core/code_page.h"
#include "mainframe/frame_messages.h"
#include "shared/records/ctp_account.h"
#include "transport/proxy/client_trigger_lines.h"
#include "ui/codeedit/code_edit.h"
#include "transport/proxy/proxy_messages.h"

namespace kestrune_frame_test {

class Routing : public FrameTest {
 protected:
  void TearDown() override {
    resetClientTriggerLines();
    resetAppSettingsForTest();
    FrameTest::TearDown();
  }
  std::unique_ptr<tillerbay::UiNotice> notice(int level, const char* text) { return makeUiNotice(level, text); }
};

TEST_F(Routing, TheReverseViewHotKeyActsUnlessAnEditHasTheFocus) {
  CMainFrame& f = makeFrame();
  RecordingPane* chart = dockedPane(12, 3001);
  ASSERT_NE(chart, nullptr);
  SetActiveWindow(f.hwnd());
  SetFocus(f.hwnd());
  const bool before = reversedViewOn();
  uit::KeyPress('Q');  // the default key, 81
  EXPECT_NE(reversedViewOn(), before);
  drain();
  EXPECT_EQ(chart->count(kReverseViewChangedMessage), 1);
  // With modifiers the code differs: nothing happens.
  uit::KeyPress('Q', uit::Ctrl);
  EXPECT_NE(reversedViewOn(), before);
  // Typed into an edit control, the key is text.
  Window edit;
  ASSERT_TRUE(edit.create("Edit", u"", WS_CHILD | WS_VISIBLE, 0, RECT{10, 100, 200, 124}, f.hwnd(), 77));
  SetFocus(edit.hwnd());
  uit::KeyPress('Q');
  EXPECT_NE(reversedViewOn(), before);
  EXPECT_EQ(GetWindowText(edit.hwnd()), u"q");
  edit.destroyWindow();
  SetFocus(f.hwnd());
  uit::KeyPress('Q');
  EXPECT_EQ(reversedViewOn(), before);
}

TEST_F(Routing, TradingHotKeysTakeTheKeyFirstButNeverFromAnEdit) {
  int asked = 0;
  MainFrameServices s = mainFrameServices();
  s.handleTradingHotkey = [&](const MSG& m) {
    ++asked;
    return m.wParam == 'Q';
  };
  installMainFrameServices(s);
  CMainFrame& f = makeFrame();
  SetActiveWindow(f.hwnd());
  SetFocus(f.hwnd());
  const bool before = reversedViewOn();
  uit::KeyPress('Q');
  EXPECT_EQ(reversedViewOn(), before);  // the ladder took it
  EXPECT_GE(asked, 1);
  Window edit;
  ASSERT_TRUE(edit.create("Edit", u"", WS_CHILD | WS_VISIBLE, 0, RECT{10, 100, 200, 124}, f.hwnd(), 77));
  SetFocus(edit.hwnd());
  const int seen = asked;
  uit::KeyPress('Q');
  EXPECT_EQ(asked, seen);
  EXPECT_EQ(GetWindowText(edit.hwnd()), u"q");
  edit.destroyWindow();
  // Nor from the code editor: Space in a formula is a space, not the ladder's cancel key.
  QKCodeEdit code;
  ASSERT_TRUE(code.create(RECT{10, 130, 300, 200}, f.hwnd(), 78));
  SetFocus(code.hwnd());
  uit::KeyPress(VK_SPACE);
  EXPECT_EQ(asked, seen);
  EXPECT_EQ(code.document().getText(), u" ");
  code.destroyWindow();
  // The simulated account connected: chart panes without a local chart reload nothing.
  ASSERT_NE(dockedPane(12, 3002), nullptr);
  EXPECT_EQ(reloadPaperCtpChartPanes(), 0);
  SendMessage(f.hwnd(), kPaperAccountConnectedMessage, 0, 0);
}

TEST_F(Routing, NoticesReachTheStatusRowByLevelAndTheLogPanesOfTheCurrentWorkspace) {
  CMainFrame& f = makeFrame();
  appSettings().displayOutputLevel = 2;
  RecordingPane* log = dockedPane(kOperationLogPaneType, 3001);
  ASSERT_NE(log, nullptr);
  const std::size_t before = log->notices.size();  // the default layout holds one log pane already
  PostMessage(f.hwnd(), tillerbay::kUiNoticeMessage, 0, reinterpret_cast<LPARAM>(notice(1, "info").release()));
  drain();
  EXPECT_EQ(f.lastNotice(), nullptr);  // below the level: the status row keeps what it had
  ASSERT_EQ(log->notices.size(), before + 1);
  EXPECT_EQ(log->notices.back(), "info");
  PostMessage(f.hwnd(), tillerbay::kUiNoticeMessage, 0, reinterpret_cast<LPARAM>(notice(3, "failed").release()));
  drain();
  ASSERT_NE(f.lastNotice(), nullptr);
  EXPECT_STREQ(f.lastNotice()->text, "failed");
  // Switched to a workspace without a log pane: the notice is freed, the other workspace's pane gets nothing.
  f.addWorkspace();
  for (QKDockingPane* p : QKWorkspaceList::instance().current->manager.collectPanes())
    if (p->paneType() == kOperationLogPaneType) p->destroyWindow();
  const std::size_t seen = log->notices.size();
  PostMessage(f.hwnd(), tillerbay::kUiNoticeMessage, 0, reinterpret_cast<LPARAM>(notice(3, "elsewhere").release()));
  drain();
  EXPECT_EQ(log->notices.size(), seen);
  EXPECT_STREQ(f.lastNotice()->text, "elsewhere");
}

TEST_F(Routing, APostedNoticeGoesToTheFirstPaneAndCopiesToTheOthers) {
  makeFrame();
  std::vector<RecordingPane*> panes;
  for (int id : {3001, 3002, 3003}) panes.push_back(dockedPane(59, id));
  auto* given = notice(1, "to all").release();
  EXPECT_EQ(postToPanesOfType(59, -1, tillerbay::kUiNoticeMessage, 0, reinterpret_cast<LPARAM>(given), false, nullptr), 3);
  drain();
  std::vector<LPARAM> records;
  for (RecordingPane* p : panes) {
    ASSERT_EQ(p->notices.size(), 1u);
    EXPECT_EQ(p->notices[0], "to all");
    for (const Received& r : p->got)
      if (r.message == tillerbay::kUiNoticeMessage) records.push_back(r.lParam);
  }
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], reinterpret_cast<LPARAM>(given));
  EXPECT_NE(records[1], records[0]);
  EXPECT_NE(records[2], records[1]);
  // Link groups: only panes of that group in the current workspace; no target frees the record.
  panes[1]->setLinkGroup(2);
  EXPECT_EQ(postToPanesOfType(59, 2, 0x0B01, 7, 0, false, nullptr), 1);
  EXPECT_EQ(postToPanesOfType(59, 5, tillerbay::kUiNoticeMessage, 0,
                              reinterpret_cast<LPARAM>(notice(1, "nobody").release()), false, nullptr),
            0);
}

TEST_F(Routing, TriggerLineMessagesCarryIdsLookedUpOnTheUiThread) {
  CMainFrame& f = makeFrame();
  RecordingPane* list = dockedPane(kTriggerLineListPaneType, 3001);
  auto line = std::make_shared<TriggerOrder>();
  line->id = 77;
  std::strcpy(line->contract, "rb2410");
  line->y1 = 3500.0;
  // The description is held in the system code page, as the ladder's labels make it.
  std::strcpy(line->trigged_desc, utf8ToAcpString("突破").c_str());
  upsertClientTriggerLine(line);
  PostMessage(f.hwnd(), kTriggerLineFiredMessage, 0, reinterpret_cast<LPARAM>(new TriggeredNote{77, 5}));
  PostMessage(f.hwnd(), kTriggerLineFiredMessage, 0, reinterpret_cast<LPARAM>(new TriggeredNote{78, 5}));
  ASSERT_TRUE(markClientTriggerLineDeleted(77, 100));
  PostMessage(f.hwnd(), kTriggerLineFiredMessage, 0, reinterpret_cast<LPARAM>(new TriggeredNote{77, 5}));
  PostMessage(f.hwnd(), kTriggerLineChangedMessage, 77, 0);
  PostMessage(f.hwnd(), kTriggerLineChangedMessage, 0, 0);
  drain();
  ASSERT_EQ(toasts.size(), 3u);
  EXPECT_EQ(toasts[0], u"触发线提示|rb2410  线价 3500.0000\n突破");
  EXPECT_EQ(toasts[1], u"触发线提示|触发线[78] 已触发");
  EXPECT_EQ(toasts[2], toasts[0]);  // a deleted line still names itself
  drain();
  EXPECT_EQ(list->count(kTriggerLineChangedMessage), 1);
  EXPECT_EQ(list->got.back().wParam, 77u);
}

TEST_F(Routing, TheHousekeepingTimerPurgesLinesDeletedAMinuteAgo) {
  CMainFrame& f = makeFrame();
  for (int64_t id : {91, 92, 93}) {
    auto line = std::make_shared<TriggerOrder>();
    line->id = id;
    upsertClientTriggerLine(line);
  }
  const auto now = static_cast<int32_t>(std::time(nullptr));
  ASSERT_TRUE(markClientTriggerLineDeleted(91, now - 120));
  ASSERT_TRUE(markClientTriggerLineDeleted(92, now));
  SendMessage(f.hwnd(), WM_TIMER, kHousekeepingTimer, 0);
  EXPECT_FALSE(withClientTriggerLine(91, [](TriggerOrder&) {}));
  EXPECT_TRUE(isClientTriggerLineDeleted(92));  // kept, so that messages naming it still find it
  EXPECT_NE(getClientTriggerLine(93), nullptr);
}

TEST_F(Routing, StrategyNoticesAndCloseRemindersFanOut) {
  CMainFrame& f = makeFrame();
  RecordingPane* chart = dockedPane(12, 3001);
  RecordingPane* dom = dockedPane(13, 3002);
  RecordingPane* log = dockedPane(40, 3003);
  char* text = static_cast<char*>(std::malloc(8));
  std::strcpy(text, "123456");
  PostMessage(f.hwnd(), kStrategyNoticeMessage, 0, reinterpret_cast<LPARAM>(text));
  PostMessage(f.hwnd(), kStrategyNoticeMessage, 0, 0);
  auto* reminder = new CloseReminderRecord{};
  reminder->minutesBeforeClose = 5;
  reminder->closeHhmm = 1500;
  PostMessage(f.hwnd(), kCloseReminderMessage, 0, reinterpret_cast<LPARAM>(reminder));
  drain();
  EXPECT_EQ(chart->count(kStrategyNoticeCopyMessage), 1);
  EXPECT_EQ(dom->count(kStrategyNoticeCopyMessage), 1);
  EXPECT_EQ(log->count(kStrategyNoticeCopyMessage), 0);
  EXPECT_NE(chart->got.back().lParam, dom->got.back().lParam);  // each its own copy
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0], u"收盘提醒|还有 5 分钟收盘(15:00), 已禁止开仓");
}

TEST(AccountDisplayName, IsTheListedNameElseTheIdAndNothingForAnUnknownAccount) {
  auto saved = std::move(tillerbay::frontendAccountList);
  tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
  for (const auto& [id, name] : {std::pair<const char*, std::string>{"A1", utf8ToAcpString("一号账户")}, {"A2", ""}}) {
    auto a = std::make_unique<CTPAccount>();
    std::strcpy(a->id, id);
    std::strcpy(a->account_name, name.c_str());
    tillerbay::frontendAccountList->push_back(std::move(a));
  }
  EXPECT_EQ(accountDisplayName("A1"), u"一号账户");
  EXPECT_EQ(accountDisplayName("A2"), u"A2") << "an account without a name shows its id";
  EXPECT_EQ(accountDisplayName("A3"), u"");
  EXPECT_EQ(accountDisplayName(""), u"");
  tillerbay::frontendAccountList = std::move(saved);
}

}  // namespace kestrune_frame_test

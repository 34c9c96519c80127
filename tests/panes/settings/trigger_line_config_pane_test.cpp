// The trigger-line configuration pane: the side choice that keeps a line's kind, the typed time, the
// menu texts and the proxy strategies offered; offscreen: the pane at scales 1.0 and 1.5 and clicks
// that change nothing or do not reach a back end; with the real back end on the paper CTP: a line of
// a paper strategy listed by the list pane, edited here (511: lots, time, proxy strategy) and deleted
// from the list (513), each as the back end's own events report it.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/command_result_notice.h"
#include "contract/frontend_account_list.h"
#include "core/code_page.h"
#include "paper_front_end.h"
#include "panes/settings/triggerlines/trigger_line_config_pane.h"
#include "panes/settings/triggerlines/trigger_line_edit.h"
#include "panes/settings/triggerlines/trigger_line_list_pane.h"
#include "platform/ui/menu.h"
#include "settings_ui_fixture.h"
#include "shared/records/ctp_account.h"
#include "strategy/strategy_engine.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"
#include "ui/controls/popups/popup_menu_wnd.h"

namespace {

using namespace settings_ui_test;
using panes::settings::CDockingTriggerLineConfigWnd;

// Tests trigger-line editing in three layers: plain functions that change or parse one value, the
// pane painted and clicked with no proxy behind it, and the pane together with the list pane on a
// booted paper back end. In the last layer an edit travels from the pane through the proxy to the
// back end, and the test asks for a snapshot and waits until the client's registry shows the new
// value. Each save carries the line's revision, so one edit must have come back before the next is
// made. Failed saves surface as notices, which NoticeCapture collects.
TEST(TriggerLineConfigPaneEdits, ASideChangeKeepsTheKindAndTheSideShownChangesNothing) {
  struct Case {
    int action;
    bool buy;
    bool changed;
    int after;
  } cases[] = {{3, true, false, 3}, {3, false, true, 4}, {4, true, true, 3}, {1, true, false, 1},
               {1, false, true, 2}, {2, true, true, 1},  {0, false, true, 2}};
  // The codes pair up as 1 with 2 and 3 with 4, the odd one being the buy. A side change stays
  // inside its pair, so 3 becomes 4 and never 2. Code 0 belongs to no pair and takes 2 on a sell.
  for (const Case& c : cases) {
    StrategyTriggerLine line{};
    line.trigged_action = c.action;
    EXPECT_EQ(panes::settings::chooseTriggerLineSide(line, c.buy), c.changed) << c.action << (c.buy ? " buy" : " sell");
    EXPECT_EQ(line.trigged_action, c.after) << c.action;
  }
}

// A time is held as hours times 100 plus minutes, so 14:55 is 1455. The last valid value is 2359,
// and the minutes are checked on their own, which is why 12:60 is refused.
TEST(TriggerLineConfigPaneEdits, ATypedTimeIsHoursAndMinutesOrOneNumberWithinTheDay) {
  struct Case {
    const char* text;
    int hhmm;  // -1: refused
  } cases[] = {{"930", 930}, {"09:30", 930}, {"14:55", 1455}, {"2359", 2359}, {"0", 0},   {"24:00", -1},
               {"12:60", -1}, {"2400", -1},   {"-5", -1},      {"abc", -1},   {"", -1}, {"7:-1", -1}};
  for (const Case& c : cases) {
    const auto got = panes::settings::parseTriggerTime(c.text);
    // Refusal is an empty optional and not a zero, because 0 is midnight and valid; -1 stands for
    // it only in this table.
    EXPECT_EQ(got ? *got : -1, c.hhmm) << c.text;
  }
}

TEST(TriggerLineConfigPaneEdits, MenuTextsStayBelow128BytesAndTheOwnStrategyIsNeverOffered) {
  // One character that takes two bytes in the code page, used to put the cut in the middle of a
  // character.
  const std::string pair = utf8ToAcpString("策");
  struct Case {
    std::string text;
    std::size_t size;
  } cases[] = {{std::string(127, 'a'), 127}, {std::string(128, 'a'), 127}, {std::string(126, 'a') + pair, 126},
               {std::string(125, 'a') + pair + "b", 127}};
  // With 126 letters the pair would end at byte 128, one too many, and half a character may not
  // remain, so both bytes go and 126 are left. With 125 letters the pair fits and only the "b" is
  // dropped, leaving 127.
  for (const Case& c : cases) EXPECT_EQ(panes::settings::cutMenuText(c.text).size(), c.size) << c.text.size();

  // Ids run from 1 to 60. Leaving out 3 gives 59, of which 50 are offered. The order is kept, so
  // the third place goes to id 4.
  std::vector<FutureStrategy> list(60);
  for (std::size_t i = 0; i < list.size(); ++i) list[i].id = static_cast<int64_t>(i) + 1;
  const auto offered = panes::settings::proxyStrategyChoices(list, 3);
  ASSERT_EQ(offered.size(), 50u);
  for (const auto& s : offered) EXPECT_NE(s->id, 3);
  EXPECT_EQ(offered[2]->id, 4);

  EXPECT_EQ(panes::settings::triggerTimeNote(7), "定时按交易所时区: UTC+0, 与电脑时区无关");
  EXPECT_EQ(panes::settings::triggerTimeNote(4), "定时按交易所时区: 北京时间 (UTC+8), 与电脑时区无关");
}

// Notices of command results, captured.
class NoticeCapture {
 public:
  // Only the posting hook is replaced, the other services stay as they were. The hook holds a
  // pointer to this object, so the object must stay in place until the destructor puts the saved
  // services back.
  NoticeCapture() : saved_(noticeServices()) {
    NoticeServices capture = saved_;
    capture.postToMainWindow = [this](std::unique_ptr<UiNotice>& n) {
      // The notice holds GBK bytes; converted here so that failure messages are readable.
      texts.push_back(platform::os::gbkToUtf8(n->text));
      // The notice is passed by reference and not moved from, so it still belongs to the caller.
      return false;
    };
    installNoticeServices(capture);
  }
  ~NoticeCapture() { installNoticeServices(saved_); }
  std::vector<std::string> texts;

 private:
  NoticeServices saved_;
};

// A line whose values the tests compare against: action 3, two lots, the timer on at 14:55,
// revision 4 and display index 2.
StrategyTriggerLine restingBuy() {
  StrategyTriggerLine line{};
  line.id = 77;
  line.strategy_id = 5;
  std::snprintf(line.account_id, sizeof line.account_id, "A");
  std::snprintf(line.contract, sizeof line.contract, "rb2410");
  line.trigged_action = 3;
  line.trigged_position = 2;
  line.is_on_time = 1;
  line.on_time_long = 1455;
  line.revision = 4;
  line.displayIndex = 2;
  return line;
}

// Works without a back end. It is also the base of the paper tests, which is why the list pane's
// type is registered here too.
class TriggerLineConfigPaneTest : public SettingsUiTest {
 protected:
  void SetUp() override {
    SettingsUiTest::SetUp();
    panes::settings::registerTriggerLineConfigPaneType();
    panes::settings::registerTriggerLineListPaneType();
  }
  // The strategy is a stub with the line's strategy id and sequence 12, the number the title
  // shows. The painting at the end is needed because click() relies on the rectangles of painted
  // fields.
  CDockingTriggerLineConfigWnd* make(RECT r, const StrategyTriggerLine& line) {
    auto& host = top(r);
    auto* p = static_cast<CDockingTriggerLineConfigWnd*>(
        createPaneByType(panes::settings::kTriggerLineConfigType, u"触发线设置", 1018, host.hwnd()));
    if (p == nullptr) return nullptr;
    MoveWindow(p->hwnd(), 0, 0, r.right - r.left, r.bottom - r.top, false);
    ShowWindow(p->hwnd(), SW_SHOW);
    auto strategy = std::make_shared<FutureStrategy>();
    strategy->id = line.strategy_id;
    strategy->sequence = 12;
    p->loadTriggerLine(nullptr, strategy, line);
    UpdateWindow(p->hwnd());
    PumpFor(5);
    return p;
  }
  // An empty rectangle means the field was not painted. The ASSERT leaves only this helper, so the
  // test goes on and fails at its next check. The message is sent and not posted, so the click has
  // been handled on return.
  static void click(CDockingTriggerLineConfigWnd* p, CDockingTriggerLineConfigWnd::Field f) {
    const RECT r = p->fieldRect(f);
    ASSERT_LT(r.left, r.right) << "the field was painted";
    SendMessage(p->hwnd(), WM_LBUTTONDOWN, 0x0001, MAKELPARAM(r.left + 2, (r.top + r.bottom) / 2));
  }
};

// The second rectangle is 765 by 368: 510 times 1.5, and 245 times 1.5 rounded up from 367.5.
TEST_F(TriggerLineConfigPaneTest, TheLineShowsAtBothScalesAndClicksWithoutABackEndKeepTheRevision) {
  struct Case {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 510, 245}, "trigger_line_config_pane"}, {{1400, 100, 2165, 468}, "trigger_line_config_pane_150"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    SetCursorPos(3000, 3000);
    CDockingTriggerLineConfigWnd* p = make(c.where, restingBuy());
    ASSERT_NE(p, nullptr);
    // Built from the strategy's sequence 12 and the line's display index 2, not from their ids 5
    // and 77.
    EXPECT_EQ(p->title(), u"触发线设置-策略12-触发线2");
    InvalidateRect(p->hwnd(), nullptr, true);
    expectPicture(c.where, c.picture, 40, 400);
    p->destroyWindow();
  }

  NoticeCapture notices;
  CDockingTriggerLineConfigWnd* p = make({0, 0, 510, 245}, restingBuy());
  ASSERT_NE(p, nullptr);
  click(p, CDockingTriggerLineConfigWnd::kBuy);  // the side shown: nothing
  EXPECT_EQ(p->savesSent(), 0);
  click(p, CDockingTriggerLineConfigWnd::kProxyLeg);  // no proxy strategy: nothing
  EXPECT_EQ(p->savesSent(), 0);
  click(p, CDockingTriggerLineConfigWnd::kSell);
  EXPECT_EQ(p->line()->trigged_action, 4) << "a resting buy becomes a resting sell";
  // The counter counts attempts: it rises although there is no proxy to take the save, and the
  // failure shows as the one notice below.
  EXPECT_EQ(p->savesSent(), 1);
  EXPECT_EQ(p->line()->revision, 4) << "a save that was not sent does not move the revision";
  EXPECT_EQ(notices.texts.size(), 1u);
  // Only the switch goes off; the time 1455 stays in the line, as the refused entries below
  // expect.
  click(p, CDockingTriggerLineConfigWnd::kTimer);  // on: turned off at once
  EXPECT_EQ(p->line()->is_on_time, 0);
  EXPECT_EQ(p->savesSent(), 2);
  struct Typed {
    const char* text;
    int onTime;
    int hhmm;
    int saves;
  } typed[] = {{"24:00", 0, 1455, 2}, {"12:60", 0, 1455, 2}, {"930", 1, 930, 3}};
  // A refused text changes nothing and saves nothing. "930" sets the time and turns the timer back
  // on in a single save.
  for (const Typed& t : typed) {
    p->takeTypedTime(t.text);
    EXPECT_EQ(p->line()->is_on_time, t.onTime) << t.text;
    EXPECT_EQ(p->line()->on_time_long, t.hhmm) << t.text;
    EXPECT_EQ(p->savesSent(), t.saves) << t.text;
  }
  p->destroyWindow();
}

}  // namespace

namespace {

using settings_paper_test::PaperFrontEnd;
using ui::controls::CPopupMenuWndItem;

// The smallest strategy these tests need, with one leg on the same contract and account as the
// strategy itself. The id is left alone because the back end assigns it.
FutureStrategy paperStrategy(const char* name) {
  FutureStrategy s;
  std::snprintf(s.account_id, sizeof s.account_id, "PAPERCTP");
  std::snprintf(s.underlying, sizeof s.underlying, "rb2410");
  std::snprintf(s.strategy_name, sizeof s.strategy_name, "%s", name);
  s.leg_count = 1;
  std::snprintf(s.legs[0].contract, sizeof s.legs[0].contract, "rb2410");
  std::snprintf(s.legs[0].account_id, sizeof s.legs[0].account_id, "PAPERCTP");
  s.legs[0].num = 1;
  s.legs[0].direction = 1;
  s.legs[0].mintick = 1.0;
  s.direction = 1;
  return s;
}

// Adds the real back end with a logged-in paper account. The client's registries and the account
// list are shared between tests, so they are cleared on the way in or out.
class TriggerLineConfigPanePaperTest : public TriggerLineConfigPaneTest {
 protected:
  void SetUp() override {
    TriggerLineConfigPaneTest::SetUp();
    resetClientTriggerLines();
    ASSERT_NO_FATAL_FAILURE(front.boot(29661, 29662));
    installStrategyEngine();
    tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
    auto account = std::make_unique<CTPAccount>();
    std::snprintf(account->id, sizeof account->id, "PAPERCTP");
    account->exchange_type = 4;
    tillerbay::frontendAccountList->push_back(std::move(account));
    std::string text;
    int32_t code = 0;
    ASSERT_TRUE(front.proxy->StartAccount("PAPERCTP", &text, &code)) << text;
    // StartAccount only begins the login; the strategies and lines of the test need it finished.
    ASSERT_TRUE(pumped([&] { return front.proxy->isAccountLoggedIn("PAPERCTP"); }));
  }
  // An open menu is dismissed before the windows go, and the pump lets messages that are still
  // queued run out before the registries are emptied.
  void TearDown() override {
    platform::ui::SetMenuTestResponder(nullptr);
    if (ui::controls::CPopupMenuWnd::currentMenu != nullptr) ui::controls::CPopupMenuWnd::currentMenu->dismiss();
    PumpFor(2);
    purgeClientStrategiesOfAccount("PAPERCTP");
    resetClientTriggerLines();
    TriggerLineConfigPaneTest::TearDown();
  }
  // Runs after TearDown but before the member front is destroyed, so the factory and the account
  // list are cleared while the back end still exists.
  ~TriggerLineConfigPanePaperTest() override {
    setWorkerEngineFactory(nullptr);
    tillerbay::frontendAccountList.reset();
  }
  // Pumps the UI and the proxy's posted messages until the condition holds.
  bool pumped(const std::function<bool()>& done) {
    return uit::PumpUntil(
        [&] {
          // Pumping windows alone does not deliver what the proxy has posted, so its queue is
          // drained in each round before the condition is tested.
          front.drainUi();
          return done();
        },
        30000);
  }
  // The back end's line as its snapshot (522) republishes it into the registry matches.
  bool lineBecomes(int64_t id, const std::function<bool(const StrategyTriggerLine&)>& match) {
    // One snapshot is requested and its answer awaited here, blocking. The line reaches the
    // registry through posted messages, so the match is then polled while pumping.
    if (front.proxy->requestTriggerLineSnapshot("PAPERCTP").get().result != 0) return false;
    return pumped([&] {
      bool ok = false;
      // If the registry does not hold the line, ok stays false and the wait goes on.
      withClientTriggerLine(id, [&](const StrategyTriggerLine& l) { ok = match(l); });
      return ok;
    });
  }
  // The back end's id is written into the strategy first, since the client's map is keyed by it.
  // The map gets its own copy, so later changes to the returned object do not show there. Returns
  // nullptr if the add fails or gives no positive id.
  std::shared_ptr<FutureStrategy> addStrategy(const char* name) {
    auto s = std::make_shared<FutureStrategy>(paperStrategy(name));
    const auto added = front.proxy->addStrategyAndAdoptId(s.get());
    if (added.first != 0 || s->id <= 0) return nullptr;
    front.proxy->upsertClientStrategy(s->id, std::make_shared<FutureStrategy>(*s));
    return s;
  }

  PaperFrontEnd front;
};

TEST_F(TriggerLineConfigPanePaperTest, ALineOfAPaperStrategyIsListedEditedAndDeletedInTheBackEnd) {
  NoticeCapture notices;
  const std::shared_ptr<FutureStrategy> own = addStrategy("own");
  const std::shared_ptr<FutureStrategy> other = addStrategy("other");
  ASSERT_TRUE(own && other);
  StrategyTriggerLine line{};
  std::snprintf(line.account_id, sizeof line.account_id, "PAPERCTP");
  std::snprintf(line.contract, sizeof line.contract, "rb2410");
  line.strategy_id = own->id;
  line.y1 = 9999;
  line.trigged_action = 1;
  line.trigged_position = 1;
  // The line is passed by pointer and its id is used from here on, so the call has to fill it in.
  const auto added = front.proxy->sendTriggerLineAdd(nullptr, own.get(), &line);
  ASSERT_EQ(added.code, 0) << added.message;
  ASSERT_TRUE(lineBecomes(line.id, [](const StrategyTriggerLine&) { return true; })) << "the back end's event came";

  // Listed by the list pane.
  auto& listHost = top(RECT{0, 300, 640, 500});
  auto* list = static_cast<panes::settings::CDockingTriggerLineListWnd*>(
      createPaneByType(panes::settings::kTriggerLineListType, u"触发线列表", 1059, listHost.hwnd()));
  ASSERT_NE(list, nullptr);
  list->subscribe();
  ASSERT_EQ(list->rows().size(), 1u);
  EXPECT_EQ(list->rows().front().id, line.id);
  EXPECT_EQ(list->cellText(1, 2), "9999");

  // Edited here: lots, time, proxy strategy; every save carries the revision the back end expects.
  StrategyTriggerLine mirrored{};
  // The copy is taken from the registry and not from the local line, so that it has the revision
  // the back end holds.
  withClientTriggerLine(line.id, [&](const StrategyTriggerLine& l) { mirrored = l; });
  CDockingTriggerLineConfigWnd* p = make({0, 0, 510, 245}, mirrored);
  ASSERT_NE(p, nullptr);
  // make() loaded the line with its stub strategy; this replaces the stub with the real one.
  p->loadTriggerLine(nullptr, own, mirrored);
  p->takeLots(3);
  // The message is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(notices.texts.empty()) << notices.texts.front();
  // Waiting for the back end's copy before the next edit lets that edit go out on the current
  // revision.
  ASSERT_TRUE(lineBecomes(line.id, [](const StrategyTriggerLine& l) { return l.trigged_position == 3; }));
  p->takeTypedTime("930");
  EXPECT_TRUE(notices.texts.empty()) << notices.texts.front();
  ASSERT_TRUE(lineBecomes(line.id, [](const StrategyTriggerLine& l) { return l.is_on_time == 1 && l.on_time_long == 930; }));

  // The account's strategies as the proxy's list answer hands them to the pane (the back end lists
  // only the strategies its database already holds).
  auto listed = std::make_unique<std::vector<FutureStrategy>>(std::vector<FutureStrategy>{*own, *other});
  // release() hands the vector over with the message, so nothing on this side deletes it.
  ASSERT_TRUE(PostMessage(p->hwnd(), panes::settings::kStrategyMenuMessage, 0, reinterpret_cast<LPARAM>(listed.release())));
  ASSERT_TRUE(pumped([] { return ui::controls::CPopupMenuWnd::currentMenu != nullptr; })) << "the menu opened";
  ASSERT_EQ(p->strategyList().size(), 1u) << "the line's own strategy is not offered";
  EXPECT_EQ(p->strategyList().front()->id, other->id);
  ui::controls::CPopupMenuWnd* menu = ui::controls::CPopupMenuWnd::currentMenu;
  ASSERT_EQ(menu->items.size(), 3u);
  // The handler and the item are copied before the menu is dismissed, because the menu may be gone
  // afterwards. Calling the copy then stands for the user's click.
  const auto choose = menu->onCommand;
  CPopupMenuWndItem picked = menu->items[2];
  menu->dismiss();
  choose(picked.id, picked.text);
  ASSERT_TRUE(pumped([&] { return p->line()->action_strategy_id == other->id; }));
  EXPECT_TRUE(notices.texts.empty()) << notices.texts.front();
  ASSERT_TRUE(lineBecomes(line.id, [&](const StrategyTriggerLine& l) { return l.action_strategy_id == other->id; }));
  ASSERT_NE(p->proxyHolder(), nullptr);
  EXPECT_EQ(p->proxyHolder()->id, other->id);
  EXPECT_EQ(p->proxyLegIndex(), -1) << "a new proxy strategy starts without a leg";

  // Deleted from the list.
  platform::ui::SetMenuTestResponder([](platform::ui::HMENU) { return panes::settings::kTriggerLineDeleteCommand; });
  list->onCellRightClick(&list->table(), 1, 0);
  platform::ui::SetMenuTestResponder(nullptr);
  EXPECT_TRUE(notices.texts.empty()) << notices.texts.front();
  // The removal arrives as an event, so the list is reloaded in each round, and both the list and
  // the registry must have lost the line.
  ASSERT_TRUE(pumped([&] {
    list->reloadRows();
    return list->rows().empty() && getClientTriggerLine(line.id) == nullptr;
  })) << "the back end removed the line";
  p->destroyWindow();
  list->destroyWindow();
}

}  // namespace

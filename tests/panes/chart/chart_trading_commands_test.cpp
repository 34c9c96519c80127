// The chart pane's commands: the bound strategy's, the trigger-line menu's and the shown auto-trade's,
// the auto-trade panel's buttons, the strategy overlay's menus and label, and the strategy announced
// to the linked panes (3123).

#include "chart_pane_fixture.h"
#include "notice_capture.h"
#include "posted_callbacks.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "chart/model/zr_contract_statistics.h"
#include "core/strategy_trigger_line.h"
#include "panes/chart/chart_autotrade_host.h"
#include "panes/chart/chart_autotrade_panel.h"
#include "chart/engine/plot/zr_combined_plot.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "panes/chart/chart_commands.h"
#include "panes/chart/chart_pane_host.h"
#include "panes/chart/chart_strategy_access.h"
#include "panes/chart/chart_trading.h"
#include "platform/gfx/image.h"
#include "platform/ui/application.h"
#include "platform/ui/messages.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_record_maps.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/strategy_command_record.h"
#include "ui/controls/popup_menu_clicks.h"
#include "ui/controls/popups/popup_menu_wnd.h"

namespace chart_pane_test {
namespace {

using tillerbay::ZRAutoTradeData;

// A pane of a type that takes 3123 as a malloc'd text: keeps each text it was sent with its wParam.
class AnnounceTarget : public ui::docking::CDockingWndZRBase {
 public:
  const char* className() const override { return "AnnounceTarget"; }
  LRESULT windowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == panes::chart::kStrategyAnnounced) {
      char* text = reinterpret_cast<char*>(l);
      // The text is copied into a std::string before it is freed, so the entry outlives the
      // message: wParam 1 with the text "7107|A1" is kept as "1:7107|A1".
      received.push_back(std::to_string(w) + ":" + text);
      // The receiver owns the text and frees it. Two panes that get the same announcement each
      // free their own pointer, so the sender has to allocate one copy for each pane.
      std::free(text);
      return 0;
    }
    return CDockingWndZRBase::windowProc(m, w, l);
  }
  std::vector<std::string> received;
};

// Swaps the process-wide chart pane host and auto-trade host for ones that only record what they
// are asked, so a test can check which pane type, record or line a command led to without opening
// real panes.
class ChartTradingCommandsTest : public ChartPaneTest {
 protected:
  void SetUp() override {
    ChartPaneTest::SetUp();
    notices_ = std::make_unique<NoticeCapture>();
    callbacks_ = std::make_unique<PostedCallbacks>(top(RECT{0, 0, 10, 10}));
    savedHost_ = panes::chart::chartPaneHost();
    // Starts from a copy of the installed host and replaces one callback, so the others keep
    // working as the base fixture set them up.
    panes::chart::ChartPaneHost host = savedHost_;
    // Hands back the chart itself as the "opened" pane. chart_ is set by chartWithStrategy, so a
    // test that opens its chart another way gets null here.
    host.openOrActivatePane = [this](int type, const char16_t* title, const RECT&) -> ui::docking::QKDockingPane* {
      opened.push_back({type, title});
      return chart_;
    };
    panes::chart::installChartPaneHost(host);
    savedAutoTrade_ = panes::chart::chartAutoTradeHost();
    // Unlike the pane host, this one starts from a default-constructed value: callbacks not
    // assigned below are not carried over from the saved host.
    panes::chart::ChartAutoTradeHost at;
    at.showAutotrade = [this](ui::docking::QKDockingPane*, const tillerbay::ZRContract*, const ZRAutoTradeData& r) {
      shownAutoTrades.push_back(r.id);
    };
    at.showStrategyHistory = [this](ui::docking::QKDockingPane*, const tillerbay::ZRContract*, const FutureStrategy& s) {
      shownHistories.push_back(s.id);
    };
    at.bindTriggerLine = [this](ui::docking::QKDockingPane*, const tillerbay::ZRContract*, std::shared_ptr<FutureStrategy>,
                                const StrategyTriggerLine& line) { boundLines.push_back(line.id); };
    at.loadSpreadTierDraft = [this](const std::string&, const ZRAutoTradeData& r) { editorLoads.push_back(r.id); };
    at.openSpreadTierEditor = [this](POINT) { ++editorOpens; };
    panes::chart::installChartAutoTradeHost(at);
  }
  void TearDown() override {
    // The status map is shared by the whole process. A live status left under 501 or 601 would
    // change what the same commands send in a later test.
    clientAutotradeStatusMap().clear();
    // The installed callbacks capture this fixture, so both saved hosts must be back before the
    // fixture is destroyed.
    panes::chart::installChartAutoTradeHost(savedAutoTrade_);
    panes::chart::installChartPaneHost(savedHost_);
    callbacks_.reset();
    notices_.reset();
    ChartPaneTest::TearDown();
  }
  // A chart bound to rb2410 and the strategy (account A1, running, stop-loss on).
  CDockingContractChartWnd* chartWithStrategy(int paneId, int64_t id) {
    pushAccount("A1", 1);
    CDockingContractChartWnd* p = openChart(paneId);
    // A gtest ASSERT cannot be used in a function that returns a value, so a failed open is passed
    // on as null and each caller asserts on it.
    if (p == nullptr) return nullptr;
    chart_ = p;
    // Has to be on before setContract: while strategies are hidden the chart takes the contract
    // alone and strategyId stays 0.
    p->chartModel()->isHandleStrategy = true;
    auto strategy = std::make_shared<FutureStrategy>();
    strategy->id = id;
    std::strcpy(strategy->account_id, "A1");
    std::strcpy(strategy->user_id, "u1");
    strategy->status = 1;
    // The 10523 command depends on this flag: it sends 452 while the stop-loss is on and nothing
    // once it is off.
    strategy->ruleSet.isA0 = true;
    strategy->leg_count = 1;
    std::strcpy(strategy->legs[0].contract, "rb2410");
    // The strategy goes into the client map before the chart is bound to its id, so that the id
    // can be resolved when setContract runs.
    proxy_->upsertClientStrategy(id, strategy);
    p->setContract(rb2410().get(), id, -1);
    return p;
  }
  static ZRAutoTradeData autoTrade(int64_t id, int32_t type, const char* account) {
    ZRAutoTradeData r{};
    r.id = id;
    r.type = type;
    // Appears in the title of the property pane, which is why that test expects "[7]" at its end.
    r.sequence = 7;
    std::strcpy(r.accountId, account);
    std::strcpy(r.contract, "rb2410");
    return r;
  }
  // The record of the last command sent (of that code when given).
  StrategyCommandRecord lastRecord(uint16_t code = 0) const {
    // Stays all zero when no command matches, so callers check sentCommands first to know that the
    // fields come from a real command.
    StrategyCommandRecord r{};
    std::lock_guard<std::mutex> lock(command_->mutex);
    // Walks from the newest command to the oldest, so the first match is the last one sent. The
    // transport's mutex is held meanwhile, so the list cannot change under the iterator.
    for (auto it = command_->sent.rbegin(); it != command_->sent.rend(); ++it)
      if (code == 0 || it->code == code) {
        std::memcpy(&r, it->payload, sizeof r);
        break;
      }
    return r;
  }
  LRESULT command(CDockingContractChartWnd* p, int id) {
    // SendMessage returns only after the window procedure has run, so a directly sent command can
    // be counted at once, and the result shows whether the pane kept the command (1) or let it go
    // on to its base (0).
    return SendMessage(p->hwnd(), WM_COMMAND, static_cast<WPARAM>(id), 0);
  }

  struct Opened {
    int type;
    std::u16string title;
  };
  std::vector<Opened> opened;
  std::vector<int64_t> shownAutoTrades, shownHistories, boundLines, editorLoads;
  int editorOpens = 0;
  std::unique_ptr<NoticeCapture> notices_;
  std::unique_ptr<PostedCallbacks> callbacks_;

 private:
  // Not owned: each test closes its chart with closeChart.
  CDockingContractChartWnd* chart_ = nullptr;
  panes::chart::ChartPaneHost savedHost_;
  panes::chart::ChartAutoTradeHost savedAutoTrade_;
};

TEST_F(ChartTradingCommandsTest, StrategyCommandsSendTheirCodesForTheBoundStrategy) {
  CDockingContractChartWnd* p = chartWithStrategy(4801, 7101);
  ASSERT_NE(p, nullptr);
  struct Case {
    int id;
    uint16_t code;
    int32_t intArg1;  // -1: not checked
  } cases[] = {{10400, 451, -1}, {10450, 451, -1}, {10451, 451, -1}, {10453, 451, -1}, {10501, 432, -1},
               {10502, 431, -1}, {10521, 452, -1}, {10523, 452, -1},  {4310, 453, -1},  {4309, 455, -1},
               {4323, 454, 2}};
  for (const Case& c : cases) {
    // Several ids share a code, so the count is taken before each command and must grow by exactly
    // one. The four ids for 451 move it from 0 to 4, one step each.
    const int before = sentCommands(c.code);
    command(p, c.id);
    // Stops the test here because lastRecord would otherwise return the record of an earlier case
    // with the same code, and the checks below could pass on it.
    ASSERT_EQ(sentCommands(c.code), before + 1) << c.id;
    EXPECT_EQ(lastRecord(c.code).strategyId, 7101) << c.id;
    if (c.intArg1 >= 0) {
      EXPECT_EQ(lastRecord(c.code).intArg1, c.intArg1) << c.id;
    }
  }
  EXPECT_EQ(p->pointer.hoverKind, -1) << "the normal close drops the hover";
  // "不止损" only turns a stop-loss off.
  getClientFutureStrategy(7101)->ruleSet.isA0 = false;
  const int before = sentCommands(452);
  command(p, 10523);
  EXPECT_EQ(sentCommands(452), before);
  command(p, 10799);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].type, 33);
  EXPECT_EQ(opened[0].title, u"历史成交");
  EXPECT_EQ(shownHistories, std::vector<int64_t>{7101});
  closeChart(p);
}

TEST_F(ChartTradingCommandsTest, TriggerLineMenuSetsUnitsOpensItsSettingsAndIgnoresTheTimerItems) {
  CDockingContractChartWnd* p = chartWithStrategy(4802, 7102);
  ASSERT_NE(p, nullptr);
  StrategyTriggerLine line;
  line.id = 89;
  line.strategy_id = 7102;
  std::strcpy(line.account_id, "A1");
  line.trigged_action = 1;
  // The model gets a raw pointer to a local variable. It must be cleared again before the line
  // goes out of scope, which is done just before the chart is closed.
  p->chartModel()->chartTriggerLine = &line;
  p->pointer.selectedTriggerLineIndex = 0;
  // The whole list of sent codes is measured rather than one code, so a timer item that sent
  // anything at all would show.
  const size_t sentBefore = command_->codes().size();
  for (int id : {10610, 10640, 10643}) command(p, id);
  EXPECT_EQ(command_->codes().size(), sentBefore) << "the timer items take no pane action";
  command(p, 10635);
  ASSERT_EQ(sentCommands(511), 1);
  // The menu id decides the units: 10635 asks for 6, as 10636 asks for 7.
  EXPECT_EQ(lastRecord(511).intArg3, 6);
  command(p, 10600);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].type, 18);
  EXPECT_EQ(opened[0].title, u"触发线设置");
  EXPECT_EQ(boundLines, std::vector<int64_t>{89});
  p->chartModel()->chartTriggerLine = nullptr;
  closeChart(p);
}

TEST_F(ChartTradingCommandsTest, HidingStrategiesTakesThemOffThePlotThroughRebuildsUntilShownAgain) {
  CDockingContractChartWnd* p = openChartOver(4808, *walkBars(120));
  ASSERT_NE(p, nullptr);
  auto strategy = std::make_shared<FutureStrategy>();
  strategy->id = 7109;
  std::strcpy(strategy->account_id, "A1");
  strategy->leg_count = 1;
  std::strcpy(strategy->legs[0].contract, "rb2410");
  proxy_->upsertClientStrategy(strategy->id, strategy);
  p->chartModel()->isHandleStrategy = true;
  p->setContract(rb2410().get(), strategy->id, -1);
  // Reads the frame counter before invalidating, so a higher value proves that a frame was
  // composed after the request. It yields false if none comes within 30 seconds.
  const auto nextFrame = [&] {
    const uint64_t frames = p->composedFrames();
    InvalidateRect(p->hwnd(), nullptr, false);
    return PumpUntil([&] { return p->composedFrames() > frames; }, 30000);
  };
  const auto drawn = [&] { return p->chartView()->plot->subplots.front()->showStrategyCostLines; };
  // The white pixels (the card's texts) where the strategy's card was laid out.
  platform::gfx::RectF card{};
  const auto cardTexts = [&] {
    // Paints what is still pending now, since the screenshot below reads the desktop and not the
    // window's own buffers.
    UpdateWindow(main_->hwnd());
    const std::string path = platform::ui::testing::OutputPath("chart_hidden_strategies.png");
    EXPECT_TRUE(SaveDesktopPng(path.c_str(), RECT{0, 0, kWidth, kHeight}));
    const auto shot = platform::gfx::Image::loadPng(path);
    std::filesystem::remove(path);
    POINT origin{0, 0};
    // The card is laid out in the chart's client coordinates while the shot starts at desktop 0,0,
    // so the client origin is added to each pixel position.
    ClientToScreen(p->hwnd(), &origin);
    int white = 0;
    // The 3 pixel inset keeps the card's edge out of the count. The mask accepts a pixel when each
    // of its channels is at least 0xF0: 0xF5F5F5 counts, 0xEFFFFF does not.
    for (int y = static_cast<int>(card.top) + 3; shot && y < static_cast<int>(card.bottom) - 3; ++y)
      for (int x = static_cast<int>(card.left) + 3; x < static_cast<int>(card.right) - 3; ++x)
        white += (shot->pixel(x + origin.x, y + origin.y) & 0xF0F0F0) == 0xF0F0F0 ? 1 : 0;
    return white;
  };
  ASSERT_TRUE(nextFrame());
  ASSERT_TRUE(drawn());
  // The layout is read from the strategy's annex after a frame has been drawn, because drawing
  // fills it in. The rectangle is kept, so the same area can be searched again once the card is
  // hidden.
  ASSERT_TRUE(panes::chart::applyStrategyOverlayPress(strategy->id, [&card](FutureStrategy&, ClientStrategyAnnex& a) {
    card = {a.overlay.cardX, a.overlay.cardY, a.overlay.cardX + static_cast<float>(a.overlay.cardWidth),
            a.overlay.cardY + static_cast<float>(a.overlay.cardHeight)};
  }));
  ASSERT_GT(cardTexts(), 50) << "the card is drawn";

  EXPECT_EQ(command(p, 1036), 0) << "the command goes on to the pane base";
  EXPECT_FALSE(p->chartModel()->isHandleStrategy);
  EXPECT_FALSE(drawn());
  // The rebuild replaces the price plot, so the hidden state has to come from the model; a flag
  // set only on the old plot would be lost here.
  SendMessage(p->hwnd(), panes::chart::kChartRebuild, 0, 0);
  ASSERT_TRUE(nextFrame());
  EXPECT_FALSE(drawn()) << "a rebuilt price plot keeps the strategies hidden";
  EXPECT_EQ(cardTexts(), 0) << "no card while hidden";
  p->setContract(rb2410().get(), strategy->id, -1);
  EXPECT_EQ(p->chartModel()->strategyId, 0) << "while hidden a linked contract comes alone";

  // The same command id toggles both ways: the first send hid the strategies, this one shows them.
  command(p, 1036);
  ASSERT_TRUE(nextFrame());
  EXPECT_TRUE(p->chartModel()->isHandleStrategy);
  EXPECT_TRUE(drawn());
  closeChart(p);
}

TEST_F(ChartTradingCommandsTest, AutoTradeCommandsSendForTheRecordsAccount) {
  CDockingContractChartWnd* p = chartWithStrategy(4803, 7103);
  ASSERT_NE(p, nullptr);
  panes::chart::setAutoTradeRecord(*p, autoTrade(501, 8, "A1"));
  struct Case {
    int id;
    uint16_t code;
    int32_t value;
  } cases[] = {{4010, 733, 0}, {4011, 733, 1}, {4012, 733, 2},  {4013, 734, 1},
               {4015, 731, 1}, {4016, 731, -1}, {4020, 732, 1}, {4021, 732, -1}};
  // No live status is in the map yet, so 4013 works from the record, whose remaining fields are
  // zero, and sends 1 to allow opening.
  for (const Case& c : cases) {
    const int before = sentCommands(c.code);
    command(p, c.id);
    ASSERT_EQ(sentCommands(c.code), before + 1) << c.id;
    EXPECT_EQ(lastRecord(c.code).idArg1, 501) << c.id;
    EXPECT_EQ(lastRecord(c.code).intArg1, c.value) << c.id;
    EXPECT_STREQ(lastRecord(c.code).accountId, "A1") << c.id;
  }
  // The live status decides can-open: allowed now, so it is switched off.
  QKAutotradeStatus live{};
  live.id = 501;
  live.is_enabled = 1;
  live.is_can_open = 1;
  clientAutotradeStatusMap().put(501, live);
  command(p, 4013);
  EXPECT_EQ(lastRecord(734).intArg1, 0);
  command(p, 4035);
  command(p, 4036);
  // All three panes count as opened because the host callback returns the chart instead of null.
  EXPECT_EQ(command(p, 4037), 0) << "a property pane opened: the base handles it too";
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[0].type, 31);
  EXPECT_EQ(opened[0].title, u"算法交易历史成交");
  EXPECT_EQ(opened[1].type, 32);
  EXPECT_EQ(opened[2].type, 38);
  EXPECT_EQ(opened[2].title, u"算法交易属性[7]");
  EXPECT_EQ(shownAutoTrades, (std::vector<int64_t>{501, 501, 501}));
  // A spread market maker's settings are its tier editor, and the base never sees them.
  panes::chart::setAutoTradeRecord(*p, autoTrade(502, 37, "A1"));
  // The record's type alone changes the outcome: 4037 on type 8 opened pane type 38 and returned
  // 0, on type 37 it loads the editor and returns 1.
  EXPECT_EQ(command(p, 4037), 1);
  EXPECT_EQ(editorLoads, std::vector<int64_t>{502});
  EXPECT_EQ(editorOpens, 1);
  EXPECT_EQ(opened.size(), 3u);
  // No account for the record: nothing sent, and the user is told.
  panes::chart::setAutoTradeRecord(*p, autoTrade(503, 8, "ZZ"));
  const size_t sentBefore = command_->codes().size();
  command(p, 4011);
  EXPECT_EQ(command_->codes().size(), sentBefore);
  // The notice may arrive through the message loop, so messages are pumped until it shows up.
  EXPECT_TRUE(PumpUntil([&] { return !notices_->texts.empty(); }, 30000));
  closeChart(p);
}

TEST(ChartTradingCommands, OperationsMenuOffersCloseOnlyWithoutStrategies) {
  struct Case {
    bool running, hasStrategies;
    std::vector<int32_t> ids;
  } cases[] = {{true, false, {4015, 4016, 4020, 4021, -1, 4012}},
               {true, true, {4015, 4016, 4020, 4021}},
               {false, false, {4020, 4021, -1, 4012}},
               {false, true, {4020, 4021}}};
  // Running adds 4015 and 4016 at the front, having no strategies adds -1 and 4012 at the end, and
  // 4020 and 4021 are present in all four combinations.
  for (const Case& c : cases) {
    std::vector<int32_t> ids;
    for (const auto& e : panes::chart::autoTradeOperationsMenu(c.running, c.hasStrategies)) ids.push_back(e.id);
    EXPECT_EQ(ids, c.ids) << c.running << c.hasStrategies;
  }
}

TEST_F(ChartTradingCommandsTest, PanelButtonsPostTheirCommandsByTheLiveStatus) {
  CDockingContractChartWnd* p = chartWithStrategy(4804, 7104);
  ASSERT_NE(p, nullptr);
  ZRAutoTradeData record = autoTrade(601, 8, "A1");
  record.isEnabled = 0;
  panes::chart::setAutoTradeRecord(*p, record);
  auto& model = *p->chartModel();
  // Sets the hit part and row that hovering would leave in the model, then calls the click handler
  // directly, so no panel layout or mouse position is needed.
  const auto clickOn = [&](int32_t part, int32_t item = -1) {
    model.panelHitCode = part;
    model.panelHitItem = item;
    panes::chart::onAutoTradePanelClick(*p);
  };
  clickOn(6);  // suspended: the status button runs it
  // The panel posts its command instead of sending it, so the count changes only once the message
  // loop has run.
  ASSERT_TRUE(PumpUntil([&] { return sentCommands(733) == 1; }, 30000));
  EXPECT_EQ(lastRecord(733).intArg1, 1);
  clickOn(11);  // can-open only while running
  QKAutotradeStatus live{};
  live.id = 601;
  live.is_enabled = 1;
  // From here the live status outranks the record, which still says disabled: the same button now
  // sends 0 where it sent 1 before.
  clientAutotradeStatusMap().put(601, live);
  clickOn(6);
  ASSERT_TRUE(PumpUntil([&] { return sentCommands(733) == 2; }, 30000));
  EXPECT_EQ(lastRecord(733).intArg1, 0) << "a running auto-trade is suspended";
  clickOn(11);
  ASSERT_TRUE(PumpUntil([&] { return sentCommands(734) == 1; }, 30000));
  // A strategy row binds that strategy; the close button takes the panel away.
  model.panelStrategyIds = {7104, 7105};
  // The row index is zero-based, so item 1 picks 7105 and replaces the bound 7104.
  clickOn(5, 1);
  EXPECT_EQ(model.strategyId, 7105);
  clickOn(4);
  EXPECT_FALSE(model.hasAutoTrade);
  EXPECT_EQ(model.strategyId, 0);
  EXPECT_EQ(panes::chart::shownAutoTrade(*p), nullptr);
  closeChart(p);
}

TEST_F(ChartTradingCommandsTest, OverlayMenusPostThePickAndTheLabelClickCyclesItsMode) {
  CDockingContractChartWnd* p = chartWithStrategy(4805, 7106);
  ASSERT_NE(p, nullptr);
  // Writes the hit part into the strategy's annex, as a hit test would, and then presses. An
  // ASSERT inside a lambda leaves only the lambda, not the test.
  const auto pressPart = [&](int32_t part) {
    ASSERT_TRUE(panes::chart::applyStrategyOverlayPress(
        7106, [part](FutureStrategy&, ClientStrategyAnnex& annex) { annex.overlay.hitCode = part; }));
    // Set by hand so that the check after the press shows the overlay itself cleared it when it
    // opened its menu.
    p->pointer.pressed = true;
    panes::chart::pressStrategyOverlay(*p, platform::gfx::PointF{100, 100});
  };
  pressPart(kOverlayStatusBadge);
  ui::controls::CPopupMenuWnd* menu = ui::controls::CPopupMenuWnd::currentMenu;
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(acpToUtf8(menu->items[0].text), std::string("改为-关闭"));
  EXPECT_FALSE(p->pointer.pressed);
  ASSERT_TRUE(popup_menu_test::clickOpenMenuItem(10513));
  ASSERT_TRUE(PumpUntil([&] { return sentCommands(432) == 1; }, 30000)) << "改为-关闭 closes the strategy";
  pressPart(kOverlayStopText);
  // Fetched again because each press opens its own menu; the pointer from the first one must not
  // be used after its item was clicked.
  menu = ui::controls::CPopupMenuWnd::currentMenu;
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(acpToUtf8(menu->items[0].text), std::string("不止损"));
  EXPECT_FALSE(menu->items[0].ticked) << "the stop-loss is on";
  menu->dismiss();

  // The modes run in a ring, 3 to 7 to 1 and back to 3. A value outside the ring, such as 5, stays
  // as it is.
  struct Step {
    int32_t from, to;
  } steps[] = {{3, 7}, {7, 1}, {1, 3}, {5, 5}};
  for (const Step& s : steps) EXPECT_EQ(panes::chart::nextStrategyLabelMode(s.from), s.to) << s.from;
  p->chartModel()->autoTradeDisplayValue = 3;
  pressPart(kOverlayCard);
  // Released one pixel from the press at 100,100, which still counts as a click. The later release
  // at 160,140 is 60 and 40 pixels away and does not.
  SendMessage(p->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(101, 100));
  EXPECT_EQ(p->chartModel()->autoTradeDisplayValue, 7);
  int32_t stored = 0;
  // The mode is kept in two places, the chart's model and the strategy's annex, and both must move
  // to 7 together.
  panes::chart::applyStrategyOverlayPress(7106, [&](FutureStrategy&, ClientStrategyAnnex& a) { stored = a.overlay.drawFlags; });
  EXPECT_EQ(stored, 7);
  pressPart(kOverlayCard);
  SendMessage(p->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(160, 140));  // dragged away: no change
  EXPECT_EQ(p->chartModel()->autoTradeDisplayValue, 7);
  closeChart(p);
}

TEST_F(ChartTradingCommandsTest, StrategyIsAnnouncedToThePanesOfTheLinkGroup) {
  constexpr int kStrategyList = 17, kMultiLeg = 20;
  auto& registry = ui::docking::PaneTypeRegistry();
  // A copy by value, since registering the test factories changes the shared registry. It is put
  // back at the end so later tests get the real panes.
  const auto saved = registry;
  for (int type : {kStrategyList, kMultiLeg})
    ui::docking::registerPaneType(type, [] { return new AnnounceTarget; }, true, false);
  CDockingContractChartWnd* p = chartWithStrategy(4806, 7107);
  ASSERT_NE(p, nullptr);
  const auto open = [&](int type, int id, int group) {
    auto* pane = dynamic_cast<AnnounceTarget*>(ui::docking::createPaneByType(type, u"t", id, ws_->manager.hwnd()));
    if (pane != nullptr) {
      ws_->manager.dockPane(pane, nullptr, 0.5f);
      pane->setLinkGroup(group);
    }
    return pane;
  };
  AnnounceTarget* list = open(kStrategyList, 4807, p->linkGroup());
  AnnounceTarget* multiLeg = open(kMultiLeg, 4808, p->linkGroup());
  // Same type as the multi-leg pane but in another link group, so only the group can keep the
  // announcement from it.
  AnnounceTarget* elsewhere = open(kMultiLeg, 4809, p->linkGroup() + 1);
  ASSERT_TRUE(list != nullptr && multiLeg != nullptr && elsewhere != nullptr);
  // The result is the number of panes reached: the list and the multi-leg pane of this group make
  // 2, and the one elsewhere is not counted.
  EXPECT_EQ(panes::chart::broadcastStrategyToPanes(*p, 7107, 1, panes::chart::kAnnounceStrategyLists |
                                                                  panes::chart::kAnnounceMultiLegs, "A1"),
            2);
  EXPECT_EQ(panes::chart::broadcastStrategyToPanes(*p, 7107, 0, panes::chart::kAnnounceDoms, ""), 0);
  // Delivery goes through the message loop, so both texts are waited for before the contents are
  // compared. Comparing whole vectors also proves that each pane got the text exactly once.
  ASSERT_TRUE(PumpUntil([&] { return !list->received.empty() && !multiLeg->received.empty(); }, 30000));
  EXPECT_EQ(list->received, std::vector<std::string>{"1:7107|A1"});
  EXPECT_EQ(multiLeg->received, std::vector<std::string>{"1:7107|A1"});
  EXPECT_TRUE(elsewhere->received.empty());
  for (AnnounceTarget* t : {list, multiLeg, elsewhere}) t->closePane();
  closeChart(p);
  registry = saved;
}

}  // namespace
}  // namespace chart_pane_test

// Trading from the chart: a strategy made for the chart's contract (refused without the account stamp,
// bound only once the back end answered its id) and the trigger-line menu's commands on the bound
// strategy's selected line.

#include "chart_pane_fixture.h"
#include "notice_capture.h"

#include <cstring>
#include <memory>

#include "app/command_result_notice.h"
#include "chart/model/zr_contract_statistics.h"
#include "core/strategy_trigger_line.h"
#include "panes/chart/chart_strategy_access.h"
#include "panes/chart/chart_trading.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/strategy_command_record.h"

namespace chart_pane_test {
namespace {

class ChartTradingTest : public ChartPaneTest {
 protected:
  void SetUp() override {
    ChartPaneTest::SetUp();
    notices_ = std::make_unique<NoticeCapture>();
  }
  void TearDown() override {
    notices_.reset();
    ChartPaneTest::TearDown();
  }
  std::unique_ptr<NoticeCapture> notices_;

};

TEST_F(ChartTradingTest, UnstampedContractIsRefusedWithItsNoticeAndNothingSent) {
  pushAccount("A1", 1);
  CDockingContractChartWnd* p = openChart(4601);
  ASSERT_NE(p, nullptr);
  auto unstamped = rb2410();
  unstamped->accountId[0] = '\0';
  p->setContract(unstamped.get(), 0, -1);
  EXPECT_FALSE(panes::chart::createStrategyFromChart(*p));
  EXPECT_EQ(sentCommands(404), 0);
  ASSERT_EQ(notices_->texts.size(), 1u);
  EXPECT_NE(notices_->texts[0].find("无账户戳, 不建"), std::string::npos) << notices_->texts[0];
  EXPECT_EQ(p->chartModel()->strategyId, 0);
  // The strategy guard is down again: the chart still paints.
  const uint64_t frames = p->composedFrames();
  InvalidateRect(p->hwnd(), nullptr, false);
  EXPECT_TRUE(PumpUntil([&] { return p->composedFrames() > frames; }, 30000));
  closeChart(p);
}

TEST_F(ChartTradingTest, StrategyIsBoundOnlyOnceTheBackEndGaveItsId) {
  pushAccount("A1", 1);
  CDockingContractChartWnd* p = openChart(4602);
  ASSERT_NE(p, nullptr);
  p->chartModel()->isHandleStrategy = true;
  p->setContract(rb2410().get(), 0, -1);
  // An answer without an id: the chart stays unbound.
  EXPECT_FALSE(panes::chart::createStrategyFromChart(*p));
  EXPECT_EQ(sentCommands(404), 1);
  EXPECT_EQ(p->chartModel()->strategyId, 0);
  command_->responder = [](const QKCommand& c) {
    return c.code == 404 ? proxy_test::AnsweringCommandTransport::response(0, "", "5123", 4)
                         : proxy_test::AnsweringCommandTransport::response(0);
  };
  EXPECT_TRUE(panes::chart::createStrategyFromChart(*p));
  EXPECT_EQ(p->chartModel()->strategyId, 5123);
  ASSERT_NE(getClientFutureStrategy(5123), nullptr) << "registered in the front end";
  EXPECT_STREQ(getClientFutureStrategy(5123)->account_id, "A1");
  EXPECT_EQ(bindingOf(p)["strategyId"].asInt64(), 5123);
  EXPECT_NE(std::string(acpToUtf8(p->caption().c_str())).find("策略"), std::string::npos) << acpToUtf8(p->caption().c_str());
  command_->responder = nullptr;
  closeChart(p);
}

// A chart reopened on a binding whose strategy never came shows its contract alone and waits for
// the strategy; a strategy the trader then makes on it is the chart's binding from then on: the
// once-a-second retry of the old binding does not take the chart off it, and the layout keeps it.
TEST_F(ChartTradingTest, StrategyMadeOnAChartWaitingForAnotherStaysItsBinding) {
  pushAccount("A1", 1);
  CDockingContractChartWnd* p = openChart(4605);
  ASSERT_NE(p, nullptr);
  p->setContract(rb2410().get(), 0, -1);
  Json::Value waiting = bindingOf(p);
  waiting["strategyId"] = Json::Int64(7001);  // not the client's
  ASSERT_TRUE(p->ui::docking::CDockingWndZRBase::writeStateSection("binding", waiting));
  closeChart(p);
  p = openChart(4605);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->contract(), nullptr);
  EXPECT_EQ(p->chartModel()->strategyId, 0);
  ASSERT_FALSE(p->rememberedBinding().empty()) << "the chart waits for strategy 7001";
  p->chartModel()->isHandleStrategy = true;
  command_->responder = [](const QKCommand& c) {
    return c.code == 404 ? proxy_test::AnsweringCommandTransport::response(0, "", "5125", 4)
                         : proxy_test::AnsweringCommandTransport::response(0);
  };
  ASSERT_TRUE(panes::chart::createStrategyFromChart(*p));
  command_->responder = nullptr;
  EXPECT_EQ(p->chartModel()->strategyId, 5125);
  p->retryPendingBinding();
  EXPECT_EQ(p->chartModel()->strategyId, 5125) << "the old binding's retry took the chart off the new strategy";
  EXPECT_TRUE(p->rememberedBinding().empty());
  EXPECT_EQ(bindingOf(p)["strategyId"].asInt64(), 5125);
  closeChart(p);
}

// On a chart showing an auto-trade's card the trader's new strategy is still the trader's own: it
// carries no auto-trade id, so the program never times out its resting orders.
TEST_F(ChartTradingTest, TraderRoomsAStrategyMadeOnAnAutoTradesChartBelongsToNoAutoTrade) {
  pushAccount("A1", 1);
  CDockingContractChartWnd* p = openChart(4604);
  ASSERT_NE(p, nullptr);
  p->chartModel()->isHandleStrategy = true;
  p->setContract(rb2410().get(), 0, -1);
  p->chartModel()->hasAutoTrade = true;
  p->chartModel()->autoTradeId = 8801;
  command_->responder = [](const QKCommand& c) {
    return c.code == 404 ? proxy_test::AnsweringCommandTransport::response(0, "", "5124", 4)
                         : proxy_test::AnsweringCommandTransport::response(0);
  };
  ASSERT_TRUE(panes::chart::createStrategyFromChart(*p));
  command_->responder = nullptr;
  const std::shared_ptr<FutureStrategy> made = getClientFutureStrategy(5124);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->autotrade_id, 0);
  EXPECT_EQ(made->strategy_type, 0) << "not run by an auto-trade";
  closeChart(p);
}

TEST_F(ChartTradingTest, TriggerLineMenuCommandsSendTheSelectedLine) {
  pushAccount("A1", 1);
  CDockingContractChartWnd* p = openChart(4603);
  ASSERT_NE(p, nullptr);
  p->chartModel()->isHandleStrategy = true;
  auto strategy = std::make_shared<FutureStrategy>();
  strategy->id = 7001;
  std::strcpy(strategy->account_id, "A1");
  proxy_->upsertClientStrategy(7001, strategy);
  p->setContract(rb2410().get(), 7001, -1);
  ASSERT_EQ(p->chartModel()->strategyId, 7001);
  StrategyTriggerLine line;
  line.id = 88;
  line.strategy_id = 7001;
  std::strcpy(line.account_id, "A1");
  line.trigged_action = 1;
  line.trigged_position = 2;
  p->chartModel()->chartTriggerLine = &line;
  const auto command = [&](int id) {
    return SendMessage(p->hwnd(), WM_COMMAND, static_cast<WPARAM>(id), 0);
  };
  p->pointer.selectedTriggerLineIndex = 3;  // outside the list: nothing is sent
  command(10627);
  EXPECT_EQ(sentCommands(511), 0);
  p->pointer.selectedTriggerLineIndex = 0;
  struct Case {
    int id;
    uint16_t code;
    int32_t action, units;
  };
  // A refused edit leaves the line as it stands.
  command_->responder = [](const QKCommand&) { return proxy_test::AnsweringCommandTransport::response(-1, "拒绝"); };
  command(10636);
  EXPECT_EQ(line.trigged_position, 2) << "refused: the line keeps its units";
  command_->responder = nullptr;
  // Each accepted edit shows on the line, which the next builds on: a sell of 2, then 7 units of that
  // sell, then the delete.
  for (const Case c : {Case{10627, 511, 2, 2}, Case{10636, 511, 2, 7}, Case{10601, 513, 2, 7}}) {
    const int before = sentCommands(c.code);
    command(c.id);
    EXPECT_EQ(sentCommands(c.code), before + 1) << c.id;
    StrategyCommandRecord sent{};
    std::memcpy(&sent, command_->last().payload, sizeof sent);
    EXPECT_EQ(sent.triggerLineId, 88) << c.id;
    EXPECT_EQ(sent.strategyId, 7001) << c.id;
    if (c.code == 511) {
      EXPECT_EQ(sent.intArg1, c.action) << c.id;
      EXPECT_EQ(sent.intArg3, c.units) << c.id;
    }
  }
  EXPECT_EQ(line.trigged_action, 2);
  EXPECT_EQ(line.trigged_position, 7) << "the back end's snapshot carries no units: the accepted edit is kept";
  p->chartModel()->chartTriggerLine = nullptr;
  closeChart(p);
}

TEST_F(ChartTradingTest, StrategyOverlayLockAndFollowOrderParts) {
  pushAccount("A1", 1);
  CDockingContractChartWnd* p = openChart(4604);
  ASSERT_NE(p, nullptr);
  p->chartModel()->isHandleStrategy = true;
  auto strategy = std::make_shared<FutureStrategy>();
  strategy->id = 7002;
  std::strcpy(strategy->account_id, "A1");
  strategy->is_trade_locked = 1;
  proxy_->upsertClientStrategy(7002, strategy);
  p->setContract(rb2410().get(), 7002, -1);
  const auto pressPart = [&](int32_t part) {
    ASSERT_TRUE(panes::chart::applyStrategyOverlayPress(
        7002, [part](FutureStrategy&, ClientStrategyAnnex& annex) { annex.overlay.hitCode = part; }));
    p->pointer.pressed = true;
    panes::chart::pressStrategyOverlay(*p, platform::gfx::PointF{100, 100});
  };
  pressPart(kOverlayLock);
  ASSERT_EQ(sentCommands(457), 1);
  StrategyCommandRecord sent{};
  std::memcpy(&sent, command_->last().payload, sizeof sent);
  EXPECT_EQ(sent.strategyId, 7002);
  EXPECT_EQ(sent.intArg1, 0) << "a locked strategy is unlocked";
  EXPECT_FALSE(p->pointer.pressed);
  // Follow order without an account group: the notice, and nothing sent.
  pressPart(kOverlayLink);
  EXPECT_EQ(sentCommands(115), 1);
  EXPECT_EQ(sentCommands(459), 0);
  ASSERT_FALSE(notices_->texts.empty());
  EXPECT_EQ(notices_->texts.back(), "没有账号组, 请先在 系统-多账户下单 中创建");
  panes::chart::enableFollowOrder(*p, 31);
  ASSERT_EQ(sentCommands(459), 1);
  std::memcpy(&sent, command_->last().payload, sizeof sent);
  EXPECT_EQ(sent.idArg1, 31);
  EXPECT_STREQ(sent.contract, "rb2410");
  panes::chart::disableFollowOrder(*p, 3);  // "否"
  EXPECT_EQ(sentCommands(460), 0);
  panes::chart::disableFollowOrder(*p, 2);
  EXPECT_EQ(sentCommands(460), 1);
  // Closing the strategy view keeps the contract.
  pressPart(kOverlayClose);
  EXPECT_EQ(p->chartModel()->strategyId, 0);
  ASSERT_NE(p->contract(), nullptr);
  EXPECT_STREQ(p->contract()->contract, "rb2410");
  closeChart(p);
}

}  // namespace
}  // namespace chart_pane_test

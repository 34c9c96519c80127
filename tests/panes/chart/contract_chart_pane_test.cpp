// The chart pane opened by type: bound to a contract, its binding saved, kept through a log-out and
// brought back by the log-in, restored when the pane is opened again, and a bad binding ignored.

#include "chart_pane_fixture.h"

#include "chart/model/zr_contract_statistics.h"
#include "transport/proxy/client_strategy_map.h"

namespace chart_pane_test {
namespace {

// Bindings compared as the file holds them (numbers read back may change their JSON type).
std::string styled(const Json::Value& v) { return v.toStyledString(); }

TEST_F(ChartPaneTest, OpenedByTypeBindsAContractAndSavesItsBinding) {
  pushAccount("A1", 1);
  CDockingContractChartWnd* p = openChart(4101);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->chartModel(), nullptr);
  ASSERT_NE(p->chartView(), nullptr);
  EXPECT_EQ(acpToUtf8(p->caption().c_str()), std::string("行情"));
  const auto contract = rb2410();
  p->setContract(contract.get(), 0, -1);
  ASSERT_NE(p->contract(), nullptr);
  EXPECT_STREQ(p->contract()->contract, "rb2410");
  EXPECT_EQ(p->boundContract, p->contract());
  EXPECT_EQ(acpToUtf8(p->caption().c_str()), std::string("行情-螺纹钢2410"));
  const Json::Value binding = bindingOf(p);
  EXPECT_EQ(binding["contract"]["contract"].asString(), "rb2410");
  EXPECT_EQ(binding["contract"]["accountId"].asString(), "A1");
  EXPECT_EQ(binding["strategyId"].asInt64(), 0);
  EXPECT_EQ(binding["legIndex"].asInt(), -1);
  // The same contract again changes nothing of the binding.
  p->setContract(contract.get(), 0, -1);
  EXPECT_EQ(styled(bindingOf(p)), styled(binding));
  closeChart(p);
}

TEST_F(ChartPaneTest, LogOutBlanksTheChartKeepsTheBindingAndLogInBringsItBack) {
  pushAccount("A1", 1);
  CDockingContractChartWnd* p = openChart(4102);
  ASSERT_NE(p, nullptr);
  p->setContract(rb2410().get(), 0, -1);
  const Json::Value binding = bindingOf(p);
  pushAccount("A1", 2);
  ASSERT_TRUE(PumpUntil([&] { return p->contract() == nullptr; }, 30000));
  EXPECT_EQ(styled(bindingOf(p)), styled(binding));
  EXPECT_EQ(styled(p->rememberedBinding()), styled(binding));
  pushAccount("A1", 1);
  ASSERT_TRUE(PumpUntil([&] { return p->contract() != nullptr; }, 30000));  // the once-a-second retry
  EXPECT_STREQ(p->contract()->contract, "rb2410");
  EXPECT_TRUE(p->rememberedBinding().empty());
  EXPECT_EQ(styled(bindingOf(p)), styled(binding));
  closeChart(p);
}

TEST_F(ChartPaneTest, ReopenedPaneRestoresItsBindingOnceTheAccountIsThere) {
  pushAccount("A1", 1);
  CDockingContractChartWnd* p = openChart(4103);
  ASSERT_NE(p, nullptr);
  p->setContract(rb2410().get(), 0, -1);
  const Json::Value binding = bindingOf(p);
  closeChart(p);
  pushAccount("A1", 2);  // the account is unknown to the pane when it opens again
  p = openChart(4103);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->contract(), nullptr);
  EXPECT_EQ(styled(p->rememberedBinding()), styled(binding));
  p->saveBindingState(p->paneId());
  EXPECT_EQ(styled(bindingOf(p)), styled(binding));  // waiting, never overwritten
  pushAccount("A1", 1);
  ASSERT_TRUE(PumpUntil([&] { return p->contract() != nullptr; }, 30000));
  EXPECT_STREQ(p->contract()->contract, "rb2410");
  closeChart(p);
}

TEST_F(ChartPaneTest, CorruptBindingIsIgnored) {
  pushAccount("A1", 1);
  CDockingContractChartWnd* p = openChart(4104);
  ASSERT_NE(p, nullptr);
  Json::Value corrupt(Json::objectValue);
  corrupt["contract"] = "rb2410";
  corrupt["strategyId"] = "x";
  ASSERT_TRUE(p->ui::docking::CDockingWndZRBase::writeStateSection("binding", corrupt));
  closeChart(p);
  p = openChart(4104);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->contract(), nullptr);
  platform::ui::testing::PumpFor(50);
  EXPECT_EQ(p->contract(), nullptr);
  // A user's choice replaces it.
  p->setContract(rb2410().get(), 0, -1);
  EXPECT_EQ(bindingOf(p)["contract"]["contract"].asString(), "rb2410");
  closeChart(p);
}

}  // namespace
}  // namespace chart_pane_test

namespace chart_pane_test {
namespace {

TEST_F(ChartPaneTest, WheelGestureEndSendsTheMovedAnchorOnce) {
  constexpr int64_t kStrategy = 8801;
  auto strategy = std::make_shared<FutureStrategy>();
  strategy->id = kStrategy;
  std::strcpy(strategy->account_id, "A1");
  std::strcpy(strategy->user_id, "u1");
  strategy->x = 1719795660;
  strategy->y = 3512.0;
  storeClientStrategy(kStrategy, strategy);
  pushAccount("A1", 1);
  CDockingContractChartWnd* p = openChart(4105);
  ASSERT_NE(p, nullptr);
  p->setContract(rb2410().get(), 0, -1);
  p->chartModel()->strategyId = kStrategy;
  p->wheelStrategyId = kStrategy;
  p->wheelMovedStrategyAnchor = true;
  SendMessage(p->hwnd(), WM_TIMER, panes::chart::kChartWheelEndTimer, 0);
  EXPECT_FALSE(p->wheelMovedStrategyAnchor);
  EXPECT_EQ(p->wheelStrategyId, 0);
  ASSERT_TRUE(PumpUntil([&] { return sentCommands(430) == 1; }, 30000));
  // A second expiry without a new move sends nothing.
  SendMessage(p->hwnd(), WM_TIMER, panes::chart::kChartWheelEndTimer, 0);
  platform::ui::testing::PumpFor(50);
  EXPECT_EQ(sentCommands(430), 1);
  p->chartModel()->strategyId = 0;
  closeChart(p);
  purgeClientStrategiesOfAccount("A1");
}

// The reload after the simulated replay began again takes the charts of the simulated exchange only:
// bound, or blank while their account logs in again (they reload when they take the binding up); a
// broker's chart keeps its bars either way.
TEST_F(ChartPaneTest, OnlyChartsOfTheSimulatedExchangeReloadWhenTheReplayBeginsAgain) {
  struct Case {
    uint32_t exchangeKind;
    bool blank;
    bool reloads;
  };
  const Case cases[] = {{0, false, false}, {0, true, false}, {4, false, true}, {4, true, true}};
  int paneId = 4110;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "exchange kind " << c.exchangeKind << (c.blank ? ", blank" : ", bound"));
    pushAccount("A1", 1);
    CDockingContractChartWnd* p = openChart(paneId++);
    ASSERT_NE(p, nullptr);
    auto contract = rb2410();
    contract->exchange_type = c.exchangeKind;
    p->setContract(contract.get(), 0, -1);
    if (c.blank) {
      pushAccount("A1", 2);
      ASSERT_TRUE(PumpUntil([&] { return p->contract() == nullptr; }, 30000));
    }
    EXPECT_EQ(p->reloadLocalSeries(), c.reloads);
    closeChart(p);
  }
}

}  // namespace
}  // namespace chart_pane_test

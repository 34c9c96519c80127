// Spread market making from the chart: a clicked price becomes a tier of the chart's spread market
// maker (made first with 700 for a two-leg priced combination), the tiers' menu and dragged prices,
// handed to a recording spread-tier editor.

#include "chart_pane_fixture.h"
#include "notice_capture.h"
#include "posted_callbacks.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "chart/model/spread_series_cache.h"
#include "chart/model/zr_contract_statistics.h"
#include "panes/chart/chart_autotrade_host.h"
#include "panes/chart/chart_autotrade_panel.h"
#include "panes/chart/chart_spread_mm.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "transport/proxy/autotrade_payloads.h"

namespace chart_pane_test {
namespace {

using panes::chart::SpreadTierRow;
using tillerbay::ZRAutoTradeData;

// The editor as the chart sees it: what was loaded, appended, opened, submitted and toasted.
struct RecordingEditor {
  std::vector<ZRAutoTradeData> loads;
  std::vector<SpreadTierRow> draft, submitted;
  int opens = 0, submits = 0;
  std::vector<std::string> toasts;  // UTF-8
  std::vector<bool> toastErrors;
  // The callbacks point back at this object, so it has to outlive the time the host is installed;
  // the fixture puts the old host back in TearDown.
  panes::chart::ChartAutoTradeHost host() {
    panes::chart::ChartAutoTradeHost h;
    h.loadSpreadTierDraft = [this](const std::string&, const ZRAutoTradeData& r) {
      loads.push_back(r);
      // Loading replaces the draft instead of adding to it, so after one more click the draft
      // holds the record's tiers plus one.
      draft = panes::chart::spreadTierRows(r);
    };
    h.spreadTierDraftCount = [this] { return static_cast<int32_t>(draft.size()); };
    h.appendSpreadTierToDraft = [this](const SpreadTierRow& row) { draft.push_back(row); };
    h.openSpreadTierEditor = [this](POINT) { ++opens; };
    h.submitSpreadTierParams = [this](const std::string&, const ZRAutoTradeData&, const SpreadTierRow* rows,
                                      int32_t n) {
      // Counted apart from the rows, because a submission of no tiers leaves the same empty list
      // as no submission at all.
      ++submits;
      submitted.assign(rows, rows + n);
    };
    h.showSpreadTierToast = [this](const std::string& gbk, bool error) {
      // Toasts arrive in GBK and are kept in UTF-8, so the tests can compare them with their
      // literals.
      toasts.push_back(acpToUtf8(gbk.c_str()));
      toastErrors.push_back(error);
    };
    return h;
  }
};

// A spread maker record of the account A1 with the tiers at those prices (buy tiers, enabled).
ZRAutoTradeData spreadMaker(int64_t id, const std::vector<double>& prices) {
  ZRAutoTradeData r{};
  r.id = id;
  r.type = panes::chart::kSpreadMakerAlgorithm;
  std::strcpy(r.accountId, "A1");
  std::strcpy(r.userId, "u1");
  std::strcpy(r.contract, "rb2410");
  // This is a copy of the record's section. Changes to it reach the record only through
  // storeSpreadMakerSection below.
  panes::chart::SpreadMakerSection s = panes::chart::spreadMakerSection(r);
  s.tierCount = static_cast<int32_t>(prices.size());
  for (size_t i = 0; i < prices.size(); ++i) {
    s.tiers[i].row = SpreadTierRow{};
    s.tiers[i].row.baseSpread = prices[i];
  }
  panes::chart::storeSpreadMakerSection(r, s);
  return r;
}

// A combination of the account A1 with the legs given as (code, price mode, ratio).
struct LegSpec {
  const char* code;
  // A priceMode of 0 marks a leg without its own price side; the tests use 1 and 2 for priced
  // legs. The ratio may be 0, to see the default applied.
  int32_t priceMode, ratio;
};
std::unique_ptr<tillerbay::ZRContract> combination(const std::vector<LegSpec>& legs) {
  auto c = std::make_unique<tillerbay::ZRContract>("rb2410&hc2410", tillerbay::kContractFuture);
  c->isMultiLeg = true;
  // Leaves just the legs given, in their order: the first becomes leg A of the maker and the
  // second leg B.
  c->legList.clear();
  std::strcpy(c->accountId, "A1");
  std::strcpy(c->userId, "u1");
  for (const LegSpec& l : legs) {
    auto leg = std::make_unique<tillerbay::ZRContractLeg>();
    std::strcpy(leg->contract, l.code);
    std::strcpy(leg->contractName, l.code);
    leg->priceMode = l.priceMode;
    leg->num = l.ratio;
    c->legList.push_back(std::move(leg));
  }
  return c;
}

class SpreadMarketMakerTest : public ChartPaneTest {
 protected:
  void SetUp() override {
    ChartPaneTest::SetUp();
    // The installed host is saved before the recorder replaces it; the other way round TearDown
    // would restore the recorder.
    saved_ = panes::chart::chartAutoTradeHost();
    panes::chart::installChartAutoTradeHost(editor_.host());
    // A priced combination's chart asks for its legs' ticks: none here, nothing over the network.
    chart::model::SpreadSeriesCache::instance().setTickFetcher([](const std::string&, BacktestTickSet&) { return false; });
    notices_ = std::make_unique<NoticeCapture>();
    callbacks_ = std::make_unique<PostedCallbacks>(top(RECT{0, 0, 10, 10}));
  }
  void TearDown() override {
    // The poster is uninstalled first, while its window still exists, as the base class has yet to
    // tear down. The notices and the host then go back in the reverse order of SetUp.
    callbacks_.reset();
    notices_.reset();
    panes::chart::installChartAutoTradeHost(saved_);
    chart::model::SpreadSeriesCache::instance().setTickFetcher(nullptr);
    // The cache is one shared instance, so series kept from this test would otherwise be seen by
    // the next.
    chart::model::SpreadSeriesCache::instance().clear();
    ChartPaneTest::TearDown();
  }
  CDockingContractChartWnd* openBarChart(int paneId) { return openChartOver(paneId, *rampBars(60, 5, 3)); }
  // The client y of a price on the price plot.
  static int yOf(CDockingContractChartWnd* p, double price) {
    const auto& first = *p->chartView()->plot->subplots.front();
    // Rounded to a whole pixel, so the price read back from it is only near the one given. The
    // tests count on the chart rounding it to the tick.
    return static_cast<int>(std::lround(first.valueAxis->valueToPixel(price, first.dataRect, first.valueEdge)));
  }
  static double lastClose(CDockingContractChartWnd* p) {
    // Reads the last value of the first series, so the chart needs bars: use it with openBarChart.
    const auto& first = *p->chartView()->plot->subplots.front();
    return first.series.front()->valueAt(first.series.front()->count() - 1);
  }

  RecordingEditor editor_;
  std::unique_ptr<NoticeCapture> notices_;
  std::unique_ptr<PostedCallbacks> callbacks_;

 private:
  panes::chart::ChartAutoTradeHost saved_;
};

TEST(SpreadMarketMaker, TierPricesRoundToTheTickWithHalvesToEven) {
  struct Case {
    double price, tick, rounded;
  } cases[] = {{3.1234, 0.2, 3.2}, {0.75, 0.5, 1.0}, {0.25, 0.5, 0.0}, {2.5, 1, 2}, {3.5, 1, 4}, {7.77, 0, 7.77}};
  for (const Case& c : cases) EXPECT_NEAR(panes::chart::roundToTick(c.price, c.tick), c.rounded, 1e-9) << c.price;
}

TEST(SpreadMarketMaker, RecordIsCompletedWithLegBAndTheDefaults) {
  auto combo = combination({{"rb2410", 1, 2}, {"hc2410", 2, 0}});
  ZRAutoTradeData completed{};
  ASSERT_TRUE(panes::chart::makeSpreadMakerRecord(*combo, "u1", "A1", 77, completed));
  EXPECT_EQ(completed.type, 37);
  EXPECT_STREQ(completed.accountId, "A1");
  const panes::chart::SpreadMakerSection s = panes::chart::spreadMakerSection(completed);
  EXPECT_STREQ(completed.contract, "rb2410");
  EXPECT_STREQ(s.contractB, "hc2410");
  EXPECT_EQ(s.legPriceModeA, 1);
  EXPECT_EQ(s.legPriceModeB, 2);
  EXPECT_EQ(s.legNumA, 2);
  EXPECT_EQ(s.legNumB, 1) << "a ratio that is not positive counts 1";
  EXPECT_EQ(s.sourceStrategyId, 77);
  // The two arrays pair up by position, so the index printed on a failure tells which field is
  // off. Keep both in the same order.
  const int32_t defaults[] = {s.ovTickA, s.ovTickB, s.cancelWaitTick, s.sendInsertVolume, s.maxInsertVolume,
                              s.updownLimitTick, s.cancelLimitA, s.cancelLimitB, s.infoLimitA, s.infoLimitB};
  const int32_t expected[] = {1, 0, 1, 1, 2, 3, 470, 470, 3800, 3800};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(defaults[i], expected[i]) << i;
  EXPECT_EQ(s.tierCount, 0);
}

TEST_F(SpreadMarketMakerTest, ClickAtTheLastSpreadIsASellTierAndOneTickBelowABuyTier) {
  CDockingContractChartWnd* p = openBarChart(4701);
  ASSERT_NE(p, nullptr);
  panes::chart::setAutoTradeRecord(*p, spreadMaker(9001, {3490}));
  const double last = lastClose(p);
  struct Case {
    double price;
    int8_t side;
  } cases[] = {{last, -1}, {last - 1, 1}};
  for (const Case& c : cases) {
    panes::chart::addSpreadTierAtPrice(*p, POINT{100, yOf(p, c.price)});
    // Still two in the second case, because each click loads the record afresh and drops the tier
    // added before.
    ASSERT_EQ(editor_.draft.size(), 2u) << "the record's tier and the new one";
    EXPECT_EQ(editor_.draft[1].side, c.side) << c.price;
    EXPECT_DOUBLE_EQ(editor_.draft[1].baseSpread, c.price);
    EXPECT_EQ(editor_.draft[1].maxExposure, 1);
    EXPECT_EQ(editor_.draft[1].enabled, 1);
  }
  EXPECT_EQ(sentCommands(700), 0) << "the shown maker takes the tiers";
  EXPECT_EQ(editor_.opens, 2);
  closeChart(p);
}

// The tier line reads the tier's run as the back end tells it: an open round of 2 of 3 lots after 3
// batches, one dropped, shows "N=2/3 批3 弃1"; a disabled tier is drawn disabled whatever it ran.
TEST_F(SpreadMarketMakerTest, TraderRoomsTierLinesCountTheOpenRoundTheBackEndReports) {
  CDockingContractChartWnd* p = openChart(4720);
  ASSERT_NE(p, nullptr);
  ZRAutoTradeData record = spreadMaker(9020, {3490, 3500});
  panes::chart::SpreadMakerSection s = panes::chart::spreadMakerSection(record);
  s.tiers[0].row.maxExposure = 3;
  const int32_t run[4] = {2, 3, 1, 2};  // lots, batches, dropped, state (holding)
  // The run state is copied as four 32-bit integers in the order of the array above; changing that
  // order changes what the chart reads.
  std::memcpy(s.tiers[0].runState, run, sizeof run);
  std::memcpy(s.tiers[1].runState, run, sizeof run);
  s.tiers[1].row.enabled = 0;
  panes::chart::storeSpreadMakerSection(record, s);
  panes::chart::setAutoTradeRecord(*p, record);
  const auto& tiers = p->chartModel()->tiers;
  ASSERT_EQ(tiers.size(), 2u);
  EXPECT_EQ(tiers[0].filledVolume, 2);
  // The total is the row's maxExposure set above, not the 3 batches of the run state, which only
  // happens to be the same number.
  EXPECT_EQ(tiers[0].totalVolume, 3);
  EXPECT_EQ(tiers[0].batches, 3);
  EXPECT_EQ(tiers[0].dropped, 1);
  EXPECT_EQ(tiers[0].state, 2);
  // Carries the same run state as the first tier, holding, but the cleared enabled flag wins over
  // it.
  EXPECT_EQ(tiers[1].state, 4) << "disabled";
  closeChart(p);
}

TEST_F(SpreadMarketMakerTest, ThirteenthTierIsRefusedAndAPriceOfZeroFirst) {
  CDockingContractChartWnd* p = openBarChart(4702);
  ASSERT_NE(p, nullptr);
  // Twelve tiers at one price are enough to reach the limit: it counts tiers, not different
  // prices.
  panes::chart::setAutoTradeRecord(*p, spreadMaker(9002, std::vector<double>(12, 3490)));
  panes::chart::addSpreadTierAtPrice(*p, POINT{100, yOf(p, 0.3)});  // 0 once rounded to the tick of 1
  // The zero price is refused before the editor is reached, even though the record is already
  // full; so the first toast is about the price, not the limit.
  EXPECT_EQ(editor_.opens, 0);
  ASSERT_EQ(editor_.toasts.size(), 1u);
  EXPECT_EQ(editor_.toasts[0], "点击价位无效(基准价差不能为 0)");
  panes::chart::addSpreadTierAtPrice(*p, POINT{100, yOf(p, lastClose(p))});
  EXPECT_EQ(editor_.draft.size(), 12u);
  ASSERT_EQ(editor_.toasts.size(), 2u);
  EXPECT_EQ(editor_.toasts[1], "挡位数量已达上限");
  EXPECT_EQ(editor_.opens, 1) << "the editor still opens";
  closeChart(p);
}

TEST_F(SpreadMarketMakerTest, OnlyATwoLegPricedCombinationMakesAMaker) {
  pushAccount("A1", 1);
  CDockingContractChartWnd* p = openChart(4703);
  ASSERT_NE(p, nullptr);
  struct Case {
    std::vector<LegSpec> legs;
    const char* toast;
  } refusals[] = {{{{"rb2410", 0, 1}, {"hc2410", 0, 1}}, "请先打开 priceMode 组合价差图(腿口径=买一/卖一的组合)"},
                  {{{"rb2410", 1, 1}, {"hc2410", 1, 1}, {"i2409", 1, 1}}, "价差做市只支持两腿组合"}};
  for (const Case& c : refusals) {
    editor_.toasts.clear();
    p->setContract(combination(c.legs).get(), 0, -1);
    panes::chart::createSpreadMarketMakerFromChart(*p, std::nullopt);
    ASSERT_EQ(editor_.toasts.size(), 1u) << c.toast;
    EXPECT_EQ(editor_.toasts[0], c.toast);
  }
  auto unstamped = combination({{"rb2410", 1, 1}, {"hc2410", 2, 1}});
  // With an empty account the legs are fine but no record can be made. This refusal comes as a
  // notice to the main window, not as an editor toast.
  unstamped->accountId[0] = '\0';
  p->setContract(unstamped.get(), 0, -1);
  panes::chart::createSpreadMarketMakerFromChart(*p, std::nullopt);
  ASSERT_EQ(notices_->texts.size(), 1u) << "a refusal the user caused is shown";
  EXPECT_NE(notices_->texts[0].find("无账户, 不建"), std::string::npos) << notices_->texts[0];
  EXPECT_EQ(sentCommands(700), 0);
  closeChart(p);
}

TEST_F(SpreadMarketMakerTest, MadeMakerIsShownAndItsPendingTierGoesToTheEditor) {
  pushAccount("A1", 1);
  CDockingContractChartWnd* p = openChart(4704);
  ASSERT_NE(p, nullptr);
  p->setContract(combination({{"rb2410", 1, 1}, {"hc2410", 2, 1}}).get(), 0, -1);
  SpreadTierRow pending;
  pending.side = -1;
  pending.baseSpread = 12;
  struct Case {
    int32_t code;
    const char* reply;
    const char* toast;  // null: made
  } cases[] = {{1, "", "no such account"}, {0, "", "对象已创建但未取到ID, 请从算法交易列表重新打开配置"}, {0, "9100", nullptr}};
  // The successful case has to come last: once a maker is shown, the next call uses it and sends
  // no further 700. The earlier two are a refused command and one accepted without an id in its
  // reply.
  for (const Case& c : cases) {
    editor_.toasts.clear();
    // The case is captured by value because the last answer may be asked for after the loop, when
    // c is gone.
    command_->responder = [c](const QKCommand& cmd) {
      return cmd.code == 700 ? proxy_test::AnsweringCommandTransport::response(c.code, c.code != 0 ? c.toast : "", c.reply,
                                                                                std::strlen(c.reply))
                             : proxy_test::AnsweringCommandTransport::response(0);
    };
    const int before = sentCommands(700);
    panes::chart::createSpreadMarketMakerFromChart(*p, pending);
    ASSERT_EQ(sentCommands(700), before + 1);
    if (c.toast != nullptr) {
      // The command goes out during the call, but its result comes back as a posted callback, so
      // messages must be pumped before the toast can appear.
      ASSERT_TRUE(PumpUntil([&] { return !editor_.toasts.empty(); }, 30000)) << c.reply;
      EXPECT_EQ(editor_.toasts[0], c.toast);
      EXPECT_FALSE(p->chartModel()->hasAutoTrade);
    }
  }
  // The made case shows no toast, so its end is recognised by the editor opening.
  ASSERT_TRUE(PumpUntil([&] { return editor_.opens == 1; }, 30000));
  AutoTradeCreatePayload sent{};
  // Reads the last command sent, so it holds only as long as no other command follows the 700.
  std::memcpy(&sent, command_->last().payload, sizeof sent);
  EXPECT_EQ(sent.type, 37);
  EXPECT_STREQ(sent.contract, "rb2410");
  EXPECT_TRUE(p->chartModel()->hasAutoTrade);
  EXPECT_EQ(p->chartModel()->autoTradeId, 9100);
  ASSERT_EQ(editor_.loads.size(), 1u);
  EXPECT_EQ(editor_.loads[0].id, 9100);
  EXPECT_EQ(editor_.loads[0].sequence, 9100);
  EXPECT_STREQ(panes::chart::spreadMakerSection(editor_.loads[0]).contractB, "hc2410");
  // A new maker has no tiers of its own, so the pending one is alone in the draft.
  ASSERT_EQ(editor_.draft.size(), 1u);
  EXPECT_DOUBLE_EQ(editor_.draft[0].baseSpread, 12);
  // Now shown: the next tier goes to it without another 700.
  panes::chart::createSpreadMarketMakerFromChart(*p, pending);
  EXPECT_EQ(sentCommands(700), 3);
  ASSERT_EQ(editor_.loads.size(), 2u);
  EXPECT_EQ(editor_.loads[1].id, 9100);
  // One again, not two: the recorder never writes the tier back to the record, so the reload
  // starts from no tiers and the pending one is appended.
  EXPECT_EQ(editor_.draft.size(), 1u);
  command_->responder = nullptr;
  closeChart(p);
}

TEST_F(SpreadMarketMakerTest, TierMenuTogglesOrDeletesOneTierAndDraggedPricesRoundToTheTick) {
  pushAccount("A1", 1);
  CDockingContractChartWnd* p = openChart(4705);
  ASSERT_NE(p, nullptr);
  auto contract = rb2410();  // a tick of 1
  p->setContract(contract.get(), 0, -1);
  panes::chart::setAutoTradeRecord(*p, spreadMaker(9003, {3.0, 4.0}));
  // The arguments after the chart are the record id, the tier's index and the command, where 1
  // switches the tier and 2 deletes it. Either way the whole list of tiers is submitted, not just
  // the changed one.
  panes::chart::onSpreadTierMenuCommand(*p, 9003, 0, 1, POINT{0, 0});  // "停用该挡"
  ASSERT_EQ(editor_.submitted.size(), 2u);
  EXPECT_EQ(editor_.submitted[0].enabled, 0);
  EXPECT_EQ(editor_.submitted[1].enabled, 1);
  panes::chart::onSpreadTierMenuCommand(*p, 9003, 1, 2, POINT{0, 0});  // "删除该挡"
  ASSERT_EQ(editor_.submitted.size(), 1u);
  EXPECT_DOUBLE_EQ(editor_.submitted[0].baseSpread, 3.0);
  // The menu may be answered after the chart has moved to another record, so an id that does not
  // match the shown one changes nothing. The index is checked as well.
  panes::chart::onSpreadTierMenuCommand(*p, 9004, 0, 2, POINT{0, 0});  // another record by now
  panes::chart::onSpreadTierMenuCommand(*p, 9003, 2, 2, POINT{0, 0});  // past the tiers
  EXPECT_EQ(editor_.submits, 2);
  panes::chart::setAutoTradeRecord(*p, spreadMaker(9005, {3.0}));
  panes::chart::onSpreadTierMenuCommand(*p, 9005, 0, 2, POINT{0, 0});
  EXPECT_EQ(editor_.submits, 3);
  EXPECT_TRUE(editor_.submitted.empty()) << "the last tier deleted submits none";
  // A dragged tier goes at the nearest tick, only once after the drag.
  ASSERT_EQ(p->chartModel()->tiers.size(), 1u);
  // The drag is set up by hand: the moved price and the flag are all the button release needs.
  // With a tick of 1, 3.6 is submitted as 4.
  p->chartModel()->tiers[0].price = 3.6;
  p->pointer.levelDragged = true;
  SendMessage(p->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  ASSERT_EQ(editor_.submits, 4);
  ASSERT_EQ(editor_.submitted.size(), 1u);
  EXPECT_DOUBLE_EQ(editor_.submitted[0].baseSpread, 4.0);
  // The first release ended the drag, so a second one without a new drag must not submit again.
  SendMessage(p->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(editor_.submits, 4);
  closeChart(p);
}

}  // namespace
}  // namespace chart_pane_test

// A trader's books across the day boundary of the paper CTP as the program wires it: a lot bought on
// one replayed day and held into the next. At every moment the funds pane's 动态权益 and 可用资金 are
// the counter's own (the counter marks a lot at the last price), before the settlement and after it,
// and a close of the lots the counter rolled into yesterday's is sent as the counter expects and
// taken.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "paper_day_views.h"
#include "paperctp/qk_paper_md_api.h"
#include "program_fixture.h"
#include "support/paper_backend_root.h"
#include "transport/proxy/client_proxy.h"

namespace program_wiring_test {
namespace {

namespace uit = platform::ui::testing;

// Two replayed days of rb2410 (SHFE) with a spread of two ticks, so that the bid and the ask both
// stand a tick away from the last price.
class TraderDayFunds : public ProgramWiringTest {
 protected:
  void SetUp() override {
    ProgramWiringTest::SetUp();
    playTwoDaysOfRb(root_, 1);
  }

  // The workstation started on the first day's first ticks with the funds pane open.
  void openTheFirstDay() {
    ASSERT_TRUE(start());
    replay_ = paperReplay(hold_);
    ASSERT_NE(replay_, nullptr);
    ASSERT_TRUE(uit::PumpUntil([&] { return replay_->linesPlayed.load() >= 3 && replay_->dayIndex.load() == 0; }, 30000));
    proxy_ = clientProxy();
    ASSERT_NE(proxy_, nullptr);
    funds_ = openFundsPane();
    ASSERT_NE(funds_, nullptr);
    settlements_ = paperCTP::settlementsCommitted();
  }

  // At full speed through the first day's end until the books took the new day.
  void intoTheSecondDay() {
    std::string error;
    ASSERT_TRUE(proxy_->controlReplay(3, 0, nullptr, nullptr, &error)) << error;
    ASSERT_TRUE(proxy_->controlReplay(1, 0, nullptr, nullptr, &error)) << error;
    ASSERT_TRUE(uit::PumpUntil([&] { return paperCTP::settlementsCommitted() > settlements_; }, 60000))
        << "the replay moved into its second day";
    ASSERT_TRUE(uit::PumpUntil([] { return noticesHolding("已结算") >= 1; }, 30000)) << "the books took the new day";
  }

  // What differs between the funds pane's moving figures and the counter's live funds, empty when
  // nothing does.
  std::string equityDifferences() const {
    QKAccountData live{};
    if (!paperCounterFunds(live)) return "the counter answered no funds query";
    std::string out;
    const auto compare = [&](const char* label, double counter) {
      if (fundsItem(*funds_, label) != money(counter))
        out += std::string(label) + ": funds pane " + fundsItem(*funds_, label) + ", counter " + money(counter) + "\n";
    };
    compare("动态权益(含期权)", live.Balance);
    compare("可用资金", live.Available);
    compare("上次结算准备金", live.PreBalance);
    return out;
  }

  std::shared_ptr<QKMdApi> hold_;
  paperCTP::QKPaperMdApi* replay_ = nullptr;
  QKClientProxy* proxy_ = nullptr;
  panes::trading::CDockingCTPAccountBalanceWnd* funds_ = nullptr;
  uint64_t settlements_ = 0;
};

TEST_F(TraderDayFunds, TraderDayEquityAndAvailableAreTheCountersBeforeAndAfterTheSettlement) {
  ASSERT_NO_FATAL_FAILURE(openTheFirstDay());
  const QKResponse placed = buyOneLotThroughTheMarket(*proxy_);
  ASSERT_EQ(placed.result, 0) << placed.message;
  ASSERT_TRUE(uit::PumpUntil([&] { return fundsItem(*funds_, "保证金") != "0.00"; }, 30000)) << "the buy filled";
  ASSERT_EQ(replay_->dayIndex.load(), 0) << "bought on the first day";

  // On the first day, the price up and the replay paused there: the lot marked at the last tick.
  std::string error;
  ASSERT_TRUE(proxy_->controlReplay(3, 5000, nullptr, nullptr, &error)) << error;
  ASSERT_TRUE(uit::PumpUntil([&] { return replay_->linesPlayed.load() >= 160; }, 30000));
  ASSERT_TRUE(proxy_->controlReplay(2, 0, nullptr, nullptr, &error)) << error;
  ASSERT_EQ(replay_->dayIndex.load(), 0);
  std::string last;
  EXPECT_TRUE(uit::PumpUntil([&] { return (last = equityDifferences()).empty(); }, 20000))
      << "on the first day:\n" << last;

  ASSERT_NO_FATAL_FAILURE(intoTheSecondDay());
  // The replay stands still at the second day's end: the two books must meet, not pass each other.
  ASSERT_TRUE(uit::PumpUntil([&] { return replay_->dayIndex.load() == 1 && replay_->linesPlayed.load() >= 5; }, 30000));
  EXPECT_TRUE(uit::PumpUntil([&] { return (last = equityDifferences()).empty(); }, 20000))
      << "after the settlement:\n" << last;
}

// Two lots bought on the first day are yesterday's lots of SHFE after the settlement: a 平 (close)
// and a 平昨 (close yesterday) of them are each sent as the counter expects and taken (the books had
// kept them as today's and refused them for want of a 平今), and the books close them as the counter
// does.
TEST_F(TraderDayFunds, TraderDayClosesOfYesterdaysLotsAfterTheSettlementAreSentAndTaken) {
  ASSERT_NO_FATAL_FAILURE(openTheFirstDay());
  ASSERT_EQ(buyOneLotThroughTheMarket(*proxy_).result, 0);
  ASSERT_EQ(buyOneLotThroughTheMarket(*proxy_).result, 0);
  ASSERT_TRUE(uit::PumpUntil([&] { return heldLots("rb2410") == 2; }, 30000)) << "the buys filled";
  ASSERT_NO_FATAL_FAILURE(intoTheSecondDay());

  int held = 2;
  for (const int offset : {1, 3}) {
    SCOPED_TRACE(offset == 1 ? "平" : "平昨");
    OrderRequest close{};
    std::snprintf(close.contract, sizeof close.contract, "rb2410");
    std::snprintf(close.exchange, sizeof close.exchange, "SHFE");
    std::snprintf(close.accountId, sizeof close.accountId, "%s", kPaperAccountId);
    close.direction = 1;
    close.offsetFlag = offset;
    close.price = 3500;
    close.volume = 1;
    const QKResponse sent = awaited(proxy_->insertOrder(close));
    EXPECT_EQ(sent.result, 0) << sent.message;
    if (sent.result == 0) --held;
    EXPECT_TRUE(uit::PumpUntil([&] { return heldLots("rb2410") == held; }, 30000)) << "the counter closed the lot";
  }
  // The books closed them as the counter did: no margin left, the close profit in the equity.
  std::string last;
  EXPECT_TRUE(uit::PumpUntil([&] { return (last = equityDifferences()).empty() && fundsItem(*funds_, "保证金") == "0.00"; }, 20000))
      << last << "保证金 " << fundsItem(*funds_, "保证金");
}

}  // namespace
}  // namespace program_wiring_test

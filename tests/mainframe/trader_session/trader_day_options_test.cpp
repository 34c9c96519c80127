// A trader's day of options on the paper CTP: calls and puts of the sample's rb chain picked on the
// T-quote of the direct order pane's contract box and bought and sold to open and to close, through
// the market and resting (then cancelled in the order pane), with the pane opened from the caption
// and from the chart's menu; a short call held through the replay pane's settlement; and the replay
// begun again. After each step the views tell the counter's truth as in the
// seeded session: the working orders, the positions, and every figure of 实时资金 (the premiums paid
// and received among them) against the counter's funds and its trades of the day.

#include <gtest/gtest.h>

#include <string>

#include "session_driver.h"

namespace first_day_test {
namespace {

class TraderDayOptions : public SessionDriver {};

TEST_F(TraderDayOptions, OptionOrdersFromTheTQuoteThroughASettlementAndABeginningAgain) {
  ASSERT_TRUE(openSession()) << failure();
  // The direct pane's option steps (see optionOrder): 0 buys a call through the market, and while the
  // pane's own option lots are held any step closes them; 13 rests a buy of a call at the depth's far
  // level; 9 sells a put through the market; 30 sells a call through it from the chart's CTP下单.
  runScript("期权下单/0;期权下单/0;期权下单/13;委托撤单/0;期权下单/9;期权下单/0;期权下单/30;全速结算/0;期权下单/0;重新开始/0;"
            "期权下单/9");
  EXPECT_TRUE(failure().empty()) << failure() << "\nactions: " << script();
  EXPECT_GE(counts_["期权下单"], 7) << "the option steps done: " << counts();
  EXPECT_EQ(counts_["委托撤单"], 1) << "the resting option order cancelled: " << counts();
  EXPECT_EQ(counts_["全速结算"], 1) << counts();
  EXPECT_EQ(counts_["重新开始"], 1) << counts();
  for (const std::string& n : notes()) std::printf("[options] seen: %s\n", n.c_str());
}

}  // namespace
}  // namespace first_day_test

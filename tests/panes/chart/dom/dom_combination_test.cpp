// Whole-combination orders from the order ladder: the strategy commands 433 to 436 by the position's
// sign, and the same refusals as the line orders.

#include "dom_pane_fixture.h"

#include <algorithm>
#include <tuple>

#include "transport/proxy/strategy_command_record.h"

namespace dom_pane_test {
namespace {

namespace dom = panes::chart::dom;

// Adds to the order-ladder fixture a three-leg strategy, a target naming the whole combination or
// one leg, and a decoder for the command sent last.
class DomCombinationTest : public DomPaneTest {
 protected:
  // A three-leg combination strategy of A1.
  std::shared_ptr<FutureStrategy> combination(int64_t id, int32_t position) {
    // addStrategy already stores a one-leg strategy under this id, so it is stored again below
    // once the three legs are filled in.
    auto s = addStrategy(id, position);
    s->is_multi_leg = 1;
    s->multileg_contract_id = 900;
    s->leg_count = 3;
    // Leg ids and positions follow from the index: id 7 with position 2 gives legs 70, 71 and 72
    // holding 2, 4 and 6.
    for (int i = 0; i < 3; ++i) {
      s->legs[i].id = id * 10 + i;
      std::strcpy(s->legs[i].contract, "rb2410");
      s->legs[i].accumulate_quantity = position * (i + 1);
    }
    storeClientStrategy(id, s);
    return s;
  }
  dom::DomTradeTarget target(int64_t id, int32_t leg) {
    dom::DomTradeTarget t;
    auto c = contract();
    // The flag is set while the contract is still mutable, as the target keeps it as a shared
    // pointer to const.
    c->isMultiLeg = true;
    t.contract = std::shared_ptr<const ZRContract>(c.release());
    t.strategyId = id;
    t.legIndex = leg;
    return t;
  }
  // The last strategy command's code and its two integer arguments.
  std::tuple<uint16_t, int32_t, int32_t> lastCommand() {
    const QKCommand c = command_->last();
    StrategyCommandRecord r{};
    // The copy is bounded by both the record and the payload, and a negative length counts as 0,
    // so fields the payload does not reach stay zero.
    std::memcpy(&r, c.payload, std::min(sizeof r, static_cast<size_t>(std::max(0, c.payloadLength))));
    return {c.code, r.intArg1, r.intArg2};
  }
};

TEST_F(DomCombinationTest, TheWholeCombinationFollowsThePositionsSign) {
  struct Case {
    int32_t position;
    int direction;
    uint16_t code;
    int32_t arg1, arg2;
  } cases[] = {
      {0, 1, 433, 1, 5},   // flat: open in the direction
      {0, -1, 433, -1, 5},
      {4, 1, 434, 5, 0},   // long, buy: increase
      {4, -1, 435, 4, 0},  // long, sell: decrease at most the position
      {-3, 1, 435, 3, 0},  // short, buy: decrease at most |position|
      {-3, -1, 434, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.position << " " << c.direction);
    combination(7, c.position);
    dom::openCloseCombination(target(7, -1), c.direction, 5);
    PumpFor(2);
    const auto [code, a, b] = lastCommand();
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(a, c.arg1);
    // Only 433 has its second argument compared, where it carries the quantity 5.
    if (c.code == 433) {
      EXPECT_EQ(b, c.arg2);
    }
  }
}

TEST_F(DomCombinationTest, ABoundLegOpensOrClosesByItsOwnPosition) {
  combination(7, 2);  // leg 1 holds 4
  const size_t before = command_->codes().size();
  dom::openCloseCombination(target(7, 1), -1, 6);
  // The count is checked without pumping messages, so the command must have been sent by the time
  // the call returns.
  ASSERT_EQ(command_->codes().size(), before + 1);
  const QKCommand c = command_->last();
  StrategyCommandRecord r{};
  std::memcpy(&r, c.payload, std::min(sizeof r, static_cast<size_t>(std::max(0, c.payloadLength))));
  EXPECT_EQ(c.code, 436);
  EXPECT_STREQ(r.text1, "71");
  EXPECT_STREQ(r.text2, "CLOSE");
  EXPECT_EQ(r.intArg1, -1);
  // Selling 6 against the 4 lots that leg 71 holds long closes 4, and no second command opens the
  // other 2.
  EXPECT_EQ(r.intArg2, 4) << "a close is limited to the leg's position";
}

TEST_F(DomCombinationTest, ATradeLockedCombinationIsRefusedBeforeAnyCommand) {
  auto s = combination(7, 0);
  // One locked leg of three is enough to refuse the order; the flat position would otherwise open
  // with 433.
  s->legs[2].is_trade_locked = 1;
  storeClientStrategy(7, s);
  const size_t before = command_->codes().size();
  dom::openCloseCombination(target(7, -1), 1, 1);
  ASSERT_TRUE(PumpUntil([&] { return noticeCount() > 0; }, 30000));
  EXPECT_EQ(notices().back(), "策略含锁定腿, 已拦下本笔");
  EXPECT_EQ(command_->codes().size(), before);
}

TEST_F(DomCombinationTest, AClickBelowTheAskOnlyBeepsAndAMarketableOneTradesTheWhole) {
  combination(7, 0);
  const int sounds = sounds_.load();
  const size_t before = command_->codes().size();
  // A click at 3490 does not reach the ask of 3501, so the sound count rises by one and no command
  // goes out.
  dom::placeClickOrder(target(7, -1), true, 3490, 3499, 3501);
  EXPECT_EQ(command_->codes().size(), before);
  EXPECT_EQ(sounds_.load(), sounds + 1);
  // At 3501 the click meets the ask, and the flat combination opens with 433.
  dom::placeClickOrder(target(7, -1), true, 3501, 3499, 3501);
  EXPECT_EQ(std::get<0>(lastCommand()), 433);
}

}  // namespace
}  // namespace dom_pane_test

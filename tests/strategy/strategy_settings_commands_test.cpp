// The strategy settings commands as the dispatcher hands them over: stops on the tick, names, trade
// locks, the rule set, the stock-option combination state and the conversion to a multi-leg strategy.

#include <string>
#include <vector>

#include "core/code_page.h"
#include "shared/strategy_model/multileg_contract.h"
#include "strategy/multi_leg_commands.h"
#include "strategy_engine_fixture.h"

namespace {

// Sends settings commands as token lists straight to the handler, then checks both the answer text
// and the fields the command left on the strategy. The run helper puts seven shared tokens in
// front of each test's own arguments, so those start at index 7. It also requires the handler to
// return true, which means the command name was recognised; refusals arrive in the result text
// instead. Tests preset fields to values that differ from the arguments, so an unwanted write
// shows.
struct Settings : EngineFixture {
  std::string run(const char* name, FutureStrategy* s, std::vector<std::string> args) {
    std::vector<std::string> t = {name, "u1", id, "0", s ? std::to_string(s->id) : "0", "0",
                                  s ? s->legs[0].contract : "0"};
    for (auto& a : args) t.push_back(a);
    std::string result;
    EXPECT_TRUE(runStrategySettingsCommand(tools(), t, s, s ? info(s->legs[0].contract) : nullptr, result)) << name;
    return result;
  }
};

TEST_F(Settings, StopPricesGoOnTheContractsTick) {
  // Contracts without ticks: their strategies are not valued again after the change.
  addContract("XT2406", "CFFEX", 0.2, 300);
  addContract("XR2410", "SHFE", 1.0, 10);
  struct Case {
    const char* contract;
    const char* price;
    // Written as tick times whole number of ticks: 3500.13 / 0.2 is 17500.65, which goes to 17501
    // ticks (3500.2), while 3500.07 / 0.2 is 17500.35 and goes to 17500 (3500.0).
    double stored;
  } cases[] = {
      {"XT2406", "3500.13", 0.2 * 17501}, {"XT2406", "3500.07", 0.2 * 17500},
      // A tick of 1.0 rounds as every price entry does, halves away from zero.
      {"XR2410", "3501.9", 3502.0}, {"XR2410", "3501.5", 3502.0}, {"XR2410", "3501.4", 3501.0}};
  for (const Case& c : cases) {
    FutureStrategy* s = strategy({{c.contract, 1, 1}});
    // Set before the command so that the short form, which carries no stop type or divisor, can be
    // seen to keep both.
    s->trail_stop_type = 1;
    s->trail_stop_divisor = 3;
    ASSERT_EQ(run("strategy_update_trailstop", s, {"5", c.price, c.price, "3600", "3400"}), "ok");
    EXPECT_DOUBLE_EQ(s->actual_init_stop_price, c.stored) << c.price;
    EXPECT_DOUBLE_EQ(s->actual_trail_stop_price, c.stored) << c.price;
    EXPECT_EQ(s->trail_stop_tick, 5);
    EXPECT_EQ(s->hhv_price, 3600);
    EXPECT_EQ(s->llv_price, 3400);
    // Ten tokens leave the stop type and divisor as they were.
    EXPECT_EQ(s->trail_stop_type, 1);
    EXPECT_EQ(s->trail_stop_divisor, 3);
  }
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  // The long form adds three arguments after the high and low prices: stop type 2, divisor 1,
  // which is raised to 2, and the flag that ends up in ruleSet.isA0.
  ASSERT_EQ(run("strategy_update_trailstop", s, {"5", "1", "1", "0", "0", "2", "1", "1"}), "ok");
  EXPECT_EQ(s->trail_stop_type, 2);
  EXPECT_EQ(s->trail_stop_divisor, 2);  // never below 2
  EXPECT_TRUE(s->ruleSet.isA0);
  EXPECT_EQ(run("strategy_update_trailstop", s, {"5", "1"}), "error command size");
  s->status = 3;
  // Differs from the 5 sent next, so a refused command that still wrote the tick would be caught.
  s->trail_stop_tick = 9;
  EXPECT_EQ(run("strategy_update_trailstop", s, {"5", "1", "1", "0", "0"}), "新建/运行状态才允许修改止损设置")
      << "a closed strategy's stop is not changed, and the command says so";
  EXPECT_EQ(s->trail_stop_tick, 9);
  EXPECT_EQ(run("strategy_update_trailstop_and_setting", s, {"isA0=1"}), "新建/运行状态才允许修改止损设置");
}

TEST_F(Settings, NamesLocksAndPosition) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  // A sub-name of "0" stands for none and is stored as an empty string.
  ASSERT_EQ(run("strategy_update_name", s, {"spread", "0"}), "ok");
  EXPECT_STREQ(s->strategy_name, "spread");
  EXPECT_STREQ(s->strategy_sub_name, "");
  // An empty name without a combination changes nothing.
  ASSERT_EQ(run("strategy_update_name", s, {"", "sub"}), "ok");
  EXPECT_STREQ(s->strategy_name, "spread");
  EXPECT_STREQ(s->strategy_sub_name, "");

  // Any non-zero lock value tried here is stored as 1, so 5 does not survive as 5.
  ASSERT_EQ(run("strategy_update_trade_lock", s, {"5"}), "ok");
  EXPECT_EQ(s->is_trade_locked, 1);
  ASSERT_EQ(run("strategy_update_trade_lock", s, {"0"}), "ok");
  EXPECT_EQ(s->is_trade_locked, 0);
  // The first argument is matched against leg ids, not leg positions; an unknown id is answered
  // with an error text.
  EXPECT_EQ(run("strategy_update_leg_trade_lock", s, {"12345", "1"}), "leg not found");
  ASSERT_EQ(run("strategy_update_leg_trade_lock", s, {std::to_string(s->legs[0].id), "1"}), "ok");
  EXPECT_EQ(s->legs[0].is_trade_locked, 1);

  ASSERT_EQ(run("strategy_update_xy", s, {"1700000000", "3512.5"}), "ok");
  EXPECT_EQ(s->x, 1700000000);
  EXPECT_EQ(s->y, 3512.5);
  std::string result;
  // The list holds only the command name, so the missing strategy has to be answered before any
  // later token is read.
  EXPECT_TRUE(runStrategySettingsCommand(tools(), {"strategy_update_xy"}, nullptr, nullptr, result));
  EXPECT_EQ(result, "invalid strategy id") << "a label of a strategy that went away moves nothing";
  // False tells the caller that this handler does not own the command name, unlike a refusal,
  // which returns true with a text.
  EXPECT_FALSE(runStrategySettingsCommand(tools(), {"strategy_open_position_exist"}, s, nullptr, result));
}

TEST_F(Settings, TheRuleSetOfARunningStrategyLeavesItsStopTicks) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  s->init_stop_tick = 7;
  s->trail_stop_tick = 8;
  // The strategy's own rule set serves as input, so the text is certain to be in the serializer's
  // format and can be compared unchanged with setting_config.
  std::string text = serializeAutotradeRuleSet(s->ruleSet);
  ASSERT_EQ(run("strategy_update_trailstop_and_setting", s, {text}), "ok");
  EXPECT_EQ(std::string(s->setting_config), text);
  EXPECT_EQ(s->init_stop_tick, 7);
  EXPECT_EQ(s->trail_stop_tick, 8);
  // Empty text is accepted with "ok" but keeps the stored configuration rather than clearing it.
  EXPECT_EQ(run("strategy_update_trailstop_and_setting", s, {""}), "ok");
  EXPECT_EQ(std::string(s->setting_config), text);
}

TEST_F(Settings, StockOptionStateNeedsAStockOptionAccount) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  EXPECT_EQ(run("strategy_clear_combo_info", s, {}), "command requires SOPT account");
}

TEST_F(Settings, AOneLegStrategyIsConvertedOnce) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  copyFixedText(s->strategy_name, "solo");
  tools().ensureMultilegContract(s);  // a one-leg contract under the strategy's own id
  // A non-zero contract id alone does not count as converted: the conversion below still succeeds
  // for this one-leg strategy.
  ASSERT_NE(s->multileg_contract_id, 0);
  ASSERT_EQ(run("strategy_convert_to_multileg", s, {}), "ok");
  ASSERT_NE(s->multilegContract, nullptr);
  EXPECT_EQ(s->multileg_contract_id, s->id);
  EXPECT_EQ(std::string(s->strategy_name), std::string(s->multilegContract->name));
  // The name is held in the ANSI code page, so it is turned into UTF-8 before the comparison;
  // rfind with position 0 tests only the start of the string.
  EXPECT_EQ(std::string(acpToUtf8(s->multilegContract->name)).rfind("多腿-", 0), 0u);

  FutureStrategy* spread = strategy({{"rb2410", 1, 1}, {"m2409", -1, 1}});
  tools().ensureMultilegContract(spread);
  // Copied into a string first, because the command could overwrite the strategy's own buffer.
  const std::string name = spread->strategy_name;
  EXPECT_EQ(run("strategy_convert_to_multileg", spread, {}), "已有多腿组合，不能重复转换");
  EXPECT_EQ(std::string(spread->strategy_name), name);
}

}  // namespace

// The exit questions: which strategies they name, at most 8 lines and the count of the rest.

#include <gtest/gtest.h>

#include <cstring>

#include "mainframe/exit_questions.h"
#include "shared/strategy_model/future_strategy.h"

namespace {

// Sets just the fields the cases vary; the underlying is fixed, so the listed lines differ by
// sequence and quantity.
std::shared_ptr<const FutureStrategy> strategy(int seq, int64_t autotrade, int qty, int64_t follow, int status) {
  auto s = std::make_shared<FutureStrategy>();
  std::strcpy(s->underlying, "rb2410");
  s->sequence = seq;
  s->autotrade_id = autotrade;
  s->accumulate_quantity = qty;
  s->follow_group_id = follow;
  s->status = status;
  return s;
}

TEST(ExitQuestions, NameTheQualifyingStrategies) {
  // For auto trading only row 1 qualifies: row 2 holds quantity 0, row 3 has status 3, rows 4 and
  // 5 have autotrade id 0.
  ClientStrategyList list = {strategy(1, 7, 2, 0, 1), strategy(2, 7, 0, 0, 1), strategy(3, 7, 5, 0, 3),
                             strategy(4, 0, 5, 9, 4), strategy(5, 0, 0, 9, 1)};
  EXPECT_EQ(autoTradeExitQuestion(list),
            u"算法交易存在活跃持仓 1 条:\nrb2410 [1] : 2\n退出后算法停止运行, 持仓需人工处置。确定退出吗?");
  // Row 5 is named despite quantity 0; row 4, in the same follow group, drops out on status 4.
  EXPECT_EQ(copyTradingExitQuestion(list),
            u"有 1 条跟单正在执行:\nrb2410 [5]\n退出后跟单停止驱动, 重启只跟新增量(停机偏离需人工处置)。确定退出吗?");
  // Quantity 3 without an autotrade id yields no question, rather than one counting 0.
  EXPECT_FALSE(autoTradeExitQuestion({strategy(1, 0, 3, 0, 1)}).has_value());
  EXPECT_FALSE(copyTradingExitQuestion({}).has_value());
}

TEST(ExitQuestions, ListEightAndCountTheRest) {
  ClientStrategyList eight, nine;
  for (int i = 1; i <= 9; ++i) {
    // All nine qualify, so the two lists differ only by the one strategy past the limit.
    if (i <= 8) eight.push_back(strategy(i, 1, 1, 0, 1));
    nine.push_back(strategy(i, 1, 1, 0, 1));
  }
  const std::u16string a = *autoTradeExitQuestion(eight), b = *autoTradeExitQuestion(nine);
  EXPECT_EQ(a.find(u"另有"), std::u16string::npos);
  EXPECT_NE(a.find(u"rb2410 [8] : 1\n退出后"), std::u16string::npos);
  EXPECT_NE(b.find(u"rb2410 [8] : 1\n... 另有 1 条未列出\n退出后"), std::u16string::npos);
  EXPECT_EQ(b.find(u"[9]"), std::u16string::npos);
}

}  // namespace

// Command 405: a one-leg strategy around a position from its record (contract, multiplier, tick,
// direction, lots, price), with its refusals; the strategy is entered, routed and written.

#include "strategy_engine_fixture.h"

#include "strategy/strategy_commands.h"

namespace {

struct FromPosition : EngineFixture {
  std::unique_ptr<QKCommand> record(const char* contract, double multiplier, double tick, int32_t direction,
                                    int32_t lots, double price, int length = 264) {
    auto c = std::make_unique<QKCommand>();
    std::memset(c.get(), 0, sizeof(QKCommand));
    c->code = 405;
    c->payloadLength = length;
    std::memcpy(c->payload, account->user_id, std::strlen(account->user_id));
    std::memcpy(c->payload + 33, account->id, std::strlen(account->id));
    std::memcpy(c->payload + 66, contract, std::strlen(contract));
    std::memcpy(c->payload + 99, "螺纹", std::strlen("螺纹"));
    std::memcpy(c->payload + 232, &multiplier, 8);
    std::memcpy(c->payload + 240, &tick, 8);
    std::memcpy(c->payload + 248, &direction, 4);
    std::memcpy(c->payload + 252, &lots, 4);
    std::memcpy(c->payload + 256, &price, 8);
    return c;
  }
};

TEST_F(FromPosition, ARecordBecomesARunningOneLegStrategyOrIsRefusedWithItsReason) {
  const struct {
    const char* name;
    const char* contract;
    double multiplier;
    int32_t direction, lots;
    int length;
    const char* result;
  } cases[] = {
      {"a long of three", "rb2410", 10, 1, 3, 264, "ok"},
      {"a short of a contract the table lacks", "ag2412", 15, -1, 1, 264, "ok"},
      {"a short record", "rb2410", 10, 1, 3, 263, "持仓导入的数据包不完整, 请重试"},
      {"no lots", "rb2410", 10, 1, 0, 264, "持仓数量必须大于 0"},
      {"negative lots", "rb2410", 10, 1, -2, 264, "持仓数量必须大于 0"},
      {"no contract", "", 10, 1, 1, 264, "按持仓建策略失败(合约信息缺失或参数非法)"},
      {"no direction", "rb2410", 10, 0, 1, 264, "按持仓建策略失败(合约信息缺失或参数非法)"},
      {"no multiplier anywhere", "ag2412", 0, 1, 1, 264, "按持仓建策略失败(合约信息缺失或参数非法)"},
  };
  for (const auto& k : cases) {
    auto c = record(k.contract, k.multiplier, 1.0, k.direction, k.lots, 3600, k.length);
    const std::size_t before = worker->strategyPool().liveCount();
    std::string result, body;
    ASSERT_TRUE(handleStrategyCommandRecord(tools(), *c, result, body)) << k.name;
    EXPECT_EQ(result, k.result) << k.name;
    if (result != "ok") {
      EXPECT_TRUE(body.empty()) << k.name;
      EXPECT_EQ(worker->strategyPool().liveCount(), before) << k.name << ": nothing is created";
      continue;
    }
    const FutureStrategy* s = tools().findStrategy(std::stoll(body));
    ASSERT_NE(s, nullptr) << k.name;
    EXPECT_EQ(s->status, 1);
    EXPECT_EQ(s->leg_count, 1);
    EXPECT_STREQ(s->legs[0].contract, k.contract);
    EXPECT_EQ(s->accumulate_quantity, k.direction * k.lots);
    EXPECT_DOUBLE_EQ(s->hold_accumulate_amount, -(k.direction * k.lots * 3600.0 * k.multiplier));
    EXPECT_STREQ(s->account_id, id.c_str());
    EXPECT_NE(s->legs[0].id, 0);
    EXPECT_EQ(s->sequence, static_cast<int32_t>(s->id & 0xffffffff));
    EXPECT_NE(s->multilegContract, nullptr) << "it has its multi-leg contract";
  }
}

}  // namespace

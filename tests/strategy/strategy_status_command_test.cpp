// Command 403 through the worker's command handler: a strategy in memory takes the status (revision
// up), one outside memory gets its stored status only, a bad id or status is refused.

#include "strategy_engine_fixture.h"

#include "shared/runtime/fixed_object_pool.h"

namespace {

struct StatusCommand : EngineFixture {
  QKResponse send(const char* idText, int32_t status) {
    auto c = std::make_unique<QKCommand>();
    std::memset(c.get(), 0, sizeof(QKCommand));
    c->code = 403;
    c->requestId = 4031;
    copyFixedText(c->accountId, id.c_str());
    copyFixedText(c->idText, idText);
    c->direction = status;
    FixedObjectPool none(1, 8);
    worker->onCommand(*c, none);
    QKResponse r{};
    EXPECT_TRUE(worker->readResponse(r));
    EXPECT_EQ(r.requestId, 4031);
    return r;
  }
};

TEST_F(StatusCommand, TheStatusGoesToTheStrategyInMemoryOrToItsRowOnly) {
  worker->setEventSinkAttached(true);
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  const int32_t revision = s->revision;
  QKResponse r = send(std::to_string(s->id).c_str(), kStrategyStopTriggered);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(s->status, kStrategyStopTriggered);
  EXPECT_EQ(s->revision, revision + 1);

  const struct {
    const char* idText;
    int32_t status;
    int32_t result;
    const char* message;
  } cases[] = {
      {"987654", kStrategyClosed, 0, "strategy not in memory, db only"},
      {"987654", kStrategyNormal, 2008, "状态已保存，但装载队列忙，请重启后生效"},
      {"abc", kStrategyClosed, 1009, "策略编号无效"},
      {"12x", kStrategyClosed, 1009, "策略编号无效"},
      {"-5", kStrategyClosed, 1009, "策略编号无效"},
      {"987654", 7, 1009, "策略状态无效"},
  };
  for (const auto& k : cases) {
    r = send(k.idText, k.status);
    EXPECT_EQ(r.result, k.result) << k.idText << " " << k.status;
    EXPECT_STREQ(r.message, k.message) << k.idText << " " << k.status;
  }
  EXPECT_EQ(tools().findStrategy(987654), nullptr) << "nothing enters memory";
}

}  // namespace

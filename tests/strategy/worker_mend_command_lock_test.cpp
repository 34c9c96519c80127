// The strategy commands of one account do not wait on another account's: each worker has its own
// strategy-command lock.

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "strategy_engine_fixture.h"
#include "strategy/strategy_commands.h"

namespace {

using namespace std::chrono_literals;

struct WorkerMendCommandLock : EngineFixture {};

TEST_F(WorkerMendCommandLock, ACommandRunsWhileAnotherWorkersCommandHoldsItsLock) {
  auto other = std::make_unique<CTPAccountWorker>(nullptr, nullptr);
  std::unique_lock<std::mutex> busy(other->strategyCommandMutex());  // the other account is inside a command
  const std::vector<std::string> tokens = {"strategy_force_close", "u1", id, "0", "424242", "0", "rb2410"};
  auto run = std::async(std::launch::async, [&] { return dispatchStrategyCommand(tools(), tokens, nullptr, nullptr, 0); });
  const std::future_status status = run.wait_for(30s);
  busy.unlock();  // before any check, so that a waiting command can end
  EXPECT_EQ(status, std::future_status::ready) << "the command waited on the other worker's lock";
  EXPECT_FALSE(run.get().empty()) << "it ran to its answer";
  other->clearAll();
}

}  // namespace

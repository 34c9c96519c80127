// The worker's own answers to commands that reached the strategy engine by mistake: the trigger-line
// republish (522) and the new auto-trade (700), and a new strategy's refusals (404) as argument errors.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_test_account.h"
#include "broker/account_contract_tables.h"
#include "broker/fix_string_object_pool_map.h"
#include "shared/records/ctp_account.h"

namespace {

// A strategy engine that refuses every command with one text.
struct RefusingEngine : WorkerEngineHooks {
  // Returning true claims the command as handled, and the text left in result is what the 404 test
  // expects back as the response message.
  bool handleStrategyCommand(CTPAccountWorker&, const QKCommand&, std::string& result, std::string&) override {
    result = "策略池已满";
    return true;
  }
};

// Each test gets a worker of its own with no trader and no run loop started. Commands are handled
// on the test's own thread, so a response is ready as soon as onCommand returns.
struct WorkerMendCommands : ::testing::Test {
  WorkerMendCommands() {
    id = worker_test::testAccountId("MENDCMD");
    // The contract table is stored under the account's id before the worker is built. The fixture
    // keeps no pointer to it and does not delete it.
    storeAccountContractTable(id.c_str(), new FIX_STRING_OBJECT_POOL_MAP(8));
    account = worker_test::testAccount(id);
    worker = std::make_unique<CTPAccountWorker>(account.get(), nullptr);
    worker->setEventSinkAttached(true);
  }
  ~WorkerMendCommands() override {
    // An engine set by a test is a local of the test body and is gone by the time this runs, so
    // the worker must drop its pointer before clearAll.
    worker->setEngineHooks(nullptr);
    worker->clearAll();
  }
  // Runs one command through the worker and takes exactly one response. The payload is copied
  // unchecked, so bytes must fit QKCommand's payload; the largest record sent here is 2136 bytes.
  QKResponse send(uint16_t code, const void* payload = nullptr, std::size_t bytes = 0) {
    auto c = std::make_unique<QKCommand>();
    std::memset(c.get(), 0, sizeof(QKCommand));
    c->code = code;
    c->requestId = 9;
    if (payload != nullptr) std::memcpy(c->payload, payload, bytes);
    c->payloadLength = static_cast<int32_t>(bytes);
    FixedObjectPool none(1, 8);
    worker->onCommand(*c, none);
    QKResponse r;
    // EXPECT_TRUE does not end the test, so a missing response still returns r; zeroing it gives
    // the caller defined values to compare.
    std::memset(&r, 0, sizeof r);
    EXPECT_TRUE(worker->readResponse(r));
    return r;
  }
  // The length comes from bodyLength, not from a terminator.
  std::string body(const QKResponse& r) { return std::string(reinterpret_cast<const char*>(r.body), r.bodyLength); }

  std::string id;
  std::unique_ptr<CTPAccount> account;
  std::unique_ptr<CTPAccountWorker> worker;
};

TEST_F(WorkerMendCommands, RepublishSendsEveryActiveTriggerLineAndAnswersTheCount) {
  FutureStrategy* s = worker->strategyPool().acquire(31);
  s->id = 31;
  const int statuses[] = {0, 6, 3, 0};
  for (int i = 0; i < 4; ++i) {
    StrategyTriggerLine* line = worker->triggerLinePool().acquire(3100 + i);
    line->id = 3100 + i;
    line->strategy_id = i == 3 ? 0 : 31;  // the last one belongs to no strategy
    line->status = statuses[i];
  }
  const QKResponse r = send(522);
  EXPECT_EQ(r.result, kResultOk);
  EXPECT_EQ(body(r), "3") << "every line but the final one";
  int sent = 0;
  while (const StreamEvent* ev = worker->peekOutboundEvent()) {
    // Events of other kinds are popped uncounted; without the pop, peek would return the same
    // event again.
    if (ev->type == 4 && ev->code == 510) ++sent;
    worker->popOutboundEvent();
  }
  EXPECT_EQ(sent, 3);
}

TEST_F(WorkerMendCommands, AddAutoTradeRefusesAShortRecordAndAnUnknownTypeAndStoresAKnownOne) {
  unsigned char record[144] = {};
  EXPECT_EQ(send(700, record, 100).result, kResultInvalidArgument);
  const int32_t unknown = 9999;
  // The type is the int32 at the start of the record.
  std::memcpy(record, &unknown, sizeof unknown);
  QKResponse r = send(700, record, sizeof record);
  EXPECT_EQ(r.result, kResultInvalidArgument);
  EXPECT_STREQ(r.message, "未知的算法交易类型 9999, 未新建");
  const int32_t indicator = 1;
  std::memcpy(record, &indicator, sizeof indicator);
  std::memcpy(record + 4, "local", 5);    // the user, then the account at 37
  // The six characters fill bytes 70 to 75; the zeroed array supplies the terminator at 76.
  std::memcpy(record + 70, "rb2410", 6);  // the contract
  r = send(700, record, sizeof record);
  EXPECT_EQ(r.result, kResultOk);
  EXPECT_STREQ(r.message, "autotrade queued for async DB insert");
  // The body holds the id as decimal text; an empty body would make stoll throw and fail the test.
  EXPECT_GT(std::stoll(body(r)), 0) << "the new id";
}

TEST_F(WorkerMendCommands, ANewStrategyRefusedByTheEngineIsAnArgumentError) {
  RefusingEngine engine;
  worker->setEngineHooks(&engine);
  unsigned char record[2136] = {};
  const QKResponse r = send(404, record, sizeof record);
  EXPECT_EQ(r.result, kResultInvalidArgument);
  EXPECT_STREQ(r.message, "策略池已满");
}

}  // namespace

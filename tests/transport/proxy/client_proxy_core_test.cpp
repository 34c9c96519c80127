// The proxy core against recording transports: idempotency keys, the facade time-out, refusal texts,
// posting to the UI thread before and after its window exists, the four types held for life.

#include <gtest/gtest.h>

#include <string>

#include "contract/zr_contract.h"
#include "proxy_test_support.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_proxy.h"

namespace {

using namespace proxy_test;

// Stands in for the wire and the UI thread around the proxy: fake transports record what is sent
// and leave each promise or completion for the test to fulfil, while a poster holds UI functions
// until drain() runs them. A command is stamped with its key, handed to the transport, and
// answered through a future or through a callback that crosses to the UI thread. The queue of
// functions waiting for the window is reached through static and free functions, not through a
// proxy object, so it outlives any one test and has to be left empty.
TEST(ClientProxyCore, StampsKeysOnStateChangingCodesOnly) {
  QKCommand a = blankCommand(302), b = blankCommand(302);
  QKClientProxy::stampIdempotencyKey(a);
  QKClientProxy::stampIdempotencyKey(b);
  // Sixteen characters, a dash at index 16 and eight more make 25. The length is asserted, not
  // just expected, because the lines below read at fixed positions.
  ASSERT_EQ(std::strlen(a.idempotencyKey), 25u);
  ASSERT_EQ(std::strlen(b.idempotencyKey), 25u);
  EXPECT_EQ(a.idempotencyKey[16], '-');
  EXPECT_EQ(std::string(a.idempotencyKey).find_first_not_of("0123456789ABCDEF-"), std::string::npos);
  // Random, not a start time and a counter: two keys share neither half (a chance of 2^-64 each).
  EXPECT_NE(std::string(a.idempotencyKey, 16), std::string(b.idempotencyKey, 16));
  EXPECT_NE(std::string(a.idempotencyKey + 17), std::string(b.idempotencyKey + 17));

  // A key the caller has already set survives stamping, so a command can go out again under the
  // key it first had.
  QKCommand kept = blankCommand(302);
  std::snprintf(kept.idempotencyKey, sizeof kept.idempotencyKey, "MINE-1");
  QKClientProxy::stampIdempotencyKey(kept);
  EXPECT_STREQ(kept.idempotencyKey, "MINE-1");

  // The choice is made code by code: 311 is keyed and 312 is not, 732 is and 733 is not, so one
  // range of codes could not replace it.
  const struct {
    uint16_t code;
    bool keyed;
  } cases[] = {{303, false}, {312, false}, {430, false}, {733, false}, {301, true}, {732, true}, {300, true},
               {311, true},  {436, true},  {453, true},  {454, true},  {731, true}, {120, false}};
  for (const auto& c : cases) {
    QKCommand cmd = blankCommand(c.code);
    QKClientProxy::stampIdempotencyKey(cmd);
    EXPECT_EQ(cmd.idempotencyKey[0] != '\0', c.keyed) << c.code;
  }
}

TEST(ClientProxyCore, SubmitStampsTheCallersCommandAndAwaitTimesOutWith2004) {
  auto command = std::make_unique<FakeCommandTransport>();
  // The raw pointer is taken before the move. The proxy owns the transport from then on, so fake
  // may be used only while the proxy lives.
  FakeCommandTransport* fake = command.get();
  QKClientProxy proxy(std::move(command), nullptr);
  QKCommand cmd = blankCommand(301);
  std::snprintf(cmd.accountId, sizeof cmd.accountId, "8001");
  // submit() stamps the command it is given by reference, so the caller ends up holding the same
  // key that went out.
  auto future = proxy.submit(cmd);
  EXPECT_NE(cmd.idempotencyKey[0], '\0');
  ASSERT_EQ(fake->sent.size(), 1u);
  EXPECT_STREQ(fake->sent[0].idempotencyKey, cmd.idempotencyKey);

  // Nothing fulfils this promise, so the one-second wait really runs out and the response is made
  // up on the client's side.
  const QKResponse late = QKClientProxy::await_response(future, 1);
  EXPECT_EQ(late.result, kResultTimedOut);
  EXPECT_STREQ(late.message, "facade await_response 1s timeout");

  QKCommand second = blankCommand(100);
  auto answered = proxy.submit(second);
  QKResponse ok;
  std::memset(&ok, 0, sizeof ok);
  setResponse(ok, 7, 0, "ok");
  // back() is the promise of the second command; the first one is still open and stays so.
  fake->promises.back().set_value(ok);
  EXPECT_STREQ(QKClientProxy::await_response_for_code(answered, 100).message, "ok");

  // Without a command transport submit() still returns a usable future, one that yields a result
  // instead of blocking or throwing.
  QKClientProxy bare(nullptr, nullptr);
  QKCommand third = blankCommand(100);
  auto none = bare.submit(third);
  EXPECT_EQ(QKClientProxy::await_response(none, 1).result, kResultNotConnected);
}

TEST(ClientProxyCore, RefusalTextsNameTheAccountAndTheCommand) {
  FutureStrategy noAccount;
  tillerbay::ZRContract contract("rb2510", 0);
  std::snprintf(contract.accountId, sizeof contract.accountId, "8001");
  FutureStrategy strategy;
  std::snprintf(strategy.account_id, sizeof strategy.account_id, "9009");
  // A strategy's own account goes before the contract's: 9009 wins over 8001, and 8001 is used
  // only when the strategy names none. A code without a known name, such as 999, is shown as a
  // question mark.
  const struct {
    const tillerbay::ZRContract* contract;
    const FutureStrategy* strategy;
    uint16_t code;
    const char* text;
  } cases[] = {
      {&contract, &noAccount, 430, "账户[8001]未登录或已注销，命令未发送  [cmd=strategy_update_xy]"},
      {&contract, &strategy, 513, "账户[9009]未登录或已注销，命令未发送  [cmd=trigerline_delete]"},
      {nullptr, nullptr, 999, "账户信息缺失(策略/组合上都没有账户号)，命令未发送  [cmd=?]"},
      {nullptr, &noAccount, 614, "账户信息缺失(策略/组合上都没有账户号)，命令未发送  [cmd=multi_contract_convert_to_multileg]"},
  };
  for (const auto& c : cases) {
    const RefusalResult r = QKClientProxy::buildNotLoggedInRefusal(c.contract, c.strategy, c.code);
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.message, c.text);
  }
}

TEST(ClientProxyCore, PostsWaitForTheWindowInOrderAndAreNeverDropped) {
  QueuePoster ui;
  ui.window = false;
  std::vector<int> ran;
  QKClientProxy::postToUiThread([&] { ran.push_back(1); });
  QKClientProxy::postToUiThread({});  // empty: dropped
  QKClientProxy::postToUiThread([&] { ran.push_back(2); });
  EXPECT_EQ(queuedUiFunctionCount(), 2u);
  EXPECT_TRUE(ui.drain().empty());
  EXPECT_TRUE(ran.empty());

  ui.window = true;
  ui.failPosts = true;
  QKClientProxy::postToUiThread([&] { ran.push_back(3); });
  EXPECT_EQ(queuedUiFunctionCount(), 3u) << "a failed post keeps the function";
  ui.failPosts = false;
  // The flush hands the three kept functions to the poster and drain() runs them, oldest first,
  // including the one whose post had failed.
  flushQueuedUiFunctions();
  ui.drain();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(queuedUiFunctionCount(), 0u);

  QKClientProxy::reportCommandNotSent({});
  EXPECT_TRUE(ui.queue.empty());
  std::string message;
  int32_t result = 0;
  QKClientProxy::reportCommandNotSent([&](int32_t r, const char* m, const char* body) {
    result = r;
    message = m;
    EXPECT_STREQ(body, "");
  });
  ui.drain();
  EXPECT_EQ(result, -1);
  EXPECT_EQ(message, "账户信息缺失, 命令未发送");
}

TEST(ClientProxyCore, CallbackSendsReportProgressAndCompleteOnTheUiThread) {
  QueuePoster ui;
  auto command = std::make_unique<FakeCommandTransport>();
  FakeCommandTransport* fake = command.get();
  QKClientProxy proxy(std::move(command), nullptr);
  QKCommand cmd = blankCommand(310);
  std::snprintf(cmd.accountId, sizeof cmd.accountId, "8001");
  // A value that no result here uses, so an unchanged seen proves the callback has not run.
  int32_t seen = -99;
  auto progress = proxy.sendWithCallback(cmd, [&](const QKResponse& r) { seen = r.result; });
  EXPECT_EQ(progress->state.load(), CommandProgress::kSending);
  ASSERT_EQ(fake->completions.size(), 1u);
  EXPECT_NE(fake->sent[0].idempotencyKey[0], '\0');
  QKResponse failed;
  std::memset(&failed, 0, sizeof failed);
  setResponse(failed, 1, kResultTimedOut, "deadline");
  std::thread transportThread([&] { fake->completions[0](failed); });
  // Joining first means the transport thread is done: what is still outstanding afterwards waits
  // for the UI thread alone, while the progress state has already changed.
  transportThread.join();
  EXPECT_EQ(seen, -99) << "the completion waits for the UI thread";
  EXPECT_EQ(progress->state.load(), CommandProgress::kFailed);
  ui.drain();
  EXPECT_EQ(seen, kResultTimedOut);
}

TEST(ClientProxyCore, HoldsTheAccountContractStrategyAndCombinationTypesForLife) {
  auto stream = std::make_unique<FakeStreamTransport>();
  FakeStreamTransport* fake = stream.get();
  QueuePoster ui;
  {
    QKClientProxy proxy(nullptr, std::move(stream));
    // A plus is a subscription and a minus its release; these four come from the constructor,
    // before any listener is set.
    EXPECT_EQ(fake->take(), (std::vector<std::string>{"+7", "+8", "+4", "+9"}));
    proxy.setBalanceListener(1, [](const QKBalanceUpdate&) {});
    proxy.setAccountConnectionListener(1, [](int32_t, const unsigned char*) {});
    proxy.listeners().unsubscribeAll(1);
    EXPECT_EQ(fake->take(), (std::vector<std::string>{"+6", "-6"})) << "type 7 stays held by the proxy";
    EXPECT_EQ(proxy.listeners().totalCount(7), 1);
    // A stream reconnection posts exactly one function to the UI thread.
    fake->reconnect();
    EXPECT_EQ(ui.queue.size(), 1u);
    // Drained inside the scope, so the posted function runs while the proxy still exists.
    ui.drain();
  }
}

}  // namespace

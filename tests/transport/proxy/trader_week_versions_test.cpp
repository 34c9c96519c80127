// A trader's week on the paper CTP, the revision a strategy command carries: a pane builds its
// command from the copy it read when the user acted; what this front end itself did to the strategy
// or the line since (an earlier command answered, the back end's pushes of the strategy's lots and
// status, an older push that reached it after its own answer) must not make the back end refuse it as
// "数据已被其他客户端修改", while an edit by another client since the read, seen by this front end
// yet or not, still is refused with that message and its popup: the command carries the revision the
// pane read, not the newest this front end knows.
// Run against the real back end and its strategy engine on the simulated CTP, in one process.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/account_commands.h"
#include "backend/account_ledger.h"
#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"
#include "loopback_proxy.h"
#include "paperctp/paper_process_state.h"
#include "proxy_test_support.h"
#include "strategy/strategy_engine.h"
#include "transport/paper_loopback_boot.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"
#include "transport/proxy/strategy_command_record.h"
#include "transport/stream_server.h"
#include "transport/transport_factory.h"

namespace {

using namespace std::chrono_literals;
using proxy_test::waitUntil;

const char* const kChangedElsewhere = "数据已被其他客户端修改，请刷新后重试";

std::vector<std::string> g_popups;  // the stale-data popups' titles, on the (test's) UI thread
void recordPopup(const char* title, const char*) { g_popups.emplace_back(title); }

struct Answer {
  bool done = false;
  int32_t code = 0;
  std::string message;
};

class TraderWeekVersions : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(paper_.boot());
    proxy_ = proxy_test::installLoopbackProxy(29943, 29944);
    ASSERT_TRUE(proxy_) << "the loopback clients connected";
    tillerbay::resetFrontendContractTables();
    // The stream's subscriptions of a front end with a funds pane and a strategy card open.
    const auto key = reinterpret_cast<TypedSub::Key>(this);
    proxy_->setBalanceListener(key, [](const QKBalanceUpdate&) {});
    proxy_->listeners().setSlot(key, kSlotStrategyUpdate, [](const void*) {});
    ASSERT_TRUE(waitUntil([] { return TransportFactory::streamServer()->subscriptionCount() >= 5; }));
    installStrategyEngine();
    g_popups.clear();
    QKClientProxy::setStaleDataPopup(&recordPopup);
    QKClientProxy::resetStaleDataPopupClockForTest();

    std::string text;
    int32_t code = 0;
    ASSERT_TRUE(proxy_->StartAccount(kPaperAccountId, &text, &code)) << text;
    ASSERT_TRUE(pumpUntil([&] { return proxy_->isAccountLoggedIn(kPaperAccountId); }, 20s));
    joinFinishedLoginThreadsForTest();
    tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
    auto account = std::make_unique<CTPAccount>();
    std::snprintf(account->id, sizeof account->id, "%s", kPaperAccountId);
    account->exchange_type = 4;
    tillerbay::frontendAccountList->push_back(std::move(account));

    FutureStrategy s = proxy_test::oneLegStrategy(kPaperAccountId, "rb2410");
    const auto added = proxy_->addStrategyAndAdoptId(&s);
    ASSERT_EQ(added.first, 0) << added.second;
    strategyId_ = s.id;
    proxy_->upsertClientStrategy(s.id, std::make_shared<FutureStrategy>(s));
  }

  void TearDown() override {
    QKClientProxy::setStaleDataPopup(nullptr);
    if (proxy_) {
      proxy_->StopAccount(kPaperAccountId, 4);
      backendShutdown();
      TransportFactory::shutdownLoopback();
      setWorkerEngineFactory(nullptr);
      proxy_test::uninstallLoopbackProxy();
      pump();
      proxy_.reset();
    }
    tillerbay::frontendAccountList.reset();
    tillerbay::resetFrontendContractTables();
    purgeClientStrategiesOfAccount(kPaperAccountId);
    resetClientTriggerLines();
  }

  // Plays the UI thread: runs what the proxy posted and frees the messages it posted.
  void pump() { proxy_test::QueuePoster::discard(ui_.drain()); }
  template <class Pred>
  bool pumpUntil(Pred pred, std::chrono::milliseconds bound = 10s) {
    return waitUntil([&] {
      pump();
      return pred();
    }, bound);
  }
  // Sends with a callback and plays the UI thread until the answer came.
  Answer answered(const std::function<void(QKClientProxy::ResultCallback)>& send) {
    auto answer = std::make_shared<Answer>();
    send([answer](int32_t code, const char* message, const char*) {
      answer->done = true;
      answer->code = code;
      answer->message = message != nullptr ? message : "";
    });
    EXPECT_TRUE(pumpUntil([&] { return answer->done; })) << "the back end answered";
    return *answer;
  }
  std::shared_ptr<FutureStrategy> shown() const { return getClientFutureStrategy(strategyId_); }
  // A command on the strategy from another front end on the same back end: a command client of its
  // own, so a session of its own; sent without a revision check, as a client that saw the newest.
  QKResponse fromAnotherClient(int32_t code, const std::function<void(StrategyCommandRecord&)>& fill) {
    TransportOptions options;
    options.mode = kTransportModeLoopback;
    options.commandPort = 29943;
    options.streamPort = 29944;
    TransportClients other = TransportFactory::create(options);
    EXPECT_TRUE(other && waitUntil([&] { return other.command->isConnected(); })) << "the other client connected";
    if (!other || !other.command->isConnected()) return QKResponse{};
    StrategyCommandRecord r = makeStrategyCommandRecord(code);
    std::snprintf(r.userId, sizeof r.userId, "%s", shown()->user_id);
    std::snprintf(r.accountId, sizeof r.accountId, "%s", kPaperAccountId);
    std::snprintf(r.contract, sizeof r.contract, "rb2410");
    r.strategyId = strategyId_;
    fill(r);
    QKCommand c = proxy_test::blankCommand(static_cast<uint16_t>(code));
    std::snprintf(c.accountId, sizeof c.accountId, "%s", kPaperAccountId);
    static_assert(sizeof r <= sizeof c.payload);
    std::memcpy(c.payload, &r, sizeof r);
    c.payloadLength = static_cast<int32_t>(sizeof r);
    auto future = other.command->sendCommand(c);
    return QKClientProxy::await_response_for_code(future, static_cast<uint16_t>(code));
  }
  // The strategy renamed from a copy, as the strategy card's rename sends it.
  Answer rename(const FutureStrategy& copy, const char* name) {
    FutureStrategy edited = copy;
    std::snprintf(edited.strategy_name, sizeof edited.strategy_name, "%s", name);
    return answered([&](QKClientProxy::ResultCallback cb) { proxy_->sendStrategyUpdateName(nullptr, &edited, cb); });
  }

  transport_test::PaperLoopbackBoot paper_;
  proxy_test::QueuePoster ui_;
  std::unique_ptr<QKClientProxy> proxy_;
  int64_t strategyId_ = 0;
};

// What this front end does between a pane's read of the strategy and the pane's command: each case
// moves the back end's revision through this front end alone, and the command from the older copy
// is taken.
TEST_F(TraderWeekVersions, ACommandFromTheCopyTheUserSawIsTakenAfterThisFrontEndsOwnChanges) {
  struct Case {
    const char* between;
    std::function<void(TraderWeekVersions&)> act;
  };
  const std::vector<Case> cases = {
      {"the answer of its own trade-lock switch",
       [](TraderWeekVersions& t) {
         const std::shared_ptr<FutureStrategy> now = t.shown();
         const Answer a = t.answered([&](QKClientProxy::ResultCallback cb) {
           t.proxy_->sendStrategyUpdateTradeLock(nullptr, now.get(), false, cb);
         });
         EXPECT_EQ(a.code, 0) << a.message;
       }},
      {"a rename of its own, the back end's push of the renamed strategy taken",
       [](TraderWeekVersions& t) {
         EXPECT_EQ(t.rename(*t.shown(), "renamed").code, 0);
         ASSERT_TRUE(t.pumpUntil([&] { return std::strcmp(t.shown()->strategy_name, "renamed") == 0; }));
       }},
      {"a forced status update, the back end's push of the strategy's status and figures taken",
       [](TraderWeekVersions& t) {
         const int32_t before = t.shown()->revision;
         StrategyCommandRecord r = makeStrategyCommandRecord(437);
         r.intArg1 = 1;
         const Answer a = t.answered([&](QKClientProxy::ResultCallback cb) {
           const std::shared_ptr<FutureStrategy> now = t.shown();
           std::snprintf(r.userId, sizeof r.userId, "%s", now->user_id);
           std::snprintf(r.accountId, sizeof r.accountId, "%s", kPaperAccountId);
           std::snprintf(r.contract, sizeof r.contract, "rb2410");
           r.strategyId = now->id;
           r.expectedRevision = now->revision;
           r.checkRevision = 1;
           t.proxy_->sendStrategyCommand(r, cb);
         });
         EXPECT_EQ(a.code, 0) << a.message;
         EXPECT_GT(t.shown()->revision, before);
       }},
      {"its own rename answered, then a push of the strategy the back end sent before that rename",
       [](TraderWeekVersions& t) {
         const FutureStrategy before = *t.shown();
         EXPECT_EQ(t.rename(before, "own").code, 0);
         ASSERT_GT(t.shown()->revision, before.revision);
         // The stream and the answers travel apart: the older push replaces the answered copy.
         t.proxy_->upsertClientStrategy(before.id, std::make_shared<FutureStrategy>(before));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.between);
    const FutureStrategy seen = *shown();  // what the pane showed when the user acted
    ASSERT_NO_FATAL_FAILURE(c.act(*this));
    const Answer a = rename(seen, c.between);
    EXPECT_EQ(a.code, 0) << a.message;
    EXPECT_TRUE(g_popups.empty()) << "the user was told that another client changed the strategy";
  }

  // A trigger line's copy, read before this front end's own edit of the line.
  TriggerOrder line{};
  std::snprintf(line.account_id, sizeof line.account_id, "%s", kPaperAccountId);
  std::snprintf(line.contract, sizeof line.contract, "rb2410");
  line.strategy_id = strategyId_;
  line.horizon_type = 1;
  line.trigged_position = 1;
  line.y1 = line.y2 = 9999;
  const QKClientProxy::WaitResult added = proxy_->sendTriggerLineAdd(nullptr, shown().get(), &line);
  ASSERT_EQ(added.code, 0) << added.message;
  proxy_->registerLocalTriggerLine(std::make_shared<TriggerOrder>(line));
  const TriggerOrder lineSeen = copyOfClientTriggerLine(line);
  TriggerOrder grown = lineSeen;
  grown.trigged_position = 2;
  const QKClientProxy::WaitResult edited = proxy_->sendTriggerLineUpdatePrice(nullptr, shown().get(), &grown);
  ASSERT_EQ(edited.code, 0) << edited.message;
  pump();
  TriggerOrder deleted = lineSeen;
  const QKClientProxy::WaitResult removed = proxy_->sendTriggerLineDelete(nullptr, shown().get(), &deleted);
  EXPECT_EQ(removed.code, 0) << removed.message;
  pump();
  EXPECT_TRUE(g_popups.empty()) << "the user was told that another client changed the line";
}

// Another client raises the back end's revision without this front end hearing of it (the trade-lock
// switch pushes the strategy's summary, which carries no revision): the command from this front
// end's copy is refused as changed elsewhere, and the user is told so once.
TEST_F(TraderWeekVersions, AnEditByAnotherClientNotYetSeenIsRefusedAsChangedElsewhere) {
  const FutureStrategy seen = *shown();
  const QKResponse otherAnswer = fromAnotherClient(457, [](StrategyCommandRecord& r) { r.intArg1 = 0; });
  ASSERT_EQ(otherAnswer.result, 0) << otherAnswer.message;
  pump();
  ASSERT_EQ(shown()->revision, seen.revision) << "this front end heard of the other client's edit";

  const Answer a = rename(seen, "mine");
  EXPECT_EQ(a.code, -1);
  EXPECT_EQ(a.message, kChangedElsewhere);
  EXPECT_EQ(g_popups, std::vector<std::string>{"操作被拒绝"});
}

// Another client renames the strategy and its push reaches this front end's copy while a pane still
// shows the copy it read before: the pane's command carries the revision it read and is refused, so
// the other client's change is not overwritten unseen; this front end's own change in between does
// not hide it either.
TEST_F(TraderWeekVersions, AnEditByAnotherClientSeenAfterThePanesReadStillRefusesThePanesCommand) {
  const FutureStrategy seen = *shown();
  ASSERT_EQ(rename(seen, "own first").code, 0);
  const QKResponse otherAnswer = fromAnotherClient(450, [](StrategyCommandRecord& r) {
    std::snprintf(r.text1, sizeof r.text1, "theirs");
    std::snprintf(r.text2, sizeof r.text2, "-");
  });
  ASSERT_EQ(otherAnswer.result, 0) << otherAnswer.message;
  ASSERT_TRUE(pumpUntil([&] { return std::strcmp(shown()->strategy_name, "theirs") == 0; }));
  ASSERT_GT(shown()->revision, seen.revision + 1) << "the push carried the other client's revision";

  const Answer a = rename(seen, "mine");
  EXPECT_EQ(a.code, -1);
  EXPECT_EQ(a.message, kChangedElsewhere);
  EXPECT_EQ(g_popups, std::vector<std::string>{"操作被拒绝"});
  EXPECT_STREQ(shown()->strategy_name, "theirs");

  // Read again, the pane's command is taken.
  EXPECT_EQ(rename(*shown(), "mine").code, 0);
}

}  // namespace

// The client proxy's senders, push handlers and subscriptions against the real back end on the
// simulated CTP, in one process, grouped by family: each sender gets the back end's answer or
// refusal, pushes fill the proxy's caches, ticks reach a window's handler, a reconnection of the
// stream channel reconciles, and with the back end gone the senders fail instead of hanging.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backend/account_commands.h"
#include "backend/account_ledger.h"
#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"
#include "contract/frontend_services.h"
#include "contract/zr_contract.h"
#include "paperctp/paper_process_state.h"
#include "loopback_proxy.h"
#include "proxy_test_support.h"
#include "strategy/strategy_engine.h"
#include "transport/paper_loopback_boot.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_record_maps.h"
#include "transport/proxy/client_trigger_lines.h"
#include "transport/proxy/proxy_messages.h"
#include "transport/stream_decoder.h"
#include "transport/stream_server.h"
#include "transport/transport_factory.h"

namespace {

using namespace std::chrono_literals;
using proxy_test::waitUntil;

struct Handler : ITickMarketDataHandler {
  void onTick(const QKTick&) override { ++ticks; }
  uintptr_t tickWindowHandle() const override { return 0x77; }
  std::atomic<int> ticks{0};
};

// Plays the UI thread: runs posted functions, delivers tick wake-ups and frees what messages carry.
void pump(proxy_test::QueuePoster& ui, QKClientProxy& proxy, std::vector<uint32_t>* seen = nullptr) {
  for (auto& m : ui.drain()) {
    if (seen) seen->push_back(m.message);
    switch (m.message) {
      case kTickWakeMessage:
        if (m.wParam) proxy.ticks().deliverToSubscriber(static_cast<int64_t>(m.wParam));
        else proxy.ticks().deliverToAllSubscribers();
        break;
      case kUiNoticeMessageCode: delete static_cast<tillerbay::UiNotice*>(m.lParam); break;
      case kMsgAutotradeLog: delete static_cast<ProxyLogMessage*>(m.lParam); break;
      case kMsgTriggerLineTriggered: delete static_cast<TriggeredNote*>(m.lParam); break;
      case kMsgNoOpenWindow: delete static_cast<std::array<unsigned char, 64>*>(m.lParam); break;
      case kMsgStrategyNotice: std::free(m.lParam); break;
      default: break;
    }
  }
}

template <class Pred>
bool pumpUntil(proxy_test::QueuePoster& ui, QKClientProxy& proxy, Pred pred, std::chrono::milliseconds bound = 10s,
               std::vector<uint32_t>* seen = nullptr) {
  return waitUntil([&] {
    pump(ui, proxy, seen);
    return pred();
  }, bound);
}

TEST(ProxySendersPaperEndToEnd, EveryFamilyAgainstTheRealBackEnd) {
  transport_test::PaperLoopbackBoot paper;
  ASSERT_NO_FATAL_FAILURE(paper.boot());
  proxy_test::QueuePoster ui;
  auto proxy = proxy_test::installLoopbackProxy(29463, 29464);
  ASSERT_TRUE(proxy) << "the loopback clients connected";
  tillerbay::resetFrontendContractTables();
  std::vector<std::vector<std::string>> released;
  proxy->setPostLoginHandler([&](const ContractTables::AccountList& a) { released.push_back(a); });
  int pane = 0;
  const auto key = reinterpret_cast<TypedSub::Key>(&pane);
  std::atomic<int> funds{0};
  proxy->setBalanceListener(key, [&](const QKBalanceUpdate&) { ++funds; });
  ASSERT_TRUE(waitUntil([] { return TransportFactory::streamServer()->subscriptionCount() >= 5; }));

  installStrategyEngine();  // the account's worker runs the strategy engine
  std::atomic<int> summaries{0};
  proxy->listeners().setSlot(key, kSlotStrategyUpdate, [&](const void*) { ++summaries; });

  // Ticks: subscribed before the account logs in, so the replay's ticks reach the window's handler.
  Handler window;
  ASSERT_TRUE(proxy->ticks().subscribeContractCode(4, "rb2410", &window, window.tickWindowHandle(), kTickModeQueued));

  // ---- Account family ----
  std::string text;
  int32_t code = 0;
  EXPECT_FALSE(proxy->StartAccount("", &text, &code));
  ASSERT_TRUE(proxy->StartAccount(kPaperAccountId, &text, &code)) << text;
  ASSERT_TRUE(pumpUntil(ui, *proxy, [&] { return proxy->isAccountLoggedIn(kPaperAccountId); }, 20s))
      << "the account-list push reached the proxy";
  joinFinishedLoginThreadsForTest();
  EXPECT_EQ(proxy->defaultAccountId(), kPaperAccountId);
  ASSERT_TRUE(pumpUntil(ui, *proxy, [&] { return !released.empty(); }, 20s))
      << "the kind's contract table was requested, published and the account released";
  EXPECT_EQ(released[0], std::vector<std::string>{kPaperAccountId});
  auto table = tillerbay::frontendContractTable(4);
  ASSERT_TRUE(table);
  EXPECT_NE(table->find("rb2410"), nullptr);
  ASSERT_TRUE(pumpUntil(ui, *proxy, [&] { return window.ticks.load() > 0; }, 20s)) << "ticks reached the window";

  std::vector<QKAccountConfig> accounts;
  EXPECT_EQ(proxy->queryAccountList("", accounts), 0);
  EXPECT_FALSE(accounts.empty());
  std::vector<AccountGroupRecord> groups;
  EXPECT_EQ(proxy->queryAccountGroups(groups), 0);
  EXPECT_EQ(proxy->changeTradingPassword(kPaperAccountId, "a\nb", "c", &code, &text), kResultInvalidArgument);  // refused here

  // ---- Funds and order family ----
  const int before = funds.load();
  EXPECT_EQ(proxy->requestBalanceSnapshot(kPaperAccountId).get().result, 0);
  ASSERT_TRUE(waitUntil([&] { return funds.load() > before; }));
  // The funds cache keeps records by the account they name; the simulated account's ledger names none
  // yet, so its records reach the listeners only.
  for (const auto& [id, bytes] : proxy->getBalanceSnapshot()) EXPECT_EQ(id, kPaperAccountId);
  OrderRequest order{};
  std::snprintf(order.contract, sizeof order.contract, "rb2410");
  std::snprintf(order.exchange, sizeof order.exchange, "SHFE");
  std::snprintf(order.accountId, sizeof order.accountId, "%s", kPaperAccountId);
  order.price = 3480;
  order.volume = 1;
  const QKResponse placed = proxy->insertOrder(order).get();
  EXPECT_EQ(placed.result, 0) << placed.message;
  const QKResponse badCancel = proxy->cancelOrder("no-such-ref", "rb2410", "SHFE", kPaperAccountId).get();
  EXPECT_NE(badCancel.result, 0) << "an unknown order reference is refused";

  // ---- Strategy family: the engine's answer (or refusal) reaches the caller ----
  FutureStrategy s = proxy_test::oneLegStrategy(kPaperAccountId, "rb2410");
  const auto added = proxy->addStrategyAndAdoptId(&s);
  ASSERT_EQ(added.first, 0) << added.second;
  ASSERT_GT(s.id, 0);
  // The window that shows it subscribes to its live snapshot: the summaries arrive through the proxy.
  proxy->upsertClientStrategy(s.id, std::make_shared<FutureStrategy>(s));
  EXPECT_EQ(proxy->subscribeStrategySnapshot(s.id), 0);
  ASSERT_TRUE(waitUntil([&] { return summaries.load() > 0; }, 10s)) << "strategy snapshots reached the listener";
  proxy->unsubscribeStrategySnapshot(s.id);

  tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
  auto account = std::make_unique<CTPAccount>();
  std::snprintf(account->id, sizeof account->id, "%s", kPaperAccountId);
  account->exchange_type = 4;
  tillerbay::frontendAccountList->push_back(std::move(account));
  std::vector<std::pair<int32_t, std::string>> answers;
  auto record = [&](int32_t status, const char* message, const char*) { answers.emplace_back(status, message); };
  proxy->sendStrategyUpdateName(nullptr, &s, record);
  ASSERT_TRUE(pumpUntil(ui, *proxy, [&] { return answers.size() == 1; }));
  // The engine's answer, success or its refusal, reaches the caller with its text.
  EXPECT_TRUE(answers[0].first == 0 || !answers[0].second.empty());
  // A trade-locked strategy's trading command is stopped before it is sent. The lock is the back
  // end's: it is asked for with the front end's own copy (the one the last answer's revision was
  // bumped on), and holds for the front end once the back end's push of the locked strategy replaced
  // that copy.
  const auto tradeLock = [&](bool lock) {
    const std::shared_ptr<FutureStrategy> current = getClientFutureStrategy(s.id);
    ASSERT_TRUE(current);
    std::vector<int32_t> locked;
    proxy->sendStrategyUpdateTradeLock(nullptr, current.get(), lock,
                                       [&](int32_t status, const char*, const char*) { locked.push_back(status); });
    ASSERT_TRUE(pumpUntil(ui, *proxy, [&] {
      const std::shared_ptr<FutureStrategy> shown = getClientFutureStrategy(s.id);
      return locked.size() == 1 && shown && (shown->is_trade_locked != 0) == lock;
    })) << "the back end's answer and its push of the strategy reached the front end";
    EXPECT_EQ(locked[0], 0);
  };
  ASSERT_NO_FATAL_FAILURE(tradeLock(true));
  proxy->sendStrategyForceClose(nullptr, getClientFutureStrategy(s.id).get(), record);
  ASSERT_TRUE(pumpUntil(ui, *proxy, [&] { return answers.size() == 2; }));
  EXPECT_EQ(answers[1], std::make_pair(-1, std::string("策略已锁定交易, 已拦下本笔")));
  ASSERT_NO_FATAL_FAILURE(tradeLock(false));

  // ---- Trigger-line family ----
  StrategyTriggerLine line{};
  std::snprintf(line.account_id, sizeof line.account_id, "%s", kPaperAccountId);
  std::snprintf(line.contract, sizeof line.contract, "rb2410");
  line.y1 = 9999;
  const auto tl = proxy->sendTriggerLineAdd(nullptr, nullptr, &line);
  ASSERT_EQ(tl.code, 0) << tl.message;
  EXPECT_GT(line.id, 0) << "the back end's id was taken";
  EXPECT_EQ(proxy->sendTriggerLineDelete(nullptr, nullptr, &line).code, 0);
  const auto refused = proxy->sendTriggerLineUpdatePrice(nullptr, &s, nullptr);  // 511 needs the line itself
  EXPECT_EQ(refused.code, -1);
  EXPECT_FALSE(refused.message.empty());

  // ---- Multi-leg family ----
  tillerbay::ZRContract combo("combo", 2);
  combo.clearLegs();
  std::snprintf(combo.accountId, sizeof combo.accountId, "%s", kPaperAccountId);
  std::snprintf(combo.GUID, sizeof combo.GUID, "no-such-combination");
  EXPECT_FALSE(proxy->multilegContractExists(&combo));
  proxy->loadMultilegCombination(combo, 5);  // unknown: the descriptor stays as it was
  EXPECT_TRUE(combo.legList.empty());

  // ---- Auto-trade family ----
  tillerbay::ZRAutoTradeData detail{};
  detail.type = 1;
  std::snprintf(detail.accountId, sizeof detail.accountId, "%s", kPaperAccountId);
  std::snprintf(detail.contract, sizeof detail.contract, "rb2410");
  answers.clear();
  proxy->addAutotrade(detail, record);
  SpreadTierOptions tier{};
  proxy->sendSpreadTierOption("OFFLINE", tier, record);  // refused before sending
  ASSERT_TRUE(pumpUntil(ui, *proxy, [&] { return answers.size() == 2; }, 15s));
  EXPECT_EQ(std::count(answers.begin(), answers.end(), std::make_pair(-1, std::string("账户信息缺失, 命令未发送"))), 1);

  // ---- Query family ----
  std::atomic<bool> listed{false};
  proxy->queryStrategies("", kPaperAccountId, 0, [&](const std::vector<FutureStrategy>&, int32_t) { listed = true; });
  ASSERT_TRUE(waitUntil([&] { return listed.load(); }, 10s)) << "the chunked list answer reached its waiter";
  RowBytes volumes;
  EXPECT_EQ(proxy->queryMessageVolumes(kPaperAccountId, volumes), 0);
  std::vector<std::tuple<int32_t, std::size_t, bool>> reconcile;
  proxy->queryStrategyPositionReconcile(kPaperAccountId, [&](int32_t c, const RowBytes& rows, bool cut) {
    reconcile.emplace_back(c, rows.size(), cut);
  });
  ASSERT_TRUE(pumpUntil(ui, *proxy, [&] { return !reconcile.empty(); }));
  EXPECT_EQ(std::get<0>(reconcile[0]), 0);

  // ---- A reconnection of the stream channel: the notice and the republication of the account ----
  const int beforeReconnect = funds.load();
  std::vector<uint32_t> messages;
  proxy->streamTransport()->disconnect();
  proxy->streamTransport()->connect("127.0.0.1", TransportFactory::streamServer()->port());
  ASSERT_TRUE(pumpUntil(ui, *proxy, [&] {
    return std::count(messages.begin(), messages.end(), kUiNoticeMessageCode) > 0;
  }, 15s, &messages)) << "the reconnection posted its notice";
  ASSERT_TRUE(pumpUntil(ui, *proxy, [&] { return funds.load() > beforeReconnect; }, 15s))
      << "the funds republished after the reconnection reached the listener again";

  // ---- Stop: the account goes away for the front end at once ----
  proxy->StopAccount(kPaperAccountId, 4);
  EXPECT_FALSE(proxy->isAccountLoggedIn(kPaperAccountId));
  EXPECT_TRUE(proxy->getBalanceSnapshot().empty());

  // ---- With the back end gone the senders fail instead of hanging ----
  backendShutdown();
  TransportFactory::shutdownLoopback();
  ASSERT_TRUE(waitUntil([&] { return !proxy->commandTransport()->isConnected(); }, 15s));
  EXPECT_NE(proxy->queryAccountList("", accounts), 0);
  EXPECT_TRUE(accounts.empty());
  reconcile.clear();
  proxy->queryDailyEquity(kPaperAccountId, nullptr, nullptr, [&](int32_t c, const RowBytes& rows, bool cut) {
    reconcile.emplace_back(c, rows.size(), cut);
  });
  ASSERT_TRUE(pumpUntil(ui, *proxy, [&] { return !reconcile.empty(); }, 15s));
  EXPECT_NE(std::get<0>(reconcile[0]), 0);

  setWorkerEngineFactory(nullptr);
  proxy->ticks().unsubscribeTicksForHandler(&window);
  proxy_test::uninstallLoopbackProxy();
  pump(ui, *proxy);
  proxy.reset();
  tillerbay::frontendAccountList.reset();
  tillerbay::resetFrontendContractTables();
  purgeClientStrategiesOfAccount(kPaperAccountId);
  resetClientTriggerLines();
}

}  // namespace

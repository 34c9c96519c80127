// The order a trader clicks on an order pane, along the program's own road: the client proxy's
// insertOrder, the loopback command channel, the command entry with its lanes and idempotency table,
// the router, the account's worker and its send gate, the paper CTP, and the answer back the same
// way; then the cancel of that order. The real back end runs on the paper CTP with 1 or 8 logged-in
// accounts (PAPERCTP and the simulated accounts of paperctp.more_accounts), over the replayed day,
// every click for the next account in turn; the buy rests below the day's book until it is cancelled.
//
// The reference is a bare websocketpp echo of the same bytes on the same loopback, one echo taken
// just before every command in the same run, so both see the same machine at the same moments.
// Reported: p50 and p99 of the insert and the cancel against the echo's, their ratios, and the time
// from the click to the order's first push (its "未成交" report) reaching the proxy's order listener,
// and to the cancel's push. The send gate's per-exchange limiter (19 messages a second) is off for
// the run; a click comes far slower than that, and the road is the same. The second argument is the
// run loops' idle spin before they sleep, in microseconds (the program's own, and none), since a
// loop that spins holds a processor the answer's threads then wait for.

#include <benchmark/benchmark.h>
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/account_lifecycle.h"
#include "backend/account_slot_table.h"
#include "backend/account_worker_services.h"
#include "backend/backend_bootstrap.h"
#include "backend/backend_config.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_events.h"
#include "bare_echo.h"
#include "broker/fixed_object_pools.h"
#include "broker/md_anchor_policy.h"
#include "loopback_proxy.h"
#include "proxy_test_support.h"
#include "shared/records/ctp_account.h"
#include "shared/records/qk_trade_records.h"
#include "support/paper_backend_root.h"
#include "support/percentile.h"
#include "transport/proxy/client_proxy.h"
#include "transport/stream_subscriptions_applied.h"
#include "transport/wire_frames.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kMaxAccounts = 8;

// Two futures of the replayed day on two exchanges, each with a buy price that rests inside the
// day's limits; the clicks alternate between them, so that no contract comes near the per-contract
// message count the worker warns about.
struct RestingBuy {
  const char* contract;
  const char* exchange;
  double price;
};
constexpr RestingBuy kRestingBuys[] = {{"rb2410", "SHFE", 3300}, {"m2409", "DCE", 2800}};

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

std::string orderKey(const char* account, const char* orderRef) { return std::string(account) + "/" + orderRef; }

// What the order listener saw, on the stream thread: when each order's first push, its "未成交"
// report (accepted, with the exchange's order id) and its cancelled push arrived, and the first
// push's status.
class OrderPushes {
 public:
  struct Seen {
    Clock::time_point first{}, accepted{}, cancelled{};
    int32_t firstStatus = -1;
  };
  void onOrder(const QKOrderUpdate& u) {
    const auto now = Clock::now();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Seen& s = seen_[orderKey(u.order.reserved0, u.order.OrderRef)];
      if (s.firstStatus < 0) {
        s.first = now;
        s.firstStatus = u.order.status;
      }
      if (u.order.status == order_status::Accepted && u.order.OrderSysID[0] != '\0' && s.accepted == Clock::time_point{})
        s.accepted = now;
      if (u.order.status == order_status::Cancelled) s.cancelled = now;
    }
    changed_.notify_all();
  }
  // Waits at most 5 s for the order's push that the predicate accepts; takes the record once done.
  template <class Pred>
  bool waitFor(const std::string& key, Pred done, Seen* out) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool ok = changed_.wait_for(lock, 5s, [&] {
      auto it = seen_.find(key);
      return it != seen_.end() && done(it->second);
    });
    if (ok) *out = seen_[key];
    return ok;
  }
  void forget(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.erase(key);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Seen> seen_;  // guarded by mutex_
};

QKCommand accountCommand(uint16_t code, const std::string& account) {
  QKCommand c;
  std::memset(&c, 0, sizeof c);
  c.header = 24;
  c.code = code;
  std::snprintf(c.accountId, sizeof c.accountId, "%s", account.c_str());
  return c;
}

// The bytes of the command the proxy sends for a click, as the echo's payload.
std::string wireBytesOf(QKCommand c) {
  QKClientProxy::stampIdempotencyKey(c);
  return std::string(reinterpret_cast<const char*>(&c), commandWireLength(c));
}

// The back end booted on the paper CTP in a scratch program root, its loopback channels, and the
// front end's proxy over them, with `accounts` simulated accounts logged in through the proxy and
// the replayed day played.
class PaperSession {
 public:
  explicit PaperSession(int accounts) {
    accounts_.push_back(kPaperAccountId);
    for (int i = 2; i <= accounts; ++i) accounts_.push_back("PAPERBENCH" + std::to_string(i));
    ready_ = start();
  }

  ~PaperSession() {
    if (proxy_) {
      proxy_->listeners().unsubscribeAll(listenerKey());
      for (const std::string& a : accounts_) {
        QKCommand stop = accountCommand(121, a);
        auto answer = proxy_->submit(stop);
        QKClientProxy::await_response_for_code(answer, 121);
      }
    }
    backendShutdown();
    TransportFactory::shutdownLoopback();
    proxy_test::uninstallLoopbackProxy();
    proxy_.reset();
    proxy_test::QueuePoster::discard(ui_.drain());
    installAccountWorkerServices({});
    resetAccountLifecycleForTest();
    resetMdPolicyForTest();
    resetBackendConfigForTest();
    if (pools_) freeFixedObjectPools();
    if (keptRuntime_.empty())
      unsetenv("XDG_RUNTIME_DIR");
    else
      setenv("XDG_RUNTIME_DIR", keptRuntime_.c_str(), 1);
    std::error_code ec;
    fs::current_path(previous_, ec);
    fs::remove_all(root_, ec);
  }

  bool ready() const { return ready_; }
  const std::string& failure() const { return failure_; }
  const std::vector<std::string>& accounts() const { return accounts_; }
  QKClientProxy& proxy() { return *proxy_; }
  // Runs what the proxy posted to the UI thread; the bench's thread stands for it.
  void runUiThread() { proxy_test::QueuePoster::discard(ui_.drain()); }

  OrderPushes pushes;

 private:
  TypedSub::Key listenerKey() { return reinterpret_cast<TypedSub::Key>(this); }

  bool start() {
    root_ = fs::temp_directory_path() / ("ks_click_round_trip_" + std::to_string(Clock::now().time_since_epoch().count()));
    paper_backend::layOutRoot(root_, "click-bench", true, "100000000");
    addMoreAccounts();
    fs::create_directories(root_ / "run");
    fs::permissions(root_ / "run", fs::perms::owner_all);
    previous_ = fs::current_path();
    fs::current_path(root_);
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) keptRuntime_ = runtime;
    setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);  // the endpoint file stays in the root
    paper_backend::useFastSettings("click-bench-passphrase");
    pools_ = createFixedObjectPools();
    bootstrap((root_ / "db" / "tamsilk.db").string());
    installAccountWorkerServices(paper_backend::replayStartServices());
    installCtpAccountWorkerFactory();
    if (!pools_ || !backendBooted()) return fail("the back end did not boot");
    proxy_ = proxy_test::installLoopbackProxy(27443, 27444);
    if (!proxy_) return fail("the loopback clients did not connect");
    proxy_->setOrderListener(listenerKey(), [this](const QKOrderUpdate& u) { pushes.onOrder(u); });
    std::promise<void> applied;
    afterStreamSubscriptionsApplied(proxy_->streamTransport(), [&applied] { applied.set_value(); });
    if (applied.get_future().wait_for(30s) != std::future_status::ready)
      return fail("the order subscription was not applied");
    for (const std::string& a : accounts_)
      if (!logIn(a)) return fail("an account did not log in: " + a);
    joinFinishedLoginThreadsForTest();
    if (!waitForReplayedDay()) return fail("the replayed day did not reach the paper CTP");
    for (const std::string& a : accounts_) {
      const int slot = accountSlotTable().findAccountSlot(a.c_str());
      auto* worker = slot < 0 ? nullptr : dynamic_cast<CTPAccountWorker*>(accountSlotTable().worker(slot));
      if (worker == nullptr) return fail("no worker runs for " + a);
      worker->setSendLimitersOn(false);
    }
    return true;
  }

  bool fail(const std::string& why) {
    failure_ = why;
    return false;
  }

  // The further simulated accounts, named in conf/backend.json as a working folder names them.
  void addMoreAccounts() {
    const fs::path file = root_ / "conf" / "backend.json";
    Json::Value doc;
    std::string errors;
    {
      std::ifstream in(file, std::ios::binary);
      Json::parseFromStream(Json::CharReaderBuilder(), in, &doc, &errors);
    }
    Json::Value more(Json::arrayValue);
    for (std::size_t i = 1; i < accounts_.size(); ++i) more.append(accounts_[i]);
    doc["paperctp"]["more_accounts"] = more;
    std::ofstream(file, std::ios::binary) << Json::writeString(Json::StreamWriterBuilder(), doc);
  }

  bool logIn(const std::string& account) {
    QKCommand start = accountCommand(120, account);
    auto answer = proxy_->submit(start);
    if (QKClientProxy::await_response_for_code(answer, 120).result != 0) return false;
    return proxy_test::waitUntil([&] {
      runUiThread();
      return getAccountRunState(account.c_str()) == 2 && proxy_->isAccountLoggedIn(account.c_str());
    }, 60s);
  }

  // The paper CTP refuses an order for a contract it has no quote of: wait until the replay pane
  // would show the day played (the first word of the progress answer is its state, 3 when played).
  bool waitForReplayedDay() {
    return proxy_test::waitUntil([&] {
      QKCommand progress = accountCommand(151, kPaperAccountId);
      auto answer = proxy_->submit(progress);
      const QKResponse r = QKClientProxy::await_response_for_code(answer, 151);
      int32_t state = 0;
      if (r.result == 0 && r.bodyLength >= static_cast<int32_t>(sizeof state)) std::memcpy(&state, r.body, sizeof state);
      return state == 3;
    }, 60s);
  }

  std::vector<std::string> accounts_;
  fs::path root_, previous_;
  std::string keptRuntime_;
  proxy_test::QueuePoster ui_;
  std::unique_ptr<QKClientProxy> proxy_;
  bool pools_ = false;
  bool ready_ = false;
  std::string failure_;
};

struct ClickSamples {
  std::vector<double> insert, cancel, echoInsert, echoCancel, firstPush, acceptedPush, cancelPush;
  int firstPushStatus[8] = {};
  void reserve(std::size_t n) {
    for (auto* v : {&insert, &cancel, &echoInsert, &echoCancel, &firstPush, &acceptedPush, &cancelPush}) v->reserve(n);
  }
};

void report(benchmark::State& state, const ClickSamples& s, int accounts, int spinUs) {
  const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  const double insert50 = percentile(s.insert, 0.50), insert99 = percentile(s.insert, 0.99);
  const double cancel50 = percentile(s.cancel, 0.50), cancel99 = percentile(s.cancel, 0.99);
  const double echo50 = percentile(s.echoInsert, 0.50), echo99 = percentile(s.echoInsert, 0.99);
  const double echoCancel50 = percentile(s.echoCancel, 0.50), echoCancel99 = percentile(s.echoCancel, 0.99);
  state.counters["accounts"] = accounts;
  state.counters["spin_us"] = spinUs;
  state.counters["insert_p50_us"] = insert50;
  state.counters["insert_p99_us"] = insert99;
  state.counters["echo_p50_us"] = echo50;
  state.counters["echo_p99_us"] = echo99;
  state.counters["insert_p50_x"] = ratio(insert50, echo50);
  state.counters["insert_p99_x"] = ratio(insert99, echo99);
  state.counters["cancel_p50_us"] = cancel50;
  state.counters["cancel_p99_us"] = cancel99;
  state.counters["cancel_p50_x"] = ratio(cancel50, echoCancel50);
  state.counters["cancel_p99_x"] = ratio(cancel99, echoCancel99);
  state.counters["unfilled_push_p50_us"] = percentile(s.acceptedPush, 0.50);
  state.counters["unfilled_push_p99_us"] = percentile(s.acceptedPush, 0.99);
  state.counters["first_push_p99_us"] = percentile(s.firstPush, 0.99);
  state.counters["cancel_push_p99_us"] = percentile(s.cancelPush, 0.99);
  std::string statuses;
  for (int status = 0; status < 8; ++status)
    if (s.firstPushStatus[status] > 0)
      statuses += std::string(statuses.empty() ? "" : ", ") + orderStatusText(status) + " " + std::to_string(s.firstPushStatus[status]);
  std::printf("%d account(s), spin %d us, %zu clicks: insert p50 %.1f us (echo %.1f, %.2fx; goal 2: %s), p99 %.1f us (echo %.1f, "
              "%.2fx; goal 3: %s); cancel p50 %.1f us (echo %.1f), p99 %.1f us (echo %.1f); \"未成交\" push p50 %.1f us, "
              "p99 %.1f us; first push p99 %.1f us (first pushes: %s)\n",
              accounts, spinUs, s.insert.size(), insert50, echo50, ratio(insert50, echo50),
              ratio(insert50, echo50) <= 2 ? "met" : "not met", insert99, echo99, ratio(insert99, echo99),
              ratio(insert99, echo99) <= 3 ? "met" : "not met", cancel50, echoCancel50, cancel99, echoCancel99,
              percentile(s.acceptedPush, 0.50), percentile(s.acceptedPush, 0.99), percentile(s.firstPush, 0.99),
              statuses.c_str());
}

// One click against its echo: the echo of the command's bytes first, then the command through the
// proxy, awaited as the order panes await it. False, with the reason in the state, on a failure.
template <class Send>
bool timeClick(benchmark::State& state, BareEchoClient& echo, const QKCommand& asSent, Send send,
               std::vector<double>& echoed, std::vector<double>& answered, Clock::time_point& clicked,
               QKResponse& answer) {
  const std::string bytes = wireBytesOf(asSent);
  const auto t0 = Clock::now();
  if (!echo.roundTrip(bytes)) {
    state.SkipWithError("an echo was lost");
    return false;
  }
  echoed.push_back(micros(Clock::now() - t0));
  clicked = Clock::now();
  auto future = send();
  answer = QKClientProxy::await_response_for_code(future, asSent.code);
  answered.push_back(micros(Clock::now() - clicked));
  if (answer.result == 0) return true;
  state.SkipWithError(answer.message);
  return false;
}

void BM_OrderClickRoundTrip(benchmark::State& state) {
  const int accounts = static_cast<int>(state.range(0));
  AccountWorker::setSpinBeforeSleepNs(state.range(1) * 1000);
  struct SpinBack {
    ~SpinBack() { AccountWorker::setSpinBeforeSleepNs(AccountWorker::kSpinBeforeSleepNs); }
  } spinBack;
  PaperSession session(accounts);
  if (!session.ready()) {
    state.SkipWithError(session.failure().c_str());
    return;
  }
  BareEchoServer echoServer;
  BareEchoClient echo;
  const int echoPort = echoServer.start(27500);
  if (echoPort < 0 || !echo.connect(echoPort)) {
    state.SkipWithError("the bare echo did not start");
    return;
  }
  QKClientProxy& proxy = session.proxy();
  ClickSamples s;
  s.reserve(static_cast<std::size_t>(state.max_iterations));
  long click = 0;
  for (auto _ : state) {
    const std::string& account = session.accounts()[static_cast<std::size_t>(click % accounts)];
    const RestingBuy& buy = kRestingBuys[(click / accounts) % 2];
    ++click;
    OrderRequest order;
    std::memset(&order, 0, sizeof order);
    std::snprintf(order.contract, sizeof order.contract, "%s", buy.contract);
    std::snprintf(order.exchange, sizeof order.exchange, "%s", buy.exchange);
    std::snprintf(order.accountId, sizeof order.accountId, "%s", account.c_str());
    order.price = buy.price;
    order.volume = 1;
    QKCommand insertSent = accountCommand(302, account);
    std::snprintf(insertSent.contract, sizeof insertSent.contract, "%s", buy.contract);
    std::snprintf(insertSent.exchange, sizeof insertSent.exchange, "%s", buy.exchange);
    insertSent.price = buy.price;
    insertSent.volume = 1;
    Clock::time_point clicked;
    QKResponse answer;
    if (!timeClick(state, echo, insertSent, [&] { return proxy.insertOrder(order); }, s.echoInsert, s.insert, clicked,
                   answer))
      break;
    state.SetIterationTime(s.insert.back() / 1e6);
    const char* ref = std::strstr(answer.message, "ref=");
    if (ref == nullptr) {
      state.SkipWithError(answer.message);
      break;
    }
    const std::string orderRef = ref + 4;
    const std::string key = orderKey(account.c_str(), orderRef.c_str());
    OrderPushes::Seen seen;
    if (!session.pushes.waitFor(key, [](const OrderPushes::Seen& x) { return x.accepted != Clock::time_point{}; },
                                &seen)) {
      state.SkipWithError("the order's \"未成交\" report did not come");
      break;
    }
    s.acceptedPush.push_back(micros(seen.accepted - clicked));
    s.firstPush.push_back(micros(seen.first - clicked));
    ++s.firstPushStatus[std::clamp(seen.firstStatus, 0, 7)];

    QKCommand cancelSent = accountCommand(301, account);
    std::snprintf(cancelSent.orderRef, sizeof cancelSent.orderRef, "%s", orderRef.c_str());
    std::snprintf(cancelSent.contract, sizeof cancelSent.contract, "%s", buy.contract);
    std::snprintf(cancelSent.exchange, sizeof cancelSent.exchange, "%s", buy.exchange);
    const auto cancel = [&] { return proxy.cancelOrder(orderRef.c_str(), buy.contract, buy.exchange, account.c_str()); };
    if (!timeClick(state, echo, cancelSent, cancel, s.echoCancel, s.cancel, clicked, answer)) break;
    if (!session.pushes.waitFor(key, [](const OrderPushes::Seen& x) { return x.cancelled != Clock::time_point{}; },
                                &seen)) {
      state.SkipWithError("the cancel's push did not come");
      break;
    }
    s.cancelPush.push_back(micros(seen.cancelled - clicked));
    session.pushes.forget(key);
    session.runUiThread();
  }
  report(state, s, accounts, static_cast<int>(state.range(1)));
}
constexpr int64_t kProgramSpinUs = AccountWorker::kSpinBeforeSleepNs / 1000;
BENCHMARK(BM_OrderClickRoundTrip)
    ->ArgNames({"accounts", "spin_us"})
    ->Args({1, kProgramSpinUs})
    ->Args({kMaxAccounts, kProgramSpinUs})
    ->Args({1, 0})
    ->Args({kMaxAccounts, 0})
    ->Iterations(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

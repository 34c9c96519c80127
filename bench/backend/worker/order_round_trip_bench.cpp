// One order's round trip inside one process: the insert command goes router, worker, send gate and
// the simulated CTP, which fills it against the last book of its replayed day; the order report
// and the trade come back through the global pools and the inbound ring to the worker's run loop,
// which sends them out as order and trade events. Buys and sells alternate (both opening).
// Reported per round trip: p50 and p99 from the command to its order event and to its trade event,
// and the count of round trips over 100 ms. The send gate's per-exchange limiter is off for the run
// (it would hold every 20th order of a second). In the same run, the bare baseline: a descriptor handed to another thread through an
// in-process ring and answered back (p50, p99), and the ratio of the two medians.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backend/account_lifecycle.h"
#include "backend/account_slot_table.h"
#include "backend/account_worker_services.h"
#include "backend/backend_bootstrap.h"
#include "backend/backend_config.h"
#include "backend/transport_hooks.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_events.h"
#include "backend/worker_command_route.h"
#include "broker/fixed_object_pools.h"
#include "broker/md_anchor_policy.h"
#include "broker/md_links.h"
#include "broker/trader_session.h"
#include "core/trace_print.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/qk_paper_md_api.h"
#include "support/paper_backend_root.h"
#include "support/percentile.h"

#ifndef KS_SOURCE_DIR
#error "KS_SOURCE_DIR names the source tree"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// A back end on the simulated CTP in a private folder, with the paper account logged in.
class PaperBackEnd {
 public:
  PaperBackEnd() {
    root_ = std::filesystem::temp_directory_path() / ("ks_order_round_trip_" + std::to_string(Clock::now().time_since_epoch().count()));
    paper_backend::layOutRoot(root_, "round-trip", true, "100000000");
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
    paper_backend::useFastSettings("round-trip-passphrase");
    createFixedObjectPools();
    bootstrap((root_ / "db" / "tamsilk.db").string());
    installAccountWorkerServices(paper_backend::replayStartServices());
    installCtpAccountWorkerFactory();
    paper_backend::paperLifecycle(120, 1);
    waitFor([] { return getAccountRunState(kPaperAccountId) == 2; });
    joinFinishedLoginThreadsForTest();
    const int slot = accountSlotTable().findAccountSlot(kPaperAccountId);
    worker_ = slot < 0 ? nullptr : dynamic_cast<CTPAccountWorker*>(accountSlotTable().worker(slot));
    if (worker_ == nullptr) return;
    worker_->setEventSinkAttached(true);
    auto link = marketDataLink(4);
    auto* replay = dynamic_cast<paperCTP::QKPaperMdApi*>(link.get());
    if (replay) waitFor([&] {
        drain();
        return replay->state.load() == paperCTP::QKPaperMdApi::Finished;
      });
  }
  ~PaperBackEnd() {
    if (worker_) worker_->setEventSinkAttached(false);
    backendShutdown();
    installAccountWorkerServices({});
    resetAccountLifecycleForTest();
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  CTPAccountWorker* worker() const { return worker_; }

  template <class Pred>
  static bool waitFor(Pred pred) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!pred()) {
      if (Clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }
  void drain() {
    while (worker_->peekOutboundEvent() != nullptr) worker_->popOutboundEvent();
  }

 private:
  std::filesystem::path root_, previous_;
  CTPAccountWorker* worker_ = nullptr;
};

void BM_InsertCommandToOrderAndTradeEvents(benchmark::State& state) {
  PaperBackEnd backEnd;
  CTPAccountWorker* worker = backEnd.worker();
  if (worker == nullptr) {
    state.SkipWithError("the paper account did not come up");
    return;
  }
  // The road itself: the exchange's 19 messages a second would hold every 20th order for the rest of
  // its second.
  worker->setSendLimitersOn(false);
  auto cmd = std::make_unique<QKCommand>();
  std::vector<double> toOrder, toTrade;
  int direction = 0;
  for (auto _ : state) {
    std::memset(cmd.get(), 0, sizeof(QKCommand));
    cmd->header = 24;
    cmd->code = 302;
    cmd->requestId = static_cast<int32_t>(toOrder.size() + 10);
    std::snprintf(cmd->accountId, sizeof cmd->accountId, "%s", kPaperAccountId);
    std::snprintf(cmd->contract, sizeof cmd->contract, "rb2410");
    std::snprintf(cmd->exchange, sizeof cmd->exchange, "SHFE");
    cmd->direction = direction;
    cmd->price = direction == 0 ? 3490 : 3460;  // crosses the last book (3474) either way
    cmd->volume = 1;
    const auto start = Clock::now();
    const QKResponse answer = routeCommandToWorker(*worker, *cmd, 10);
    if (answer.result != 0) {
      state.SkipWithError(answer.message);
      break;
    }
    const char* refAt = std::strstr(answer.message, "ref=");
    const std::string ref = refAt ? refAt + 4 : "";
    bool orderSeen = false, tradeSeen = false;
    const bool done = PaperBackEnd::waitFor([&] {
      while (const StreamEvent* ev = worker->peekOutboundEvent()) {
        if (ev->type == 2 && !orderSeen) {
          QKOrderUpdate u;
          std::memcpy(&u, ev->payload, sizeof u);
          if (ref == u.order.OrderRef) {
            orderSeen = true;
            toOrder.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
          }
        } else if (ev->type == 3 && !tradeSeen) {
          QKTradeData t;
          std::memcpy(&t, ev->payload, sizeof t);
          if (ref == t.OrderRef) {
            tradeSeen = true;
            toTrade.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
          }
        }
        worker->popOutboundEvent();
      }
      return orderSeen && tradeSeen;
    });
    if (!done) {
      state.SkipWithError("no fill came back");
      break;
    }
    direction = 1 - direction;
  }
  state.counters["order_p50_us"] = percentile(toOrder, 0.50);
  state.counters["order_p99_us"] = percentile(toOrder, 0.99);
  state.counters["trade_p50_us"] = percentile(toTrade, 0.50);
  state.counters["trade_p99_us"] = percentile(toTrade, 0.99);
  state.counters["order_over_100ms"] =
      static_cast<double>(std::count_if(toOrder.begin(), toOrder.end(), [](double us) { return us > 100000; }));

  // The baseline: one descriptor handed to another thread and answered back through two rings.
  struct Cell {
    alignas(64) std::atomic<uint64_t> sequence{0};
    unsigned char payload[64];
  };
  auto there = std::make_unique<Cell>();
  auto back = std::make_unique<Cell>();
  std::atomic<bool> stop{false};
  std::thread peer([&] {
    uint64_t seen = 0;
    while (!stop.load(std::memory_order_relaxed)) {
      const uint64_t s = there->sequence.load(std::memory_order_acquire);
      if (s == seen) continue;
      seen = s;
      std::memcpy(back->payload, there->payload, sizeof back->payload);
      back->sequence.store(s, std::memory_order_release);
    }
  });
  std::vector<double> bare;
  for (uint64_t i = 1; i <= 20000; ++i) {
    const auto start = Clock::now();
    std::memset(there->payload, static_cast<int>(i & 0xff), sizeof there->payload);
    there->sequence.store(i, std::memory_order_release);
    while (back->sequence.load(std::memory_order_acquire) != i) {
    }
    bare.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  stop.store(true);
  peer.join();
  const double bareMedian = percentile(bare, 0.50);
  state.counters["bare_p50_us"] = bareMedian;
  state.counters["bare_p99_us"] = percentile(bare, 0.99);
  state.counters["order_over_bare_p50"] = bareMedian > 0 ? percentile(toOrder, 0.50) / bareMedian : 0;
}
BENCHMARK(BM_InsertCommandToOrderAndTradeEvents)->Iterations(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

// Order-slot lookups by reference (with front and session) and by the exchange's order sys id among
// 10,000 live orders, in a scattered order of lookups.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "backend/worker/order_slot_table.h"

namespace {

constexpr int kLive = 10000;

// Fills the table and keeps the keys in parallel vectors: entry i of refs, sysIds and sessions
// belongs to the same order, so one index is enough to look it up either way.
struct LiveOrders {
  LiveOrders() : table(std::make_unique<OrderSlotTable>()) {
    for (int i = 0; i < kLive; ++i) {
      // References of several days and sessions, so that homes collide as they do in a long run.
      const unsigned ref = 1215000000u + static_cast<unsigned>(i) * 3u;
      refs.push_back(std::to_string(ref));
      // Sessions cycle through 100, 101 and 102 on front 1; a lookup passes the same front and
      // session along with the reference.
      OrderSlot* s = table->registerOrderSlot(refs.back().c_str(), 1, 100 + i % 3, 0, nullptr, nullptr, "rb2410",
                                              i % 2 ? 1 : -1, 1, false, 0);
      char sys[21];
      // Width 12 pads on the left: order 0 becomes six spaces and 400000. The padded text is both
      // indexed and looked up, so the two match.
      std::snprintf(sys, sizeof sys, "%12d", 400000 + i);
      sysIds.emplace_back(sys);
      table->indexOrderSysId(sys, "SHFE", static_cast<uint32_t>(table->slotNumber(s)));
      sessions.push_back(100 + i % 3);
    }
    order.resize(kLive);
    for (int i = 0; i < kLive; ++i) order[static_cast<std::size_t>(i)] = i;
    // The fixed seed repeats the same shuffle from run to run, and the lookups do not follow the
    // order of registration.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
  }
  std::unique_ptr<OrderSlotTable> table;
  std::vector<std::string> refs, sysIds;
  std::vector<int> sessions, order;
};

// Built on the first call and shared by both benchmarks. Each calls it before its timed loop, so
// registering the orders is not measured, and the loops only look up.
LiveOrders& live() {
  static LiveOrders orders;
  return orders;
}

void BM_OrderSlotByReference(benchmark::State& state) {
  LiveOrders& l = live();
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    // Starts over after 10,000 lookups, so longer runs repeat the same shuffled sequence.
    const int k = l.order[i++ % kLive];
    OrderSlot* s = l.table->findOrderSlot(l.refs[static_cast<std::size_t>(k)].c_str(), 1, l.sessions[static_cast<std::size_t>(k)]);
    found += s != nullptr;
    benchmark::DoNotOptimize(s);
  }
  // The share of lookups that hit: 1 means every reference was found, and a lower value means
  // misses were timed too.
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
  state.counters["longest_probe"] = l.table->longestProbe();
}
BENCHMARK(BM_OrderSlotByReference);

void BM_OrderSlotBySysId(benchmark::State& state) {
  LiveOrders& l = live();
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    const int k = l.order[i++ % kLive];
    OrderSlot* s = l.table->findSlotByOrderSysId(l.sysIds[static_cast<std::size_t>(k)].c_str(), "SHFE");
    found += s != nullptr;
    benchmark::DoNotOptimize(s);
  }
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
  state.counters["overflow"] = static_cast<double>(l.table->sysIdIndexOverflowCount());
}
BENCHMARK(BM_OrderSlotBySysId);

}  // namespace

// Ticks delivered from the stream thread to 500 subscribed keys (with the UI posts one burst costs),
// and the reassembly of 1,000 full strategy broadcasts into the client strategy map.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "proxy_test_support.h"
#include "transport/proxy/client_proxy.h"

namespace {

// A UI queue that only counts: functions posted to it are run at once, wake-ups counted.
class CountingPoster : public UiThreadPoster {
 public:
  // The poster installs itself for the whole process and its destructor takes it out again, so a
  // benchmark declares it before the proxy: locals die in reverse order, and the proxy is then
  // gone before its poster.
  CountingPoster() { installUiThreadPoster(this); }
  ~CountingPoster() override { installUiThreadPoster(nullptr); }
  bool windowExists() const override { return true; }
  // Each post is counted, posted functions included. Messages of another kind have no window to
  // act on them, so the benchmark calls deliverToAllSubscribers itself.
  bool post(uint32_t message, uintptr_t, void* lParam) override {
    ++posts;
    if (message == kPostedFunctionMessage) runPostedUiFunction(lParam);
    return true;
  }
  int64_t posts = 0;
};

// The handle matches the 0x99 given at subscription. The count is a plain integer, since pushes
// and deliveries here run on one thread.
struct CountingHandler : ITickMarketDataHandler {
  void onTick(const QKTick&) override { ++ticks; }
  uintptr_t tickWindowHandle() const override { return 0x99; }
  int64_t ticks = 0;
};

void BM_TicksTo500Keys(benchmark::State& state) {
  CountingPoster ui;
  QKClientProxy proxy(std::make_unique<proxy_test::FakeCommandTransport>(),
                      std::make_unique<proxy_test::FakeStreamTransport>());
  CountingHandler handler;
  std::vector<std::string> codes;
  for (int i = 0; i < 500; ++i) codes.push_back("c" + std::to_string(10000 + i));
  for (const auto& c : codes) proxy.ticks().subscribeContractCode(0, c.c_str(), &handler, 0x99, kTickModeQueued);
  proxy.ticks().deliverToAllSubscribers();
  QKTick tick;
  std::memset(&tick, 0, sizeof tick);
  // Taken after subscribing and a first delivery, so posts made during set-up stay out of
  // posts/wake.
  const int64_t postsBefore = ui.posts;
  int64_t pushed = 0, wakes = 0;
  for (auto _ : state) {
    // One burst: a tick for every key on the stream thread, then the one UI wake-up delivers them.
    for (const auto& c : codes) {
      std::snprintf(tick.instrumentId, sizeof tick.instrumentId, "%s", c.c_str());
      // The price rises with each push, so no tick repeats the last one: a key that got 1 in the
      // first burst gets 501 in the second.
      tick.lastPrice += 1;
      proxy.ticks().onTickPush(tick);
    }
    proxy.ticks().deliverToAllSubscribers();
    pushed += static_cast<int64_t>(codes.size());
    ++wakes;
  }
  state.counters["ticks/s"] = benchmark::Counter(static_cast<double>(pushed), benchmark::Counter::kIsRate);
  state.counters["posts/wake"] = static_cast<double>(ui.posts - postsBefore) / static_cast<double>(wakes);
  state.counters["delivered"] = static_cast<double>(handler.ticks);
  // The handler is declared after the proxy and dies first, so its subscriptions must end here.
  proxy.ticks().unsubscribeTicksForHandler(&handler);
}
BENCHMARK(BM_TicksTo500Keys);

void BM_Reassemble1000Broadcasts(benchmark::State& state) {
  proxy_test::FakeStreamTransport stream;
  TypedSub listeners(&stream);
  ChunkedSets sets(listeners);
  std::vector<std::vector<QKDataChunk>> broadcasts;
  for (int64_t id = 1; id <= 1000; ++id) {
    FutureStrategy s;
    s.id = 900000 + id;
    std::snprintf(s.account_id, sizeof s.account_id, "BENCH");
    std::vector<unsigned char> bytes(sizeof s);
    std::memcpy(bytes.data(), &s, sizeof s);
    std::vector<QKDataChunk> chunks;
    // Rounds up: if a slice held 1000 bytes, a record of 2500 would give (2500 + 999) / 1000 = 3
    // chunks, the last carrying 500.
    const int32_t count = (static_cast<int32_t>(bytes.size()) + kChunkSliceBytes - 1) / kChunkSliceBytes;
    for (int32_t i = 0; i < count; ++i) {
      QKDataChunk c{};
      c.setId = s.id;
      c.chunkIndex = i;
      c.chunkCount = count;
      c.totalBytes = static_cast<int32_t>(bytes.size());
      c.isLast = i == count - 1;
      c.isBroadcast = 1;
      const std::size_t off = static_cast<std::size_t>(i) * kChunkSliceBytes;
      // The minimum stops the last copy at the record's end; the rest of that chunk stays zero.
      std::memcpy(c.data, bytes.data() + off, std::min<std::size_t>(kChunkSliceBytes, bytes.size() - off));
      chunks.push_back(c);
    }
    broadcasts.push_back(std::move(chunks));
  }
  for (auto _ : state) {
    // Chunks were cut beforehand, so only reassembly is timed. Later passes send the same 1,000
    // ids again.
    for (const auto& chunks : broadcasts)
      for (const auto& c : chunks) sets.onStrategyChunk(c);
  }
  state.counters["broadcasts/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * 1000), benchmark::Counter::kIsRate);
  // The strategies outlive the local objects, so they are removed by the account name each was
  // given.
  purgeClientStrategiesOfAccount("BENCH");
}
BENCHMARK(BM_Reassemble1000Broadcasts);

}  // namespace

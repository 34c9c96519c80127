// The loopback channels under load, each against its reference in the same run:
// - the round trip of a worker command that does nothing (client transport, command server, lanes,
//   gate, router, the worker's inbound and response rings, and back) with 1, 4 and 32 clients, each
//   paired with a bare websocketpp echo of the same 525 bytes in the same moment; p50 and p99 over
//   the samples of all clients, and their ratios to the echo's;
// - events per second from a worker's ring through the bridge and the stream server to 10 connections;
// - the memory of a back end publishing a tick storm while one subscribed client reads nothing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backend/account_slot_table.h"
#include "bare_echo.h"
#include "support/percentile.h"
#include "raw_ws_peer.h"
#include "shared/runtime/account_worker.h"
#include "shared/runtime/fixed_object_pool.h"
#include "transport/command_entry.h"
#include "transport/command_lanes.h"
#include "transport/command_server.h"
#include "transport/command_transport.h"
#include "transport/event_bridge.h"
#include "transport/event_catalogue.h"
#include "transport/stream_decoder.h"
#include "transport/stream_server.h"
#include "transport/stream_transport.h"
#include "transport/transport_timings.h"
#include "transport/wire_frames.h"

namespace {

constexpr const char* kToken = "bench-token";
constexpr int kMaxClients = 32;

using Clock = std::chrono::steady_clock;

// Answers every command at once with result 0.
class NoopWorker : public AccountWorker {
 public:
  NoopWorker() : AccountWorker(4) {}
  ~NoopWorker() override { stopRunLoop(); }
  void onCommand(QKCommand& c, FixedObjectPool&) override {
    QKResponse& r = *response_;
    r.requestId = c.requestId;
    pushResponse(r);
  }

 private:
  std::unique_ptr<QKResponse> response_ = [] {
    auto r = std::make_unique<QKResponse>();
    std::memset(r.get(), 0, sizeof(QKResponse));
    return r;
  }();
};

std::unique_ptr<QKCommand> benchCommand() {
  auto c = std::make_unique<QKCommand>();
  std::memset(c.get(), 0, sizeof(QKCommand));
  c->code = 326;
  std::snprintf(c->accountId, sizeof c->accountId, "BENCH");
  return c;
}

template <class Pred>
bool waitFor(Pred pred, std::chrono::milliseconds bound = std::chrono::milliseconds(10000)) {
  const auto deadline = Clock::now() + bound;
  while (!pred()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

struct CommandRig {
  CommandRig() : server(kToken) {
    if (!g_command_pool) g_command_pool = new FixedObjectPool(kCommandPoolCapacity, kCommandRecordSize);
    worker.reset(new NoopWorker);
    worker->setAcceptingCommands(true);
    worker->startRunLoop();
    accountSlotTable().register_worker("BENCH", worker.get());
    CommandLanes* l = &lanes;
    server.setAsyncHandler([l](const QKCommand& c, WebSocketCommandServer::Reply reply) {
      dispatchCommand(c, std::move(reply), l);
    });
    const int port = server.start(29443);
    const int echoPort = echo.start(29500);
    for (int i = 0; i < kMaxClients; ++i) {
      transports.push_back(std::make_unique<WebSocketCommandTransport>());
      transports.back()->authenticate(kToken);
      transports.back()->connect("127.0.0.1", port);
      echoClients.push_back(std::make_unique<BareEchoClient>());
      echoClients.back()->connect(echoPort);
    }
    waitFor([&] {
      return std::all_of(transports.begin(), transports.end(), [](const auto& t) { return t->isConnected(); });
    });
  }
  ~CommandRig() {
    transports.clear();
    echoClients.clear();
    lanes.stop();
    server.stop();
    accountSlotTable().unregister_worker("BENCH");
  }
  CommandLanes lanes;
  WebSocketCommandServer server;
  BareEchoServer echo;
  std::unique_ptr<NoopWorker> worker;
  std::vector<std::unique_ptr<WebSocketCommandTransport>> transports;
  std::vector<std::unique_ptr<BareEchoClient>> echoClients;
};

CommandRig& commandRig() {
  static CommandRig rig;
  return rig;
}

// The samples of every client thread of one benchmark run, merged as each thread ends; the last
// thread to end reports the percentiles over all of them (counters of threads are summed, so the
// others report none).
struct PairedSamples {
  std::mutex mutex;
  std::vector<double> command, echo;
  int ended = 0;
};

PairedSamples& pairedSamples() {
  static PairedSamples samples;
  return samples;
}

// Each iteration sends the worker command and, in the same moment, the same bytes to the bare echo
// on a connection of the client's own: each pair of samples shares the machine's state, so the ratio
// is the transport's own cost. Percentiles over the samples of all clients together.
void BM_CommandAgainstEcho(benchmark::State& state) {
  CommandRig& rig = commandRig();
  const auto client = static_cast<std::size_t>(state.thread_index());
  WebSocketCommandTransport& t = *rig.transports[client];
  BareEchoClient& echo = *rig.echoClients[client];
  auto command = benchCommand();
  const std::string bytes(reinterpret_cast<const char*>(command.get()), commandWireLength(*command));
  std::vector<double> commandUs, echoUs;
  commandUs.reserve(1 << 16);
  echoUs.reserve(1 << 16);
  for (auto _ : state) {
    auto start = Clock::now();
    if (!echo.roundTrip(bytes)) {
      state.SkipWithError("echo lost");
      break;
    }
    echoUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    start = Clock::now();
    const QKResponse r = t.sendCommand(*command).get();
    commandUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (r.result != 0) {
      state.SkipWithError(r.message);
      break;
    }
  }
  PairedSamples& all = pairedSamples();
  std::lock_guard<std::mutex> lock(all.mutex);
  all.command.insert(all.command.end(), commandUs.begin(), commandUs.end());
  all.echo.insert(all.echo.end(), echoUs.begin(), echoUs.end());
  if (++all.ended < state.threads()) return;
  const double c50 = percentile(all.command, 0.50), c99 = percentile(all.command, 0.99);
  const double e50 = percentile(all.echo, 0.50), e99 = percentile(all.echo, 0.99);
  state.counters["samples"] = static_cast<double>(all.command.size());
  state.counters["p50_us"] = c50;
  state.counters["p99_us"] = c99;
  state.counters["echo_p50_us"] = e50;
  state.counters["echo_p99_us"] = e99;
  state.counters["p50_x"] = e50 > 0 ? c50 / e50 : 0;
  state.counters["p99_x"] = e99 > 0 ? c99 / e99 : 0;
  all.command.clear();
  all.echo.clear();
  all.ended = 0;
}
BENCHMARK(BM_CommandAgainstEcho)->Threads(1)->Threads(4)->Threads(32)->UseRealTime();

// Counts what the stream decoders hand over, from every stream connection of the process.
struct Counting : StreamDecodeTarget {
  std::atomic<uint64_t> records{0};
  void onEventRecord(int32_t, int32_t, const unsigned char*, int) override { records.fetch_add(1); }
  void onSignal300() override {}
  void onAccountListChanged() override {}
  void onContractListRecord(const ContractListRecord&) override {}
};

void BM_BridgeToTenStreams(benchmark::State& state) {
  constexpr int kConnections = 10;
  constexpr int kBatch = 512;
  Counting counting;
  installStreamDecoders(&decodeStreamEvent, &decodeBulkFrame);
  installStreamDecodeTarget(&counting);
  auto worker = std::make_unique<NoopWorker>();
  {
    WebSocketStreamServer server(kToken);
    const int port = server.start(29600);
    std::vector<std::unique_ptr<WebSocketStreamTransport>> streams;
    for (int i = 0; i < kConnections; ++i) {
      streams.push_back(std::make_unique<WebSocketStreamTransport>());
      streams.back()->subscribe(kSubOrders, "");
      streams.back()->authenticate(kToken);
      streams.back()->connect("127.0.0.1", port);
    }
    waitFor([&] { return server.subscriptionCount() >= kConnections; });
    LoopbackEventBridge bridge;
    bridge.add_worker(worker.get());
    worker->setEventSinkAttached(true);
    bridge.start([&server](const StreamEvent& e) { server.publishEvent(e); });
    auto event = std::make_unique<StreamEvent>();
    std::memset(event.get(), 0, sizeof(StreamEvent));
    event->type = 2;
    event->recordCount = 1;
    event->payloadLength = 704;
    uint64_t expected = 0;
    for (auto _ : state) {
      for (int i = 0; i < kBatch; ++i) worker->pushOutboundEvent(*event, false);
      expected += static_cast<uint64_t>(kBatch) * kConnections;
      if (!waitFor([&] { return counting.records.load() >= expected; })) {
        state.SkipWithError("events lost");
        break;
      }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["deliveries_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBatch * kConnections, benchmark::Counter::kIsRate);
    bridge.stop();
    streams.clear();
  }
  installStreamDecodeTarget(nullptr);
}
BENCHMARK(BM_BridgeToTenStreams)->UseRealTime()->Unit(benchmark::kMillisecond);

double residentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

void BM_StalledClientUnderTickStorm(benchmark::State& state) {
  TransportTimings timings = transportTimings();
  timings.streamOverCapCloseMs = 2000;
  setTransportTimings(timings);
  for (auto _ : state) {
    WebSocketStreamServer server(kToken);
    const int port = server.start(29700);
    transport_test::StalledReader stalled;
    stalled.open(port, "/stream", kToken);
    const StreamOpFrame op = makeOpFrame(kStreamOpSubscribe, kSubTicks, "");
    stalled.sendFrame(std::string(reinterpret_cast<const char*>(&op), sizeof op));
    waitFor([&] { return server.subscriptionCount() == 1; });
    auto tick = std::make_unique<StreamEvent>();
    std::memset(tick.get(), 0, sizeof(StreamEvent));
    tick->type = 1;
    tick->recordCount = 1;
    tick->payloadLength = 320;
    const double before = residentMegabytes();
    double peak = before;
    uint64_t published = 0;
    const auto end = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < end) {
      for (int i = 0; i < 1000; ++i) server.publishEvent(*tick);
      published += 1000;
      peak = std::max(peak, residentMegabytes());
    }
    state.counters["ticks_published"] = static_cast<double>(published);
    state.counters["ticks_dropped"] = static_cast<double>(server.droppedEvents());
    state.counters["stalled_closed"] = static_cast<double>(server.stalledClosed());
    state.counters["rss_growth_MB"] = peak - before;
  }
  setTransportTimings(TransportTimings{});
}
BENCHMARK(BM_StalledClientUnderTickStorm)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

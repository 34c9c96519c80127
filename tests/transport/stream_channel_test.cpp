// The event stream over real loopback sockets: subscriptions by type and key, the retained funds
// frames, bulk contract tables, resubscription after a reconnection, and the queue cap that keeps a
// stalled reader from growing the server's memory.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "raw_ws_peer.h"
#include "transport/event_catalogue.h"
#include "transport/stream_decoder.h"
#include "transport/stream_server.h"
#include "transport/stream_subscriptions_applied.h"
#include "transport/stream_transport.h"
#include "transport/transport_timings.h"
#include "transport/wire_frames.h"
#include "transport_test_support.h"

namespace {

using namespace transport_test;
using namespace std::chrono_literals;

constexpr const char* kToken = "stream-token-abcdef";

// Records what the decoder hands over, under a mutex (it runs on the transport's I/O thread).
struct StreamRecorder : StreamDecodeTarget {
  // One delivered record as the recorder keeps it. The key is read from the record's first bytes
  // as a C string, which works because makeEvent zeroes the event and then writes its key text,
  // with the terminator, at the start of the payload.
  struct Seen {
    int32_t type, code;
    std::string key;
  };
  mutable std::mutex mutex;
  std::vector<Seen> events;
  std::vector<ContractListRecord> contracts;
  std::atomic<int> currentKeyHint{0};
  std::string lastKey;  // set by the transport hook below

  void onEventRecord(int32_t type, int32_t code, const unsigned char* record, int) override {
    std::lock_guard<std::mutex> lock(mutex);
    // Records of these tests carry their key text at the start.
    events.push_back({type, code, std::string(reinterpret_cast<const char*>(record))});
  }
  void onSignal300() override {}
  void onAccountListChanged() override {}
  void onContractListRecord(const ContractListRecord& r) override {
    std::lock_guard<std::mutex> lock(mutex);
    contracts.push_back(r);
  }
  std::size_t count() const {
    std::lock_guard<std::mutex> lock(mutex);
    return events.size();
  }
  // Returns a copy, so a test can index the events without holding the mutex while the I/O thread
  // may still be adding more.
  std::vector<Seen> snapshot() const {
    std::lock_guard<std::mutex> lock(mutex);
    return events;
  }
};

// Builds an event of one record whose payload starts with the same text as its key, so a test can
// tell from the decoded record which event arrived. The length comes from the catalogue; a type
// and code it has no size for, such as 4/103, gets a payload length of 0.
std::unique_ptr<StreamEvent> makeEvent(int32_t type, int32_t code, const char* key) {
  auto e = std::make_unique<StreamEvent>();
  // Clearing the whole struct first leaves every field and payload byte that is not set below at
  // zero.
  std::memset(e.get(), 0, sizeof(StreamEvent));
  e->header = 24;
  e->type = type;
  e->code = code;
  std::snprintf(e->key, sizeof e->key, "%s", key);
  e->recordCount = 1;
  const int size = eventRecordSize(type, code);
  e->payloadLength = size > 0 ? size : 0;
  std::snprintf(reinterpret_cast<char*>(e->payload), 64, "%s", key);
  return e;
}

class StreamChannelTest : public ::testing::Test {
 protected:
  // The back-off of 40 to 200 ms lets a lost connection come back quickly within a test's wait.
  // The decoders and the target are installed before a test body creates any transport, so the
  // first frame already finds them.
  void SetUp() override {
    TransportTimings t;
    t.housekeepingTickMs = 20;
    t.backoffBaseMs = 40;
    t.backoffCapMs = 200;
    setTransportTimings(t);
    installStreamDecoders(&decodeStreamEvent, &decodeBulkFrame);
    installStreamDecodeTarget(&recorder);
  }
  // The transports and servers are locals of the test bodies, so they are destroyed before this
  // runs and before the recorder goes. The timings are shared by the whole process, hence the
  // return to the defaults for the next test.
  void TearDown() override {
    installStreamDecodeTarget(nullptr);
    installStreamDecoders(nullptr, nullptr);
    setTransportTimings(TransportTimings{});
  }
  // Connects a transport and waits until the server has applied `ops` op frames in total.
  void connect(WebSocketStreamTransport& t, WebSocketStreamServer& server, std::size_t ops) {
    t.authenticate(kToken);
    t.connect("127.0.0.1", server.port());
    // subscriptionCount() on the server is a running total of op frames, not the number of live
    // subscriptions: an unsubscribe raises it too. It also sums over all clients, so a test with a
    // second transport must allow for what the first one sent. With ops = 0 this waits for the
    // connection alone.
    ASSERT_TRUE(waitUntil([&] { return t.isConnected() && server.subscriptionCount() >= ops; }))
        << t.isConnected() << " ops=" << server.subscriptionCount();
  }
  StreamRecorder recorder;
};

TEST_F(StreamChannelTest, DeliversByTypeAndKey) {
  WebSocketStreamServer server(kToken);
  ASSERT_GT(server.start(testBasePort()), 0);
  WebSocketStreamTransport t;
  t.subscribe(kSubOrders, "A");
  t.subscribe(kSubOrders, "A");  // twice: still one delivery per event
  t.subscribe(kSubAccounts, "");
  t.subscribe(kSubUnknown, "");
  // The repeated orders/A collapses into one entry, leaving orders/A, accounts and unknown. The
  // connection then sends three op frames, which is the number connect() waits for.
  EXPECT_EQ(t.subscriptionCount(), 3u);
  connect(t, server, 3);

  server.publishEvent(*makeEvent(2, 0, "A"));
  server.publishEvent(*makeEvent(2, 0, "B"));     // another key: not delivered
  server.publishEvent(*makeEvent(4, 101, "B"));   // the whole type
  server.publishEvent(*makeEvent(4, 103, "A"));   // no known code: filed under 0, not decoded
  server.publishEvent(*makeEvent(3, 0, "A"));     // not subscribed
  ASSERT_TRUE(waitUntil([&] { return recorder.count() >= 2; })) << recorder.count();
  t.unsubscribe(kSubOrders, "never-subscribed");
  t.unsubscribeAll(kSubAccounts);
  // Three subscribes and two unsubscribes make five op frames; the one for a key that was not
  // subscribed counts as well. Publishing before the fifth is applied could still deliver the
  // account event "C".
  ASSERT_TRUE(waitUntil([&] { return server.subscriptionCount() >= 5; }));
  server.publishEvent(*makeEvent(4, 101, "C"));   // unsubscribed now
  // Acts as a marker: it is published after "C", so once it has arrived, "C" would have arrived
  // too. Had "C" got through, it would be at index 2 with type 4 and the checks below would fail.
  server.publishEvent(*makeEvent(2, 0, "A"));
  ASSERT_TRUE(waitUntil([&] { return recorder.count() >= 3; }));
  const auto seen = recorder.snapshot();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].type, 2);
  EXPECT_EQ(seen[0].key, "A");
  EXPECT_EQ(seen[1].code, 101);
  EXPECT_EQ(seen[1].key, "B");
  EXPECT_EQ(seen[2].type, 2);
}

TEST_F(StreamChannelTest, FundsAreRetainedAndReplayedInKeyOrder) {
  WebSocketStreamServer server(kToken);
  ASSERT_GT(server.start(testBasePort()), 0);
  // Both events go out before any client exists, so whatever the peers receive later comes from
  // the retained frames. They are published as B, then A, so that a replay in key order differs
  // from one in order of arrival.
  server.publishEvent(*makeEvent(4, 320, "B"));
  server.publishEvent(*makeEvent(4, 320, "A"));
  RawWsPeer byKey, all;
  const RawWsPeer::Headers auth = {{"Authorization", std::string("Bearer ") + kToken}};
  ASSERT_TRUE(byKey.open(server.port(), "/stream", auth));
  ASSERT_TRUE(all.open(server.port(), "/stream", auth));
  StreamOpFrame op = makeOpFrame(kStreamOpSubscribe, kSubFunds, "A");
  byKey.send(std::string(reinterpret_cast<const char*>(&op), sizeof op));
  op = makeOpFrame(kStreamOpSubscribe, kSubFunds, "");
  all.send(std::string(reinterpret_cast<const char*>(&op), sizeof op));
  all.send(std::string(reinterpret_cast<const char*>(&op), 71));  // too short: dropped

  const auto one = byKey.waitMessages(1);
  ASSERT_EQ(one.size(), 1u);
  // A header of 84 bytes and one funds record of 256 bytes.
  EXPECT_EQ(one[0].size(), 84u + 256u);
  StreamEvent e;
  ASSERT_TRUE(rebuildEvent(one[0].data(), one[0].size(), e));
  EXPECT_STREQ(e.key, "A");
  const auto both = all.waitMessages(2);
  // waitMessages returns all messages since the connection opened, not just new ones, so indexes
  // continue across calls. Two messages here also show that the short op frame caused no second
  // replay.
  ASSERT_EQ(both.size(), 2u);
  ASSERT_TRUE(rebuildEvent(both[1].data(), both[1].size(), e));
  EXPECT_STREQ(e.key, "B");

  // An event with an empty payload travels as its bare header.
  auto bare = makeEvent(4, 320, "A");
  // Without its payload the frame is 84 bytes instead of 340. The peer by key already holds one
  // message, so this one is at index 1.
  bare->payloadLength = 0;
  server.publishEvent(*bare);
  const auto more = byKey.waitMessages(2);
  ASSERT_EQ(more.size(), 2u);
  EXPECT_EQ(more[1].size(), 84u);
}

TEST_F(StreamChannelTest, ContractTablesGoOutInBulkFrames) {
  WebSocketStreamServer server(kToken);
  ASSERT_GT(server.start(testBasePort()), 0);
  RawWsPeer peer;
  ASSERT_TRUE(peer.open(server.port(), "/stream", {{"Authorization", std::string("Bearer ") + kToken}}));
  const StreamOpFrame op = makeOpFrame(kStreamOpSubscribe, kSubContracts, "");
  peer.send(std::string(reinterpret_cast<const char*>(&op), sizeof op));
  // The peer gets no acknowledgement for its op frame; the server's count is the only sign that
  // the subscription is in place before the table is published.
  ASSERT_TRUE(waitUntil([&] { return server.subscriptionCount() == 1; }));
  std::vector<unsigned char> table(3000 * 728, 7);
  // 3000 records are split into chunks of at most 1440: 1440 + 1440 + 120. A full chunk carries
  // 1440 * 728 = 1,048,320 bytes of records, just under 1 MiB.
  server.publishContractTable(1, "ACC-1", table.data(), 3000);
  // An empty table still sends one frame, the bare header of 76 bytes, marked both first and last.
  // A receiver can thus tell a table that became empty from one that was not sent.
  server.publishContractTable(1, "ACC-1", nullptr, 0);
  const auto frames = peer.waitMessages(4);
  ASSERT_EQ(frames.size(), 4u);
  const int counts[] = {1440, 1440, 120, 0};
  // Pairs of first and last flag, one per expected frame: the three chunks of the full table, then
  // the single frame of the empty one.
  const int flags[][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    BulkFrameView v;
    ASSERT_TRUE(readBulkFrame(frames[i].data(), frames[i].size(), v)) << i;
    EXPECT_EQ(v.recordCount, counts[i]) << i;
    EXPECT_EQ(v.header.firstChunk, flags[i][0]) << i;
    EXPECT_EQ(v.header.lastChunk, flags[i][1]) << i;
  }
  EXPECT_EQ(frames[3].size(), 76u);
}

TEST_F(StreamChannelTest, ResubscribesAfterReconnectionAndCallsTheReconnectHandler) {
  const int base = testBasePort();
  auto server = std::make_unique<WebSocketStreamServer>(kToken);
  const int port = server->start(base);
  ASSERT_GT(port, 0);
  WebSocketStreamTransport t;
  std::atomic<int> reconnects{0};
  t.setReconnectHandler([&] { ++reconnects; });
  t.subscribe(kSubOrders, "A");
  t.subscribe(kSubStrategies, "");
  connect(t, *server, 2);
  EXPECT_EQ(reconnects.load(), 0);
  t.unsubscribeAll(kSubStrategies);

  server.reset();
  // The client must notice the loss before the new server starts; otherwise the later wait for
  // isConnected() could be met by the old connection.
  ASSERT_TRUE(waitUntil([&] { return !t.isConnected(); }));
  t.subscribe(kSubTrades, "A");  // while disconnected: sent on the next open
  server = std::make_unique<WebSocketStreamServer>(kToken);
  // The client keeps retrying the port it was given, so the new server has to get exactly that
  // one; another port from start() would leave the client without a server.
  ASSERT_EQ(server->start(port), port);
  ASSERT_TRUE(waitUntil([&] { return t.isConnected() && server->subscriptionCount() >= 2; }));
  // The first connection does not count as a reconnection, which is why the counter was still 0
  // above and is 1 here.
  EXPECT_EQ(reconnects.load(), 1);
  EXPECT_EQ(server->subscriptionCount(), 2u);  // orders/A and trades/A; nothing for strategies
  server->publishEvent(*makeEvent(3, 0, "A"));
  server->publishEvent(*makeEvent(4, 400, "A"));
  // Published last as a marker: if the 4/400 event had been delivered, it would take index 1 ahead
  // of this order event.
  server->publishEvent(*makeEvent(2, 0, "A"));
  ASSERT_TRUE(waitUntil([&] { return recorder.count() >= 2; }));
  const auto seen = recorder.snapshot();
  EXPECT_EQ(seen[0].type, 3);
  EXPECT_EQ(seen[1].type, 2);
}

// The server answers no op frame: a request whose answer comes as events waits until the server has
// applied the subscriptions asked for before it, connected at the time or only later.
TEST_F(StreamChannelTest, RunsAFunctionOnceTheServerHasAppliedTheSubscriptionsBeforeIt) {
  WebSocketStreamServer server(kToken);
  ASSERT_GT(server.start(testBasePort()), 0);
  struct Waiter {
    std::atomic<bool> ran{false};
    std::atomic<std::size_t> opsSeen{0};
  };
  // Publishes the answer at once, as a back end that answers before the client hears of it.
  const auto answerOnce = [&](Waiter& w, const char* key) {
    return [&w, &server, key] {
      // The count is taken before publishing, so it shows what the server had applied at the
      // moment the function ran.
      w.opsSeen = server.subscriptionCount();
      server.publishEvent(*makeEvent(2, 0, key));
      w.ran = true;
    };
  };
  WebSocketStreamTransport connected;
  connect(connected, server, 0);
  Waiter first;
  connected.subscribe(kSubOrders, "A");
  afterStreamSubscriptionsApplied(&connected, answerOnce(first, "A"));
  ASSERT_TRUE(waitUntil([&] { return first.ran.load(); }));
  // Exactly one op frame, the subscribe to orders/A, was applied when the function ran. The event
  // it published at once therefore found its subscriber, which the next wait confirms.
  EXPECT_EQ(first.opsSeen.load(), 1u);
  ASSERT_TRUE(waitUntil([&] { return recorder.count() == 1; }));

  WebSocketStreamTransport later;
  later.subscribe(kSubOrders, "B");
  Waiter second;
  afterStreamSubscriptionsApplied(&later, answerOnce(second, "B"));
  EXPECT_FALSE(second.ran.load()) << "no server has applied anything yet";
  // The first transport has already brought the server's count to 1, so this call really waits
  // only for the connection. The wait for second.ran covers the op frame itself.
  connect(later, server, 1);
  ASSERT_TRUE(waitUntil([&] { return second.ran.load(); }));
  // One op frame from each transport. Both deliver into the same recorder, but the first is
  // subscribed to key "A" only, so the "B" event adds one record and not two.
  EXPECT_EQ(second.opsSeen.load(), 2u);
  ASSERT_TRUE(waitUntil([&] { return recorder.count() == 2; }));
  EXPECT_EQ(recorder.snapshot()[1].key, "B");
}

TEST_F(StreamChannelTest, AStalledReaderLosesTicksAndIsClosed) {
  // Starts from the fixture's timings to keep the short housekeeping tick, and is set before the
  // server is made. The cap of 64 KiB holds about 162 ticks of 84 + 320 bytes.
  TransportTimings t = transportTimings();
  t.streamQueueCapBytes = 64 * 1024;
  t.streamOverCapCloseMs = 200;
  setTransportTimings(t);
  WebSocketStreamServer server(kToken);
  ASSERT_GT(server.start(testBasePort()), 0);
  StalledReader stalled;
  ASSERT_TRUE(stalled.open(server.port(), "/stream", kToken));
  const StreamOpFrame op = makeOpFrame(kStreamOpSubscribe, kSubTicks, "");
  ASSERT_TRUE(stalled.sendFrame(std::string(reinterpret_cast<const char*>(&op), sizeof op)));
  ASSERT_TRUE(waitUntil([&] { return server.subscriptionCount() == 1; }));
  auto tick = makeEvent(1, 0, "0|rb2410");
  // Ticks first fill the socket buffers, then the server's queue up to the cap; later ones are
  // dropped, and after 200 ms over the cap the connection is closed. The time limit ends the loop
  // if that close does not come.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (server.stalledClosed() == 0 && std::chrono::steady_clock::now() < deadline) server.publishEvent(*tick);
  EXPECT_GT(server.droppedEvents(), 0u);
  EXPECT_EQ(server.stalledClosed(), 1u);
  EXPECT_TRUE(stalled.closedByServer(5000));
  EXPECT_TRUE(waitUntil([&] { return server.connectionCount() == 0; }));
}

// A peer that connects and drops at once keeps the server's accepting busy; stopping the server then
// must not race its own accept (it once crashed here).
TEST_F(StreamChannelTest, StopsCleanlyWhilePeersConnectAndDrop) {
  const int base = testBasePort();
  // The race depends on timing, so one round proves little. There is nothing to check after the
  // loop: getting through all rounds without a crash or a hang is the result.
  for (int round = 0; round < 400; ++round) {
    WebSocketStreamServer server(kToken);
    const int port = server.start(base);
    ASSERT_GT(port, 0);
    // Locals are destroyed in reverse order, so the peer ends first and the server stops right
    // behind its last connections. Two connects beforehand make sure that accepting was under way.
    DroppingPeer peer(port);
    ASSERT_TRUE(waitUntil([&] { return peer.connects() >= 2; }));
  }
}

TEST_F(StreamChannelTest, RefusesClientsWithoutTheToken) {
  WebSocketStreamServer server(kToken);
  ASSERT_GT(server.start(testBasePort()), 0);
  RawWsPeer none, browser;
  EXPECT_FALSE(none.open(server.port(), "/stream", {}));
  // The token is right here; the Origin header alone, which browsers send, causes the refusal.
  EXPECT_FALSE(browser.open(server.port(), "/stream",
                            {{"Authorization", std::string("Bearer ") + kToken}, {"Origin", "https://x.example"}}));
  EXPECT_EQ(server.refusedHandshakes(), 2u);
  EXPECT_EQ(server.connectionCount(), 0u);
}

}  // namespace

#include "backend/tick_stream_hand_off.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

QKTick tickOf(const char* code, int32_t volume) {
  QKTick t{};
  std::snprintf(t.instrumentId, sizeof t.instrumentId, "%s", code);
  t.volume = volume;
  t.lastPrice = 3000.0 + volume;
  return t;
}

// What the stream thread sent, per kind and contract, in order; the sender can be held shut.
struct Receiver {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = true;
  std::map<std::string, std::vector<int32_t>> volumes;  // "<kind>|<code>"
  std::vector<std::string> torn;

  void send(int kind, const QKTick& t) {
    std::unique_lock<std::mutex> lk(mutex);
    changed.wait(lk, [&] { return open; });
    if (t.lastPrice != 3000.0 + t.volume) torn.push_back(t.instrumentId);
    volumes[std::to_string(kind) + "|" + t.instrumentId].push_back(t.volume);
    changed.notify_all();
  }
  void setOpen(bool o) {
    std::lock_guard<std::mutex> lk(mutex);
    open = o;
    changed.notify_all();
  }
  bool waitFor(const std::map<std::string, int32_t>& last) {
    std::unique_lock<std::mutex> lk(mutex);
    return changed.wait_for(lk, std::chrono::seconds(20), [&] {
      for (const auto& [key, v] : last) {
        auto it = volumes.find(key);
        if (it == volumes.end() || it->second.empty() || it->second.back() != v) return false;
      }
      return true;
    });
  }
};

// Two producers (one per kind) tick 64 contracts each while the stream side is held shut, so none of
// them can wait on it; once it opens, every contract's ticks arrive whole, in order, ending with its
// last tick.
TEST(TickStreamHandOff, ProducersNeverWaitAndTheLatestTickOfEveryContractArrivesInOrder) {
  Receiver rx;
  TickStreamHandOff handOff([&](int kind, const QKTick& t) { rx.send(kind, t); });
  handOff.start();
  rx.setOpen(false);
  constexpr int kContracts = 64, kRounds = 2000;
  auto produce = [&](int kind) {
    char code[16];
    for (int r = 1; r <= kRounds; ++r)
      for (int c = 0; c < kContracts; ++c) {
        std::snprintf(code, sizeof code, "c%d", c);
        ASSERT_TRUE(handOff.offer(kind, tickOf(code, r)));
      }
  };
  std::thread a(produce, 0), b(produce, 7);
  a.join();
  b.join();
  EXPECT_EQ(handOff.ticksOffered(), 2u * kContracts * kRounds);
  rx.setOpen(true);
  std::map<std::string, int32_t> last;
  for (int kind : {0, 7})
    for (int c = 0; c < kContracts; ++c) last[std::to_string(kind) + "|c" + std::to_string(c)] = kRounds;
  ASSERT_TRUE(rx.waitFor(last));
  std::lock_guard<std::mutex> lk(rx.mutex);
  EXPECT_TRUE(rx.torn.empty());
  EXPECT_EQ(rx.volumes.size(), last.size());
  for (const auto& [key, v] : rx.volumes)
    for (std::size_t i = 1; i < v.size(); ++i) ASSERT_LT(v[i - 1], v[i]) << key;
}

// With the stream side open while ticks flow, the reader meets writes under way and still sends only
// whole ticks, and the last tick of the contract is never lost.
TEST(TickStreamHandOff, AReaderRacingTheProducerSendsWholeTicksAndTheLastOne) {
  Receiver rx;
  TickStreamHandOff handOff([&](int kind, const QKTick& t) { rx.send(kind, t); });
  handOff.start();
  constexpr int kTicks = 200000;
  for (int v = 1; v <= kTicks; ++v) ASSERT_TRUE(handOff.offer(3, tickOf("rb2410", v)));
  ASSERT_TRUE(rx.waitFor({{"3|rb2410", kTicks}}));
  std::lock_guard<std::mutex> lk(rx.mutex);
  EXPECT_TRUE(rx.torn.empty());
  const auto& v = rx.volumes["3|rb2410"];
  for (std::size_t i = 1; i < v.size(); ++i) ASSERT_LT(v[i - 1], v[i]);
}

TEST(TickStreamHandOff, RefusesWhatItCannotHoldAndSendsWhatItHeldOnStop) {
  Receiver rx;
  TickStreamHandOff handOff([&](int kind, const QKTick& t) { rx.send(kind, t); });
  EXPECT_FALSE(handOff.offer(0, tickOf("a", 1)));  // not started
  handOff.start();
  EXPECT_FALSE(handOff.offer(0, tickOf("", 1)));
  EXPECT_FALSE(handOff.offer(-1, tickOf("a", 1)));
  EXPECT_FALSE(handOff.offer(kTickHandOffKinds, tickOf("a", 1)));
  rx.setOpen(false);
  char code[16];
  for (std::size_t c = 0; c < kTickHandOffContracts; ++c) {
    std::snprintf(code, sizeof code, "k%zu", c);
    ASSERT_TRUE(handOff.offer(1, tickOf(code, 5)));
  }
  EXPECT_FALSE(handOff.offer(1, tickOf("one-too-many", 5)));
  EXPECT_TRUE(handOff.offer(1, tickOf("k0", 6)));   // a known contract still goes through
  EXPECT_TRUE(handOff.offer(2, tickOf("other", 1)));  // and so does another kind
  rx.setOpen(true);
  handOff.stop();
  EXPECT_FALSE(handOff.offer(1, tickOf("k0", 7)));
  std::lock_guard<std::mutex> lk(rx.mutex);
  EXPECT_EQ(rx.volumes.size(), kTickHandOffContracts + 1);
  EXPECT_EQ(rx.volumes["1|k0"].back(), 6);
  EXPECT_EQ(rx.volumes["2|other"].back(), 1);
  EXPECT_EQ(rx.volumes.count("1|one-too-many"), 0u);
}

}  // namespace

/*
 * Checks a map that holds the latest tick of each registered contract. Registration claims a slot,
 * found by hashing the code and probing onwards; publishing replaces the stored tick and works out
 * its deltas; the read functions copy the tick or its prices out. A sequence counter in each entry
 * lets readers notice a write under way and read again. The first tests pin these rules on one
 * thread, the later ones run registrations, readers and writers side by side.
 */
#include "broker/tick_map.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Bid and ask lie one below and one above the last price, so a tick made here has ordinary quotes
// on both sides unless a test overwrites one.
QKTick makeTick(const char* code, double last, int volume, int oi) {
  QKTick t{};
  std::snprintf(t.instrumentId, sizeof t.instrumentId, "%s", code);
  t.lastPrice = last;
  t.bidPrice1 = last - 1;
  t.askPrice1 = last + 1;
  t.volume = volume;
  t.openInterest = oi;
  return t;
}

struct TickMapTest : ::testing::Test {
  std::unique_ptr<TickMap> map = std::make_unique<TickMap>();
  // The flag lives outside the map; left at 1, it would keep publishes in later tests from storing
  // anything.
  void TearDown() override { tickPublishStopped.store(0); }
};

TEST_F(TickMapTest, FirstPublishHasZeroDeltasAndSecondCarriesDifferences) {
  const TickMapEntry* entry = register_contract(*map, "rb2410");
  ASSERT_NE(entry, nullptr);
  QKTick out{};
  EXPECT_FALSE(map->read("rb2410", out)) << "registered but never published";
  TickPrices prices;
  EXPECT_FALSE(TickMap::readPrices(*entry, prices));

  QKTick a = makeTick("rb2410", 3500, 100, 2000);
  map->publish(a);
  // Starts as the opposite of what is expected, so the false must have been written by the read.
  bool valid = true;
  ASSERT_TRUE(map->readWithValidity("rb2410", out, valid));
  EXPECT_EQ(out.volumeDelta, 0);
  EXPECT_EQ(out.openInterestDelta, 0);
  EXPECT_FALSE(valid) << "the first tick of a contract replaces nothing";

  QKTick b = makeTick("rb2410", 3501, 130, 1990);
  // Deltas are new minus stored: 130 - 100 gives 30 for volume and 1990 - 2000 gives -10 for open
  // interest.
  map->publish(b);
  EXPECT_EQ(b.volumeDelta, 30) << "the caller's tick is updated in place";
  ASSERT_TRUE(map->readWithValidity("rb2410", out, valid));
  EXPECT_EQ(out.volumeDelta, 30);
  EXPECT_EQ(out.openInterestDelta, -10);
  EXPECT_EQ(out.lastPrice, 3501);
  EXPECT_TRUE(valid);
  // The prices read in place are those of the whole tick.
  ASSERT_TRUE(TickMap::readPrices(*entry, prices));
  EXPECT_EQ(prices.last, out.lastPrice);
  EXPECT_EQ(prices.bid1, out.bidPrice1);
  EXPECT_EQ(prices.ask1, out.askPrice1);
}

TEST_F(TickMapTest, ValidityDescribesTheReplacedTick) {
  register_contract(*map, "IF2409");
  QKTick a = makeTick("IF2409", 4000, 1, 1);
  a.askPrice1 = 1.7976931348623157e308;  // empty ask side (limit up)
  map->publish(a);
  // This tick has normal quotes, so the invalid result can stem only from the one it replaces.
  QKTick b = makeTick("IF2409", 4001, 2, 1);
  map->publish(b);
  QKTick out{};
  bool valid = true;
  ASSERT_TRUE(map->readWithValidity("IF2409", out, valid));
  EXPECT_FALSE(valid) << "previous ask was DBL_MAX";
}

TEST_F(TickMapTest, UnregisteredAndStoppedPublishesWriteNothing) {
  QKTick a = makeTick("ag2412", 7000, 5, 5);
  map->publish(a);
  QKTick out{};
  EXPECT_FALSE(map->read("ag2412", out));
  EXPECT_EQ(map->find("ag2412"), nullptr) << "publish never inserts";

  register_contract(*map, "ag2412");
  map->publish(a);
  tickPublishStopped.store(1);
  QKTick b = makeTick("ag2412", 7100, 9, 5);
  map->publish(b);
  ASSERT_TRUE(map->read("ag2412", out));
  EXPECT_EQ(out.lastPrice, 7000) << "readers keep the last stored tick";
}

TEST_F(TickMapTest, NullEmptyAndTooLongCodesAreRefusedOnce) {
  EXPECT_EQ(register_contract(*map, nullptr), nullptr);
  EXPECT_EQ(register_contract(*map, ""), nullptr);
  EXPECT_EQ(map->indexOf(""), -1);
  std::string longCode(40, 'x');
  EXPECT_EQ(register_contract(*map, longCode.c_str()), nullptr);
  EXPECT_EQ(register_contract(*map, longCode.c_str()), nullptr);
  // Four registrations have failed so far, but the counter covers just the two long codes; null
  // and empty are refused without being counted.
  EXPECT_EQ(map->refusedLongCodes(), 2u);
  EXPECT_EQ(map->indexOf(longCode.c_str()), -1);
  std::string exact(31, 'y');
  TickMapEntry* e = register_contract(*map, exact.c_str());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(register_contract(*map, exact.c_str()), e) << "a 31-byte code finds its own entry";
}

TEST_F(TickMapTest, CollidingCodesOccupyConsecutiveSlotsAndAreAllFound) {
  // Find codes whose hashes share the low 16 bits.
  std::vector<std::string> same;
  // The low 16 bits of the hash are the home slot, one of 65536.
  uint64_t want = tickMapHash("c0") & 0xffff;
  same.push_back("c0");
  // About one code in 65536 matches, so two more take roughly 131000 tries on average; the upper
  // bound keeps the search finite.
  for (int i = 1; same.size() < 3 && i < 5000000; ++i) {
    std::string c = "c" + std::to_string(i);
    if ((tickMapHash(c.c_str()) & 0xffff) == want) same.push_back(c);
  }
  ASSERT_EQ(same.size(), 3u);
  for (auto& c : same) ASSERT_NE(register_contract(*map, c.c_str()), nullptr);
  int base = map->indexOf(same[0].c_str());
  EXPECT_EQ(base, static_cast<int>(want));
  // The map is otherwise empty, so each later code takes the next slot. The mask wraps from 65535
  // back to 0.
  EXPECT_EQ(map->indexOf(same[1].c_str()), (base + 1) & 0xffff);
  EXPECT_EQ(map->indexOf(same[2].c_str()), (base + 2) & 0xffff);
  QKTick t = makeTick(same[2].c_str(), 10, 1, 1);
  map->publish(t);
  QKTick out{};
  ASSERT_TRUE(map->readByIndex(map->indexOf(same[2].c_str()), out));
  EXPECT_STREQ(out.instrumentId, same[2].c_str());
  EXPECT_FALSE(map->readByIndex(65536, out));
  // indexOf answers -1 for an unknown code, and such a result may be passed straight on.
  EXPECT_FALSE(map->readByIndex(-1, out));
}

TEST_F(TickMapTest, ConcurrentRegistrationOfOneCodeYieldsOneEntry) {
  constexpr int kThreads = 8;
  std::vector<TickMapEntry*> got(kThreads);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      ready.fetch_add(1);
      // Holds each thread until all eight are running, so that the registrations really overlap.
      while (ready.load() < kThreads) {
      }
      got[i] = register_contract(*map, "m2501");
    });
  for (auto& t : threads) t.join();
  ASSERT_NE(got[0], nullptr);
  for (auto* e : got) EXPECT_EQ(e, got[0]);
  EXPECT_EQ(map->find("m2501"), got[0]);
}

TEST_F(TickMapTest, ReadersNeverSeeATornTick) {
  const TickMapEntry* entry = register_contract(*map, "cu2410");
  std::atomic<bool> stop{false};
  std::atomic<long> torn{0}, reads{0}, priceReads{0};
  auto reader = [&] {
    QKTick out{};
    while (!stop.load(std::memory_order_relaxed)) {
      if (map->read("cu2410", out)) {
        // Every field of a published tick is derived from one counter.
        if (out.bidPrice1 != out.lastPrice || out.askPrice1 != out.lastPrice || out.volume != out.openInterest ||
            out.turnover != out.lastPrice * 2)
          torn.fetch_add(1);
        reads.fetch_add(1, std::memory_order_relaxed);
      }
    }
  };
  // The same for the three prices read in place (at least once: a tick is there once the writer is done).
  auto priceReader = [&] {
    TickPrices out;
    // Runs on after stop until one read has succeeded. That ends, since stop is set after the last
    // publish.
    while (!stop.load(std::memory_order_acquire) || priceReads.load(std::memory_order_relaxed) == 0) {
      if (TickMap::readPrices(*entry, out)) {
        if (out.bid1 != out.last || out.ask1 != out.last) torn.fetch_add(1);
        priceReads.fetch_add(1, std::memory_order_relaxed);
      }
    }
  };
  std::vector<std::thread> readers;
  for (int i = 0; i < 2; ++i) readers.emplace_back(reader);
  readers.emplace_back(priceReader);
  std::thread writer([&] {
    for (int i = 1; i <= 200000; ++i) {
      QKTick t{};
      std::snprintf(t.instrumentId, sizeof t.instrumentId, "cu2410");
      // For i = 7 the prices, volume and open interest are 7 and the turnover is 14. A mix of
      // ticks 7 and 8 breaks one of these equalities, and the values are small enough for a double
      // to hold exactly.
      t.lastPrice = t.bidPrice1 = t.askPrice1 = i;
      t.turnover = 2.0 * i;
      t.volume = t.openInterest = i;
      map->publish(t);
    }
    stop.store(true);
  });
  writer.join();
  for (auto& r : readers) r.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_GT(reads.load(), 0);
  EXPECT_GT(priceReads.load(), 0);
}

// A reader that meets a write under way reads again: once a contract has a tick, no read of it fails,
// however busy its writer.
TEST_F(TickMapTest, AReaderNeverGivesUpOnABusyContract) {
  register_contract(*map, "ag2412");
  QKTick first{};
  std::snprintf(first.instrumentId, sizeof first.instrumentId, "ag2412");
  // Published before the readers start, so a failed read cannot be excused by a missing tick.
  map->publish(first);
  std::atomic<bool> stop{false};
  std::atomic<long> failed{0}, reads{0};
  auto reader = [&] {
    QKTick out{};
    bool valid = false;
    while (!stop.load(std::memory_order_relaxed)) {
      // Alternates between the two read functions, as both must keep retrying.
      const bool ok = reads.load(std::memory_order_relaxed) % 2 == 0 ? map->read("ag2412", out)
                                                                      : map->readWithValidity("ag2412", out, valid);
      if (!ok) failed.fetch_add(1);
      reads.fetch_add(1, std::memory_order_relaxed);
    }
  };
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) readers.emplace_back(reader);
  std::thread writer([&] {
    QKTick t{};
    std::snprintf(t.instrumentId, sizeof t.instrumentId, "ag2412");
    for (int i = 1; i <= 300000; ++i) {
      t.lastPrice = i;
      map->publish(t);
    }
    stop.store(true);
  });
  writer.join();
  for (auto& r : readers) r.join();
  EXPECT_EQ(failed.load(), 0) << "of " << reads.load() << " reads";
}

TEST_F(TickMapTest, TwoWritersOfOneContractAreSerialised) {
  register_contract(*map, "au2412");
  auto writer = [&](int base) {
    for (int i = 0; i < 50000; ++i) {
      QKTick t{};
      std::snprintf(t.instrumentId, sizeof t.instrumentId, "au2412");
      t.lastPrice = t.bidPrice1 = t.askPrice1 = base + i;
      t.volume = t.openInterest = base + i;
      map->publish(t);
    }
  };
  // The value ranges, 0 to 49999 and 1000000 to 1049999, do not meet, so a tick mixed from both
  // writers would show in the final comparisons.
  std::thread a(writer, 0), b(writer, 1000000);
  a.join();
  b.join();
  const TickMapEntry* e = map->find("au2412");
  ASSERT_NE(e, nullptr);
  // The counter is odd during a write and even at rest. Two writers with 50000 publishes each, at
  // two steps per publish, make 200000; overlapping writes would lose steps.
  EXPECT_EQ(e->sequence.load() % 2, 0u);
  EXPECT_EQ(e->sequence.load(), 2u * 100000u) << "every publish took the entry once";
  QKTick out{};
  ASSERT_TRUE(map->read("au2412", out));
  EXPECT_EQ(out.bidPrice1, out.lastPrice);
  EXPECT_EQ(out.volume, out.openInterest);
}

}  // namespace

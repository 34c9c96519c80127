/*
 * These tests pin down a fixed-length string key, a map that guards its entries with a read-write
 * lock, and the lock itself. The single-threaded tests cover hashing, lookup, insertion and the
 * deletion of values by clear(). The lock tests run real threads and order them through the lock's
 * own counters, so a step starts only once another thread is known to be queued. The last test
 * lets writers and readers work on one map at the same time and then checks its full content.
 */
#include "core/universal_map.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/thread.h"

namespace {

using Map = zr_universal_map_fixed_readwrite_lock<int*, 33>;

// Waits (without a time limit; each wait is for a step another test thread is sure to reach)
// until the lock shows the expected counters.
void waitFor(const ReadWriteLock& lock, int readers, int waitingWriters, bool writerActive) {
    // One snapshot is compared as a whole, so the three values belong to the same moment. Yielding
    // between tries lets the awaited thread run.
    for (;;) {
        const auto s = lock.state();
        if (s.readers == readers && s.waitingWriters == waitingWriters && s.writerActive == writerActive) return;
        platform::os::yieldThread();
    }
}

// Counts destructor runs in a counter shared by the whole program, so a test must reset it before
// relying on its value.
struct Counted {
    static inline int destroyed = 0;
    ~Counted() { ++destroyed; }
};

}  // namespace

TEST(FixedString, KeepsAtMost32CharactersWithTheirDjb2Hash) {
    const zr_fixed_string<33> key("A1");
    EXPECT_STREQ(key.c_str(), "A1");
    // Worked through: 5381 * 33 + 65 = 177638, then 177638 * 33 + 49 = 5862103.
    EXPECT_EQ(key.hash, (5381ull * 33 + 'A') * 33 + '1');
    const std::string longText(40, 'x');
    const zr_fixed_string<33> cut(longText);
    EXPECT_EQ(cut.view(), std::string(32, 'x'));
    EXPECT_EQ(cut, zr_fixed_string<33>(std::string(32, 'x')));
    // Characters are taken as signed bytes, as the stored keys of other parts expect.
    const zr_fixed_string<33> high("\xD6");
    // The byte 0xD6 is 214 unsigned but -42 signed. The double cast widens the sign to 64 bits, so
    // the unsigned addition wraps round to 177573 - 42 = 177531.
    EXPECT_EQ(high.hash, 5381ull * 33 + static_cast<std::uint64_t>(static_cast<std::int64_t>(-42)));
    EXPECT_EQ(zr_fixed_string<33>(nullptr).view(), "");
}

TEST(UniversalMap, FindInsertForEachAndClear) {
    // The map receives addresses of local variables, so clear() must not be called here: it
    // deletes the values.
    Map map;
    int a = 1, b = 2;
    EXPECT_EQ(map.find("missing"), nullptr);
    EXPECT_TRUE(map.insert("A1", &a));
    EXPECT_FALSE(map.insert("A1", &b));  // an existing entry keeps its value
    EXPECT_TRUE(map.insert("B2", &b));
    EXPECT_TRUE(map.insert("N0", nullptr));
    EXPECT_EQ(map.find("A1"), &a);
    EXPECT_EQ(map.find("B2"), &b);
    std::map<std::string, int> seen;
    // The lambda dereferences value unchecked, so forEach has to pass over N0, whose value is
    // null. The entry still exists and is part of the 3 counted under the lock below.
    map.forEach([&](const char* key, int* value) { seen[key] = *value; });
    EXPECT_EQ(seen, (std::map<std::string, int>{{"A1", 1}, {"B2", 2}}));
    EXPECT_EQ(map.apply([](Map::Map& raw) { return raw.size(); }), 3u);
}

TEST(UniversalMap, ClearDeletesValuesIncludingNestedMaps) {
    Counted::destroyed = 0;
    zr_universal_map_fixed_readwrite_lock<Counted*> flat;
    flat.insert("x", new Counted);
    flat.insert("y", new Counted);
    flat.insert("z", nullptr);
    flat.clear();
    // Three entries but two objects: the null value has nothing to destroy.
    EXPECT_EQ(Counted::destroyed, 2);
    EXPECT_EQ(flat.size(), 0u);
    EXPECT_EQ(flat.find("x"), nullptr);

    using Inner = zr_universal_map_fixed_readwrite_lock<int*>;
    zr_universal_map_fixed_readwrite_lock<Inner*> outer;
    auto* inner = new Inner;
    // The inner map is destroyed by outer.clear(), but this int did not come from new, so
    // destroying a map must leave its values alone. Only an explicit clear() deletes them.
    static int value = 7;
    inner->insert("acct", &value);
    outer.insert("rb2405", inner);
    EXPECT_EQ(outer.find("rb2405")->find("acct"), &value);
    outer.clear();
    EXPECT_EQ(outer.find("rb2405"), nullptr);
}

TEST(ReadWriteLock, ReaderWaitsForAWriterInsideAndEntersAfterIt) {
    ReadWriteLock lock;
    lock.lockWrite();
    std::atomic<bool> readerIn{false};
    std::thread reader([&] {
        lock.lockRead();
        readerIn = true;
        lock.unlockRead();
    });
    // The reader cannot enter while the writer is inside, even with no writer waiting.
    for (int i = 0; i < 1000; ++i) platform::os::yieldThread();
    EXPECT_FALSE(readerIn.load());
    lock.unlockWrite();
    reader.join();
    EXPECT_TRUE(readerIn.load());
}

TEST(ReadWriteLock, ReadersInsideLetFurtherReadersInWhileAWriterWaits) {
    ReadWriteLock lock;
    lock.lockRead();
    std::atomic<bool> writerIn{false};
    std::thread writer([&] {
        lock.lockWrite();
        writerIn = true;
        lock.unlockWrite();
    });
    // Without this wait the second lockRead() could run before the writer has queued, and the test
    // would prove nothing about a waiting writer.
    waitFor(lock, 1, 1, false);
    lock.lockRead();  // joins the reading phase although a writer waits
    EXPECT_EQ(lock.state().readers, 2);
    lock.unlockRead();
    EXPECT_FALSE(writerIn.load());
    lock.unlockRead();  // the last reader lets the writer in
    writer.join();
    EXPECT_TRUE(writerIn.load());
}

TEST(ReadWriteLock, ReleasingWriterHandsOverToTheNextWriterBeforeReaders) {
    ReadWriteLock lock;
    lock.lockWrite();
    std::vector<char> order;
    std::mutex orderMutex;
    auto note = [&](char c) {
        std::lock_guard g(orderMutex);
        order.push_back(c);
    };
    std::thread secondWriter([&] {
        lock.lockWrite();
        note('W');
        lock.unlockWrite();
    });
    // The second writer must be registered as waiting before the reader starts, or the order of
    // the two would be left to chance.
    waitFor(lock, 0, 1, true);
    std::thread reader([&] {
        lock.lockRead();
        note('R');
        lock.unlockRead();
    });
    // Give the reader time to reach its wait; whether or not it has, it must come after the writer.
    for (int i = 0; i < 1000; ++i) platform::os::yieldThread();
    lock.unlockWrite();
    secondWriter.join();
    reader.join();
    EXPECT_EQ(order, (std::vector<char>{'W', 'R'}));
}

TEST(UniversalMap, ManyReadersAndWritersKeepEveryEntry) {
    Map map;
    static int values[400];
    std::vector<std::thread> threads;
    std::atomic<int> misses{0};
    for (int w = 0; w < 4; ++w) {
        // w is captured by value because the loop goes on changing it. The writers' ranges do not
        // overlap: w = 2 inserts the keys 200 to 299.
        threads.emplace_back([&, w] {
            for (int i = 0; i < 100; ++i) map.insert(std::to_string(w * 100 + i), &values[w * 100 + i]);
        });
    }
    for (int r = 0; r < 4; ++r) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                int* v = map.find(std::to_string(i % 400));
                // Null is allowed, since the key may not be inserted yet. Only a pointer belonging
                // to another key counts as a miss.
                if (v != nullptr && v != &values[i % 400]) ++misses;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(misses.load(), 0);
    EXPECT_EQ(map.size(), 400u);
    for (int i = 0; i < 400; ++i) EXPECT_EQ(map.find(std::to_string(i)), &values[i]);
}

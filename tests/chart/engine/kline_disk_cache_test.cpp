/*
 * Checks a two-level cache of price bars: files under a root folder, with a bounded map in memory
 * above them. Writing picks a file from the contract and the kind of period, replaces it whole and
 * drops the memory entries read from it. Loading answers from memory or reads the file, keeps the
 * complete records, and resamples when the period is coarser than the file's. Several tests write
 * files byte by byte behind the cache's back, so they must clear its memory before the next load.
 * Each test works in its own directory.
 */
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/engine/series/kline_disk_cache.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "contract/zr_contract.h"
#include "os_test_dir.h"
#include "platform/os/debug_output.h"
#include "series_fixture.h"

using namespace tillerbay;
using chart_test::cst;

namespace {

// Mirrors a record on disk. The raw bytes of these structs go straight into the test files, so
// field order and widths must not change.
struct Record {
    std::int32_t time;
    float open, high, low, close;
    std::int32_t volume;
};
// Six fields of 4 bytes without padding; the file sizes and cut lengths in the tests are counted
// from this.
static_assert(sizeof(Record) == 24);

class KlineDiskCacheTest : public ::testing::Test {
protected:
    void SetUp() override { cache.setRoot(dir.str()); }

    // Asking for a path also creates its folder, which is why a test can write the file directly
    // afterwards.
    std::string fileOf(const KlineContractRef& c, int kind) { return cache.klineCachePath(c, kind); }

    // A cache file written byte by byte: `count` is the header's claim, `cut` bytes are dropped at the end.
    void writeRaw(const std::string& path, std::int32_t count, const std::vector<Record>& records, std::size_t cut = 0) {
        // The 8-byte header holds the record count at offset 0 and the last record's time at
        // offset 4. The count is written as given, even when it disagrees with the records.
        std::string bytes(8, '\0');
        const std::int32_t last = records.empty() ? 0 : records.back().time;
        std::memcpy(bytes.data(), &count, 4);
        std::memcpy(bytes.data() + 4, &last, 4);
        bytes.append(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(Record));
        // Cutting 10 bytes from three records leaves 8 + 72 - 10 = 70: the header, two whole
        // records and 14 bytes of the third.
        bytes.resize(bytes.size() - cut);
        // The temporary stream is closed at the end of the statement, so the file is complete when
        // the function returns.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // Minute bars from 09:01 of the fixture day, close 100 + i.
    static std::unique_ptr<ZROHLCDataSerial> minuteBars(int n) {
        auto s = std::make_unique<ZROHLCDataSerial>("RB2405", 6, n);
        // The volume is 1 + i, so sums over resampled bars can be checked by hand.
        for (int i = 0; i < n; ++i) s->setBar(i, cst(9, 1 + i), 100 + i, 101 + i, 99 + i, 100 + i, 1 + i);
        return s;
    }

    // Declared before the cache and so destroyed after it.
    OsTestDir dir;
    KlineDiskCache cache;
    // The second number picks the market folder, 2 being china_future. The third bears on the time
    // zone: the tests get an offset of 28800 seconds with 1 and 0 with 7.
    KlineContractRef future{"RB2405", 2, 1};
};

}  // namespace

// The code is lower-cased in both the folder and the file name, and the kind sets the ending: 1 is
// day, 2 is m1, 3 is s5 and 4 is s1.
TEST_F(KlineDiskCacheTest, PathsFileKindsAndFolders) {
    EXPECT_EQ(fileOf(future, 2), dir.str() + "/data/kline/china_future/rb2405/ds_rb2405_m1.data");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "data/kline/china_future/rb2405"));
    EXPECT_EQ(fileOf({"600000.ss", 0, 0}, 1), dir.str() + "/data/kline/china_stock/600000.ss/ds_600000.ss_day.data");
    EXPECT_EQ(fileOf({"IO2405-C-3600", 3, 0}, 3),
              dir.str() + "/data/kline/china_future_option/io2405-c-3600/ds_io2405-c-3600_s5.data");
    EXPECT_EQ(fileOf({"aapl", 6, 0}, 4), dir.str() + "/data/kline/us_stock/aapl/ds_aapl_s1.data");
    EXPECT_EQ(fileOf({"10004567", 1, 0}, 1), dir.str() + "/data/kline/china_stock_option/10004567/ds_10004567_day.data");
    // Markets 4 and 5 have no folder and give an empty path, which a write later turns into -1.
    EXPECT_EQ(fileOf({"ES", 4, 0}, 1), "");
    EXPECT_EQ(fileOf({"ES", 5, 0}, 1), "");

    // Periods 2 to 5 share the 5-second file, and 6, 7 and 15 the minute file. Period 1 goes to
    // the daily file although 0 has a file of its own, and an unknown period such as 99 ends there
    // too.
    const std::pair<int, int> kinds[] = {{0, 4}, {1, 1}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 2}, {7, 2},
                                         {15, 2}, {16, 1}, {17, 1}, {18, 1}, {19, 1}, {20, 1}, {99, 1}};
    for (const auto& [period, kind] : kinds) EXPECT_EQ(klineFileKindOf(period), kind) << period;
}

TEST_F(KlineDiskCacheTest, PeriodsAreServedFromTheirFilesAsTheyAreOrResampled) {
    ASSERT_EQ(cache.writeSeriesOf(future, 6, *minuteBars(12)), 0);
    auto days = std::make_unique<ZROHLCDataSerial>("RB2405", 16, 3);
    days->setBar(0, cst(0, 0, 0, 6), 1, 2, 1, 2, 5);
    // The 6th and the 8th fall into one week and the 13th into the next. The first week's high is
    // max(2, 6) = 6 and its low min(1, 0.5) = 0.5.
    days->setBar(1, cst(0, 0, 0, 8), 2, 6, 0.5, 3, 5);
    days->setBar(2, cst(0, 0, 0, 13), 3, 4, 3, 4, 5);
    ASSERT_EQ(cache.writeSeriesOf(future, 16, *days), 0);
    auto fives = std::make_unique<ZROHLCDataSerial>("RB2405", 2, 6);
    for (int i = 0; i < 6; ++i) fives->setBar(i, cst(9, 0, 5 * (i + 1)), i, i, i, i, 1);
    ASSERT_EQ(cache.writeSeriesOf(future, 2, *fives), 0);

    auto m1 = cache.loadSeriesOf(future, 6);
    ASSERT_TRUE(m1);
    EXPECT_EQ(m1->count(), 12);
    EXPECT_EQ(m1->closes[11], 111);
    EXPECT_TRUE(m1->derivativeMarket);
    EXPECT_EQ(m1->timeZoneOffset, 28800);
    EXPECT_STREQ(m1->name, "RB2405");

    // Twelve minute bars make four bars of three. A bar carries the time of its last minute, so
    // 09:01 to 09:03 becomes 09:03, with volume 1 + 2 + 3 = 6.
    auto m3 = cache.loadSeriesOf(future, 7);
    ASSERT_TRUE(m3);
    EXPECT_EQ(m3->period, 7);
    ASSERT_EQ(m3->count(), 4);
    EXPECT_EQ(m3->times[0], cst(9, 3));
    EXPECT_EQ(m3->volumes[0], 1 + 2 + 3);

    auto day = cache.loadSeriesOf(future, 16);
    ASSERT_TRUE(day);
    EXPECT_EQ(day->count(), 3);
    auto oneSecond = cache.loadSeriesOf(future, 1);  // also the daily file, as it is
    ASSERT_TRUE(oneSecond);
    EXPECT_EQ(oneSecond->count(), 3);
    auto week = cache.loadSeriesOf(future, 17);
    ASSERT_TRUE(week);
    ASSERT_EQ(week->count(), 2);
    EXPECT_EQ(week->highs[0], 6);
    EXPECT_EQ(week->lows[0], 0.5);

    auto s15 = cache.loadSeriesOf(future, 4);
    ASSERT_TRUE(s15);
    EXPECT_EQ(s15->count(), 2);  // 09:00:05..15 and 09:00:20..30
    EXPECT_EQ(s15->volumes[0], 3);

    EXPECT_FALSE(cache.loadSeriesOf(future, 0));  // no 1-second file
    // Period 9 reads the minute file, and the answer is the time of its last stored record, 09:12,
    // without resampling. A file that does not exist gives 0.
    EXPECT_EQ(cache.readLastRecordTimeOf(future, 9), cst(9, 12));
    EXPECT_EQ(cache.readLastRecordTimeOf(future, 0), 0);

    // The third number is not part of the path, so this contract reads the same file and differs
    // in the time zone it gets.
    auto binance = cache.loadSeriesOf({"RB2405", 2, 7}, 6);
    ASSERT_TRUE(binance);
    EXPECT_EQ(binance->timeZoneOffset, 0);
}

TEST_F(KlineDiskCacheTest, MemoryHitsGiveIndependentCopiesUntilTheFileIsRewritten) {
    ASSERT_EQ(cache.writeSeriesOf(future, 6, *minuteBars(5)), 0);
    // Needed only as a second file whose entry must survive a rewrite of the first; the bars in it
    // do not matter.
    ASSERT_EQ(cache.writeSeriesOf(future, 16, *minuteBars(2)), 0);
    auto first = cache.loadSeriesOf(future, 6);
    ASSERT_TRUE(first);
    const std::uint64_t hits = cache.memory().hits();
    auto second = cache.loadSeriesOf({"rb2405", 2, 1}, 6);  // the key uses the lower-cased code too
    ASSERT_TRUE(second);
    EXPECT_EQ(cache.memory().hits(), hits + 1);
    // Changes the caller's copy. The next load must still give 100, so the memory may not hand out
    // its own object.
    second->setBar(0, 1, 0, 0, 0, -5, 0);
    auto third = cache.loadSeriesOf(future, 6);
    EXPECT_EQ(third->closes[0], 100);

    // Each period has its own entry, even when the file is shared: 6 from above plus 7, 10, 15 and
    // 16 make five.
    for (int p : {7, 10, 15, 16}) ASSERT_TRUE(cache.loadSeriesOf(future, p));
    EXPECT_EQ(cache.memory().size(), 5u);
    // Rewriting the minute file must drop all entries made from it (6, 7, 10 and 15), or resampled
    // periods would go on showing the old bars.
    ASSERT_EQ(cache.writeSeriesOf(future, 6, *minuteBars(6)), 0);
    EXPECT_EQ(cache.memory().size(), 1u);  // only the daily entry is left
    const std::uint64_t misses = cache.memory().misses();
    auto reloaded = cache.loadSeriesOf(future, 6);
    EXPECT_EQ(reloaded->count(), 6);
    cache.loadSeriesOf(future, 10);
    EXPECT_EQ(cache.memory().misses(), misses + 2);
    const std::uint64_t dayHits = cache.memory().hits();
    cache.loadSeriesOf(future, 16);
    EXPECT_EQ(cache.memory().hits(), dayHits + 1);

    // Has to clear the memory as well as the file; an entry left there would still answer the load
    // below.
    cache.removeCacheFileOf(future, 6);
    EXPECT_FALSE(std::filesystem::exists(fileOf(future, 2)));
    EXPECT_FALSE(cache.loadSeriesOf(future, 6));
}

TEST_F(KlineDiskCacheTest, ReusesOfAColdLoadGiveItsBarsFromMemoryFieldForField) {
    // The memory keeps what the cold load read and makes the series from it at the first reuse: the
    // reuses equal the cold load even after the caller changed its copy and the file went away.
    ASSERT_EQ(cache.writeSeriesOf(future, 6, *minuteBars(40)), 0);
    // Period 6 is served as stored and 7 by resampling, so both ways of filling the memory are
    // covered.
    for (int period : {6, 7}) {
        SCOPED_TRACE(period);
        auto cold = cache.loadSeriesOf(future, period);
        ASSERT_TRUE(cold);
        // The reference copy must be taken before the caller's series is changed in the next step.
        const std::unique_ptr<ZROHLCDataSerial> kept(cold->clone());
        cold->setBar(0, 1, 0, 0, 0, -5, 0);
        // Deletes the file without telling the cache, so the loads below can be answered from
        // memory alone.
        std::filesystem::remove(fileOf(future, 2));
        for (int reuse = 0; reuse < 2; ++reuse) {
            auto warm = cache.loadSeriesOf(future, period);
            ASSERT_TRUE(warm);
            ASSERT_EQ(warm->count(), kept->count());
            EXPECT_EQ(warm->period, period);
            EXPECT_EQ(warm->timeZoneOffset, kept->timeZoneOffset);
            for (std::int32_t i = 0; i < kept->count(); ++i) {
                ASSERT_EQ(warm->times[i], kept->times[i]) << i;
                ASSERT_EQ(warm->closes[i], kept->closes[i]) << i;
                ASSERT_EQ(warm->volumes[i], kept->volumes[i]) << i;
            }
        }
        // Puts the file back for the next period; the write also drops the entries of this round.
        ASSERT_EQ(cache.writeSeriesOf(future, 6, *minuteBars(40)), 0);
    }
}

TEST_F(KlineDiskCacheTest, TheLeastRecentlyUsedEntryLeavesAFullMap) {
    std::vector<KlineContractRef> contracts;
    // One contract more than the 32 entries the map holds. The writes come first and do not fill
    // the map, so the order of the loads alone decides what leaves.
    for (int i = 0; i < 33; ++i) {
        contracts.push_back({"c" + std::to_string(i), 2, 1});
        ASSERT_EQ(cache.writeSeriesOf(contracts.back(), 6, *minuteBars(2)), 0);
    }
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(cache.loadSeriesOf(contracts[static_cast<std::size_t>(i)], 6));
    ASSERT_TRUE(cache.loadSeriesOf(contracts[0], 6));  // c0 is now the most recent; c1 the least
    ASSERT_TRUE(cache.loadSeriesOf(contracts[32], 6));
    EXPECT_EQ(cache.memory().size(), 32u);
    EXPECT_EQ(cache.memory().evictions(), 1u);
    const std::uint64_t misses = cache.memory().misses();
    // No new miss shows that c0 is still held; the load of c1 after it must miss once, as c1 was
    // the entry pushed out.
    cache.loadSeriesOf(contracts[0], 6);
    EXPECT_EQ(cache.memory().misses(), misses);
    cache.loadSeriesOf(contracts[1], 6);
    EXPECT_EQ(cache.memory().misses(), misses + 1);
}

TEST_F(KlineDiskCacheTest, UntrustedFilesLoadTheRecordsPresent) {
    const std::vector<Record> records = {{cst(9, 1), 1, 2, 0.5f, 1.5f, 3}, {cst(9, 2), 2, 3, 1, 2.5f, 4},
                                         {cst(9, 3), 3, 4, 2, 3.5f, 5}};
    struct Case {
        const char* what;
        std::int32_t count;
        std::size_t cut;
        std::int32_t expected;
    };
    // The smaller of the claimed count and the whole records present wins: a claim of 1000000
    // gives 3, a claim of 2 gives 2, and a negative one counts as 0. Cutting 72 bytes removes all
    // three records and leaves the bare header.
    const Case cases[] = {
        {"honest", 3, 0, 3},          {"lying header", 1000000, 0, 3}, {"negative count", -7, 0, 0},
        {"cut record", 3, 10, 2},     {"fewer claimed", 2, 0, 2},      {"header only", 0, 72, 0},
    };
    const std::string path = fileOf(future, 2);
    for (const Case& c : cases) {
        // The raw write goes past the cache, so without this the previous case's entry would
        // answer the load.
        cache.removeCacheFileOf(future, 6);
        writeRaw(path, c.count, records, c.cut);
        auto s = cache.loadSeriesOf(future, 6);
        // A file with a whole header gives a series even when it has no bars; null is kept for a
        // file that cannot be read as one.
        ASSERT_TRUE(s) << c.what;
        EXPECT_EQ(s->count(), c.expected) << c.what;
        if (c.expected > 0) {
            EXPECT_EQ(s->closes[c.expected - 1], records[static_cast<std::size_t>(c.expected - 1)].close) << c.what;
        }
    }
    cache.removeCacheFileOf(future, 6);
    writeRaw(path, 0, {}, 4);  // shorter than its header
    EXPECT_FALSE(cache.loadSeriesOf(future, 6));

    // Leading bars without a close are dropped.
    cache.removeCacheFileOf(future, 6);
    std::vector<Record> gaps = records;
    // The bar at 09:01 loses its close and is skipped, so the series starts at 09:02 with two
    // bars.
    gaps[0].close = NAN;
    writeRaw(path, 3, gaps);
    auto trimmed = cache.loadSeriesOf(future, 6);
    ASSERT_TRUE(trimmed);
    EXPECT_EQ(trimmed->count(), 2);
    EXPECT_EQ(trimmed->times[0], cst(9, 2));

    // A negative first key: the file is deleted.
    cache.removeCacheFileOf(future, 6);
    writeRaw(path, 1, {{-60, 1, 1, 1, 1, 1}});
    EXPECT_FALSE(cache.loadSeriesOf(future, 6));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(KlineDiskCacheTest, TheContinueTimeIsThatOfTheLastBarALoadGives) {
    const std::string path = fileOf(future, 2);
    // The time reported must be that of a bar a load really gives, or continuing from it would
    // leave a gap. It is therefore taken from the records and not from the header: with the header
    // at 23:59 and the last bar at 09:03, the answer is 09:03.
    const std::vector<Record> bars = {{cst(9, 1), 1, 1, 1, 1, 1}, {cst(9, 2), 1, 1, 1, 1, 1}, {cst(9, 3), 1, 1, 1, 1, 1}};
    struct Case {
        const char* what;
        std::int32_t count;
        std::size_t cut;
        std::int32_t headerTime;  // 0: the last record's
        std::int32_t expected;
        const char* logged;
    } cases[] = {
        {"whole", 3, 0, 0, cst(9, 3), nullptr},
        {"cut mid-record", 3, 10, 0, cst(9, 2), "cut mid-record"},
        {"count beyond the records", 5, 0, 0, cst(9, 3), "claims 5 records, 3 present"},
        {"header time from the future", 3, 0, cst(23, 59), cst(9, 3), "is not its last record's"},
        {"no records claimed", 0, 0, cst(23, 59), 0, "is not its last record's"},
    };
    for (const Case& k : cases) {
        writeRaw(path, k.count, bars, k.cut);
        if (k.headerTime != 0) {
            // Opened for reading and writing so that the content stays; opening for output alone
            // would truncate the file. Offset 4 is the header's time, and the count before it is
            // untouched.
            std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
            f.seekp(4);
            f.write(reinterpret_cast<const char*>(&k.headerTime), 4);
        }
        // A new capture for each case, started after the file is written, so a message of one case
        // cannot satisfy another.
        platform::os::DebugCapture trace;
        EXPECT_EQ(cache.readLastRecordTimeOf(future, 6), k.expected) << k.what;
        if (k.logged != nullptr) {
            EXPECT_TRUE(trace.contains(k.logged)) << k.what << ": " << trace.joined();
        } else {
            EXPECT_TRUE(trace.texts().empty()) << k.what << ": " << trace.joined();
        }
        auto loaded = cache.loadSeriesOf(future, 6);
        // A failed load and an empty one both count as 0, the value the time query uses for no
        // bars.
        const std::int32_t loadedLast = loaded && loaded->count() > 0 ? loaded->times[loaded->count() - 1] : 0;
        EXPECT_EQ(loadedLast, k.expected) << k.what << ": the load agrees";
        // The next case rewrites the file directly, so the entry has to go or the load would
        // repeat these bars.
        cache.memory().dropPrefix("");
    }
}

TEST_F(KlineDiskCacheTest, ALongRootIsKeptWhole) {
    // Over 600 characters in all, but split into names of 200, because common file systems limit a
    // single name to 255.
    const std::string root = dir.str() + "/" + std::string(200, 'r') + "/" + std::string(200, 'o') + "/" +
                             std::string(200, 't');
    KlineDiskCache deep;
    deep.setRoot(root);
    EXPECT_EQ(deep.basePath(), root + "/data/kline");
    const std::string path = deep.klineCachePath(future, 2);
    EXPECT_EQ(path, root + "/data/kline/china_future/rb2405/ds_rb2405_m1.data");
    ASSERT_EQ(deep.writeSeriesOf(future, 6, *minuteBars(2)), 0);
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(KlineDiskCacheTest, RewritesReplaceTheWholeFile) {
    ASSERT_EQ(cache.writeSeriesOf(future, 6, *minuteBars(100)), 0);
    const std::string path = fileOf(future, 2);
    EXPECT_EQ(std::filesystem::file_size(path), 8u + 24u * 100u);
    // The second write is shorter than the first. Overwriting in place would leave 40 old records
    // at the end, so the size must fall from 2408 to 1448 bytes.
    ASSERT_EQ(cache.writeSeriesOf(future, 6, *minuteBars(60)), 0);
    EXPECT_EQ(std::filesystem::file_size(path), 8u + 24u * 60u);
    auto s = cache.loadSeriesOf(future, 6);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->count(), 60);
    EXPECT_EQ(cache.readLastRecordTimeOf(future, 6), cst(9, 60));
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
        EXPECT_EQ(entry.path().string(), path);  // no temporary left behind
    }

    // A series made by resampling would replace the file's minute bars: refused, file kept.
    auto threeMinutes = s->resampleToPeriod(7);
    EXPECT_EQ(cache.writeSeriesOf(future, 7, *threeMinutes), -1);
    delete threeMinutes;
    EXPECT_EQ(std::filesystem::file_size(path), 8u + 24u * 60u);

    // An empty series is a valid write: the file then has no records, its last time is 0, and a
    // load gives a series with no bars instead of null.
    ZROHLCDataSerial empty("RB2405", 6, 0);
    ASSERT_EQ(cache.writeSeriesOf(future, 6, empty), 0);
    EXPECT_EQ(cache.readLastRecordTimeOf(future, 6), 0);
    EXPECT_EQ(cache.loadSeriesOf(future, 6)->count(), 0);

    EXPECT_EQ(cache.writeSeriesOf({"ES", 4, 0}, 6, empty), -1);
}

TEST_F(KlineDiskCacheTest, BadCodesAreRefusedAndStayUnderTheBase) {
    // The explicit length of 4 keeps the zero byte inside the string; without it the code would
    // end at "rb" and look harmless. The 65 letters show that length is limited too.
    const std::string bad[] = {"", "..", "../../etc", "rb/2405", "rb\\2405", std::string("rb\0x", 4), "a..b",
                               "\xd6\xd0", std::string(65, 'a')};
    ZROHLCDataSerial bars("x", 6, 1);
    bars.setBar(0, 60, 1, 1, 1, 1, 1);
    // All entry points must refuse by themselves, since each can be the first to see the code:
    // writing gives -1, loading null, the time 0 and the path an empty string.
    for (const std::string& code : bad) {
        const KlineContractRef c{code, 2, 1};
        EXPECT_FALSE(isSafeKlineCode(code)) << code;
        EXPECT_EQ(cache.writeSeriesOf(c, 6, bars), -1) << code;
        EXPECT_FALSE(cache.loadSeriesOf(c, 6)) << code;
        EXPECT_EQ(cache.readLastRecordTimeOf(c, 6), 0) << code;
        EXPECT_EQ(cache.klineCachePath(c, 2), "") << code;
        cache.removeCacheFileOf(c, 6);
    }
    // Walks everything the calls left behind: folders may exist below data, but no file anywhere.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().string().rfind(dir.str() + "/data", 0), 0u) << entry.path();
        EXPECT_FALSE(entry.is_regular_file()) << entry.path();
    }
    // Spaces, ampersands, hyphens, single dots and underscores occur in real codes and must pass.
    for (const char* good : {"rb2405", "SP rb2405&rb2410", "IO2405-C-3600", "600000.ss", "btc_usdt"}) {
        EXPECT_TRUE(isSafeKlineCode(good)) << good;
    }
}

TEST_F(KlineDiskCacheTest, ServesTheRefreshThroughTheStoreInterface) {
    // Calls go through the base interface from here on, with plain bar structs instead of the
    // chart's series class.
    KlineCacheStore& store = cache;
    KlineBarSeries bars;
    bars.name = "RB2405";
    bars.periodCode = 6;
    bars.bars = {{cst(9, 1), 1, 2, 0.5, 1.5, 3}, {cst(9, 2), 2, 3, 1, 2.5, 4}};
    // No file exists yet, so this call has to create it and store both bars, as the load below
    // confirms.
    store.appendLastRecordToDisk(future, 6, bars);
    EXPECT_EQ(store.readLastRecordTime(future, 6), cst(9, 2));
    const std::optional<KlineBarSeries> loaded = store.loadSeries(future, 6);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), 2u);
    EXPECT_EQ(loaded->bars[1].close, 2.5);
    EXPECT_EQ(loaded->bars[1].volume, 4);
    EXPECT_EQ(loaded->zoneOffset, 28800);
    // Period 0 has a file of its own, which was not written, so the result is empty.
    EXPECT_FALSE(store.loadSeries({"RB2405", 2, 1}, 0));

    ZRContract contract("RB2405", 2);
    // The descriptor built from code and market must lead to the same file as the contract
    // reference used for writing.
    auto viaDescriptor = cache.loadSeries(contract, 6);
    ASSERT_TRUE(viaDescriptor);
    EXPECT_EQ(viaDescriptor->count(), 2);
    EXPECT_EQ(&KlineDiskCache::instance(), &KlineDiskCache::instance());
}

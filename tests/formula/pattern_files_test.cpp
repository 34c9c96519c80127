// The tick store and pattern library files: layout, reopening, cut and foreign files, the symbol
// table's limits and the night-session time keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <thread>

#include "formula/pattern/pattern_library.h"
#include "formula/pattern/pattern_paths.h"
#include "formula/pattern/tick_store.h"
#include "pattern_scratch.h"

using namespace tillerbay;
namespace fs = std::filesystem;

namespace {

// Times are HHMMSSmmm, so 145959500 is 14:59:59.500, and the date is the trading day, to which the
// evening before it also belongs. Prices matter to none of the tests here and have defaults.
BtkTick tickAt(std::int32_t date, std::int32_t time, float bid = 3500, float ask = 3501) {
    BtkTick t;
    t.tradingDay = date;
    t.time = time;
    t.bid = bid;
    t.ask = ask;
    t.bidVolume = 3;
    t.askVolume = 5;
    return t;
}

// In the append calls below, the returned vector is a temporary that lives until the end of the
// full expression. Its data() is valid for that call only and must not be kept in a variable.
std::vector<float> filled(std::size_t n, float v) { return std::vector<float>(n, v); }

}  // namespace

TEST(PatternFilesTickKeys, NightTicksComeBeforeTheDaySessionOfTheirDate) {
    // Evening times have 240000000 taken off, which makes them negative and sorts them before
    // midnight. The result is for ordering; sessionMs below gives true milliseconds, here 75903500
    // - 86400000 = -10496500.
    EXPECT_EQ(adjustedTickTime(210000000), -30000000);
    EXPECT_EQ(adjustedTickTime(145959500), 145959500);
    EXPECT_EQ(sessionMs(210503500), (21 * 3600 + 5 * 60 + 3) * 1000 + 500 - 86'400'000);
    // The key is date * 10^9 + sessionMs + 50000000. For 21:00 that is -10800000 + 50000000 =
    // 39200000, and for 09:00 it is 32400000 + 50000000 = 82400000. The offset keeps the time part
    // positive, so an evening tick never borrows from the date digits.
    EXPECT_EQ(tickTimeKey(tickAt(20240105, 210000000)), 20240105039200000);
    EXPECT_EQ(tickTimeKey(tickAt(20240105, 90000000)), 20240105082400000);
    // One trading day in its real order: 20:00, the last millisecond before midnight, midnight,
    // 02:30, 09:00 and 15:00. The raw numbers alone would put the first two last.
    const std::int32_t order[] = {200000000, 235959999, 0, 23000000, 90000000, 150000000};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        EXPECT_LT(tickTimeKey(tickAt(20240105, order[i - 1])), tickTimeKey(tickAt(20240105, order[i]))) << order[i];
    }
}

TEST(PatternFilesTickStore, AppendsOnlyNewerTicksAndReopensWithThem) {
    const fs::path dir = patternScratchFolder("tickstore");
    const std::string path = (dir / "btk" / "rb2410_tick.btk").string();
    {
        // The inner scope ends this store before the file is opened again, so what the second
        // store knows comes from disk.
        TickStore store;
        ASSERT_TRUE(store.open(path));
        EXPECT_FALSE(store.recreated());
        EXPECT_EQ(fs::file_size(path), kTickStoreHeaderBytes);
        EXPECT_EQ(store.appendNewer({tickAt(20240105, 90000000), tickAt(20240105, 145959500)}), 2u);
    }
    TickStore store;
    ASSERT_TRUE(store.open(path));
    EXPECT_EQ(store.lastDate(), 20240105);
    EXPECT_EQ(store.lastTime(), 145959500);
    // Up to and including the last time of that date are skipped, as are night ticks of it; a later
    // date is newer whatever its time.
    const std::vector<BtkTick> download = {tickAt(20240105, 100000000), tickAt(20240105, 145959500),
                                           tickAt(20240105, 213000000), tickAt(20240105, 150000000),
                                           tickAt(20240108, 210000000), tickAt(20240108, 90000000)};
    // Of the six, 10:00, the repeated 14:59:59.500 and 21:30 of the 5th are dropped. The 21:30
    // tick counts as the evening before that day, so it is older than the stored ones. 15:00 of
    // the 5th and both ticks of the 8th remain.
    EXPECT_EQ(store.appendNewer(download), 3u);
    ASSERT_EQ(store.ticks().size(), 5u);
    EXPECT_EQ(store.ticks()[2].time, 150000000);
    EXPECT_EQ(store.lastDate(), 20240108);
    // The store reports the time as it stands in the tick, not the adjusted one, and 09:00 follows
    // 21:00 within the 8th.
    EXPECT_EQ(store.lastTime(), 90000000);
    store.close();
    const std::vector<unsigned char> bytes = fileBytes(path);
    ASSERT_EQ(bytes.size(), kTickStoreHeaderBytes + 5 * kTickStoreRecordBytes);
    EXPECT_EQ(std::memcmp(bytes.data(), "QKBTKS1\0", 8), 0);
    // Four 32-bit values follow the 8-byte mark: 1, the last date, the last time and 0. They have
    // to agree with the last record once the store is closed.
    std::int32_t header[4];
    std::memcpy(header, bytes.data() + 8, sizeof header);
    EXPECT_EQ(header[0], 1);
    EXPECT_EQ(header[1], 20240108);
    EXPECT_EQ(header[2], 90000000);
    EXPECT_EQ(header[3], 0);
}

TEST(PatternFilesTickStore, ACutRecordIsIgnoredAndALaggingHeaderIsCorrected) {
    const fs::path dir = patternScratchFolder("tickcut");
    const fs::path path = dir / "a_tick.btk";
    {
        TickStore store;
        ASSERT_TRUE(store.open(path.string()));
        store.appendNewer({tickAt(20240104, 140000000), tickAt(20240105, 100000000), tickAt(20240105, 110000000)});
    }
    std::vector<unsigned char> bytes = fileBytes(path);
    const std::int32_t lagging[2] = {20240104, 140000000};
    // Offset 12 is the mark's 8 bytes plus the first 32-bit value, so this overwrites the last
    // date and time with those of the first tick, as if the header had not kept up with the
    // records.
    std::memcpy(bytes.data() + 12, lagging, sizeof lagging);
    // Seven bytes are less than a record and play the part of a write that broke off.
    bytes.insert(bytes.end(), 7, 0xEE);
    writeBytes(path, bytes);
    TickStore store;
    ASSERT_TRUE(store.open(path.string()));
    EXPECT_FALSE(store.recreated());
    EXPECT_EQ(store.ticks().size(), 3u);
    // The newest stored tick decides, not the header. Had the old header values been used,
    // appendNewer would accept ticks that are already in the file.
    EXPECT_EQ(store.lastDate(), 20240105);
    EXPECT_EQ(store.lastTime(), 110000000);
    // The next tick goes over the cut one.
    EXPECT_EQ(store.appendNewer({tickAt(20240105, 120000000)}), 1u);
    store.close();
    // Three old records and one new one, with nothing left of the seven stray bytes; otherwise
    // later records would be read from shifted positions.
    EXPECT_EQ(fs::file_size(path), kTickStoreHeaderBytes + 4 * kTickStoreRecordBytes);
    ASSERT_TRUE(store.open(path.string(), PatternFileMode::ReadOnly));
    ASSERT_EQ(store.ticks().size(), 4u);
    EXPECT_EQ(store.ticks()[3].time, 120000000);
}

TEST(PatternFilesTickStore, AForeignFileIsKeptAsABackupAndReadOnlyOpensCreateNothing) {
    const fs::path dir = patternScratchFolder("tickforeign");
    const fs::path path = dir / "b_tick.btk";
    const std::vector<unsigned char> foreign(100, 0x41);
    writeBytes(path, foreign);
    TickStore reader;
    // A read-only open refuses a file it does not know and leaves its bytes alone. Only the
    // writing open further down moves it to a .bak file and starts a new store.
    EXPECT_FALSE(reader.open(path.string(), PatternFileMode::ReadOnly));
    EXPECT_EQ(fileBytes(path), foreign);
    EXPECT_FALSE(reader.open((dir / "missing_tick.btk").string(), PatternFileMode::ReadOnly));
    EXPECT_FALSE(fs::exists(dir / "missing_tick.btk"));

    TickStore store;
    ASSERT_TRUE(store.open(path.string()));
    EXPECT_TRUE(store.recreated());
    EXPECT_TRUE(store.ticks().empty());
    store.close();
    EXPECT_EQ(fs::file_size(path), kTickStoreHeaderBytes);
    EXPECT_EQ(fileBytes(path.string() + ".bak"), foreign);
    EXPECT_FALSE(store.open((dir / "no" / "such" / "x.btk").string(), PatternFileMode::ReadOnly));
}

TEST(PatternFilesPaths, CodesBecomeFileNamesOnlyAsLettersAndDigits) {
    const fs::path dir = patternScratchFolder("paths");
    // The data root is shared by the whole process, so the test sets it again at its end. The
    // checks in between are EXPECT, which lets that last line run even after a failure.
    setPatternDataRoot(dir.string());
    EXPECT_EQ(patternLibraryPath("RB", "m1", "formula_v1"), dir.string() + "/data/pattern/rb_m1.formula_v1.pat");
    EXPECT_EQ(tickStorePath("RB2410"), dir.string() + "/data/pattern/btk/rb2410_tick.btk");
    // An empty result is the refusal. The last code in the list has 26 + 7 = 33 characters, one
    // over the limit; the 32 characters tried after the loop still pass.
    for (const char* bad : {"", "../rb", "rb/2410", "rb 2410", "rb.2410", "a\\b", "abcdefghijklmnopqrstuvwxyz0123456"}) {
        EXPECT_EQ(patternLibraryPath(bad, "m1", "formula_v1"), "") << bad;
        EXPECT_EQ(tickStorePath(bad), "") << bad;
    }
    EXPECT_NE(tickStorePath("abcdefghijklmnopqrstuvwxyz012345"), "");
    setPatternDataRoot("");
}

TEST(PatternFilesLibrary, RecordsAndSymbolTableSurviveReopeningInTheirLayout) {
    const fs::path dir = patternScratchFolder("library");
    const std::string path = (dir / "rb_m1.formula_v1.pat").string();
    {
        PatternLibrary lib;
        ASSERT_TRUE(lib.open(path, "formula_v1", 2, 48, 60));
        EXPECT_EQ(fs::file_size(path), kPatternHeaderBytes);
        EXPECT_EQ(lib.lastTimeOf("rb2410"), 0);
        ASSERT_TRUE(lib.append("rb2410", 1000, filled(48, 0.5f).data(), filled(20, 0.01f).data()));
        ASSERT_TRUE(lib.append("rb2410", 1060, filled(48, 1.5f).data(), filled(20, -0.01f).data()));
        ASSERT_TRUE(lib.append("rb2501", 900, filled(48, 2.5f).data(), filled(20, 0.0f).data()));
        EXPECT_EQ(lib.lastTimeOf("rb2410"), 1060);
    }
    const std::vector<unsigned char> bytes = fileBytes(path);
    // A record is packed without padding: 33 bytes of symbol, 8 of time, 48 * 4 of features and 20
    // * 4 of outcomes make 313.
    ASSERT_EQ(bytes.size(), kPatternHeaderBytes + 3 * 313);
    EXPECT_EQ(std::memcmp(bytes.data(), "QKPAT1\0\0", 8), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + 12), "formula_v1");
    std::int32_t fields[6];
    // From offset 36 come version, dimension, outcome count, window and, at 52, the number of
    // symbols in use.
    std::memcpy(fields, bytes.data() + 36, sizeof fields);
    EXPECT_EQ(fields[0], 2);
    EXPECT_EQ(fields[1], 48);
    EXPECT_EQ(fields[2], 20);
    EXPECT_EQ(fields[3], 60);
    EXPECT_EQ(fields[4], 2);
    // Table entries start at 56 and take 41 bytes each, 33 for the symbol and 8 for its last time.
    // They stand in order of first append, so the second entry belongs to rb2501.
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + 56 + 41), "rb2501");
    std::int64_t entryTime = 0;
    std::memcpy(&entryTime, bytes.data() + 56 + 33, 8);
    EXPECT_EQ(entryTime, 1060);

    PatternLibrary lib;
    ASSERT_TRUE(lib.open(path, "formula_v1", 2, 48, 60, PatternFileMode::ReadOnly));
    ASSERT_EQ(lib.recordCount(), 3u);
    EXPECT_STREQ(lib.record(1).symbol, "rb2410");
    EXPECT_EQ(lib.record(1).time, 1060);
    EXPECT_EQ(lib.features(2)[47], 2.5f);
    EXPECT_EQ(lib.outcomes(1)[19], -0.01f);
    // A library opened read-only refuses to append, and the comparison after close shows that not
    // even the header was written again.
    EXPECT_FALSE(lib.append("rb2410", 2000, filled(48, 0).data(), filled(20, 0).data()));
    lib.close();
    EXPECT_EQ(fileBytes(path), bytes);
}

TEST(PatternFilesLibrary, MismatchedHeadersAreRecreatedAndTheOldFileKept) {
    struct Case {
        const char* name;
        std::int32_t version, dimension, window;
    };
    // Each case differs from the file written below in exactly one of name, version, dimension and
    // window, so every one of them has to be checked on its own.
    const Case cases[] = {{"micro_v1", 2, 48, 60}, {"formula_v1", 1, 48, 60}, {"formula_v1", 2, 33, 60},
                          {"formula_v1", 2, 48, 300}};
    for (const Case& c : cases) {
        const fs::path dir = patternScratchFolder("mismatch");
        const std::string path = (dir / "x.pat").string();
        {
            PatternLibrary lib;
            ASSERT_TRUE(lib.open(path, "formula_v1", 2, 48, 60));
            ASSERT_TRUE(lib.append("rb2410", 1, filled(48, 1).data(), filled(20, 0).data()));
        }
        const std::vector<unsigned char> old = fileBytes(path);
        PatternLibrary reader;
        // The read-only attempt comes first on purpose: the backup is later compared with the
        // bytes taken before it, so any change made by this open would show.
        EXPECT_FALSE(reader.open(path, c.name, c.version, c.dimension, c.window, PatternFileMode::ReadOnly)) << c.name;
        PatternLibrary lib;
        ASSERT_TRUE(lib.open(path, c.name, c.version, c.dimension, c.window)) << c.name;
        EXPECT_TRUE(lib.recreated());
        EXPECT_EQ(lib.recordCount(), 0u);
        lib.close();
        EXPECT_EQ(fs::file_size(path), kPatternHeaderBytes);
        EXPECT_EQ(fileBytes(path + ".bak"), old);
    }
    const fs::path dir = patternScratchFolder("unmakeable");
    // An ordinary file stands where a folder is needed, so the path cannot be created and both
    // kinds of file have to report a failed open.
    writeBytes(dir / "blocker", {1});
    PatternLibrary lib;
    EXPECT_FALSE(lib.open((dir / "blocker" / "x.pat").string(), "formula_v1", 2, 48, 60));
    EXPECT_FALSE(lib.isOpen());
    TickStore store;
    EXPECT_FALSE(store.open((dir / "blocker" / "x_tick.btk").string()));
}

TEST(PatternFilesLibrary, ACutLastRecordIsLeftOutAndAnEmptyTableIsRebuiltFromTheRecords) {
    const fs::path dir = patternScratchFolder("librarycut");
    const std::string path = (dir / "t.pat").string();
    {
        PatternLibrary lib;
        ASSERT_TRUE(lib.open(path, "micro_v1", 1, 33, 300));
        const std::int64_t times[] = {5, 9, 7, 3, 11};
        const char* symbols[] = {"a1", "b2", "a1", "c3", "b2"};
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(lib.append(symbols[i], times[i], filled(33, 1).data(), filled(20, 0).data()));
    }
    std::vector<unsigned char> bytes = fileBytes(path);
    ASSERT_EQ(bytes.size(), kPatternHeaderBytes + 5 * 253);
    // Byte 52 is the symbol count and the table follows it, so this leaves a header that fits the
    // library but lists no symbols.
    std::fill(bytes.begin() + 52, bytes.begin() + kPatternHeaderBytes, 0);  // the table on disk lags
    bytes.resize(bytes.size() - 100);                                        // the last record is cut
    writeBytes(path, bytes);
    PatternLibrary lib;
    ASSERT_TRUE(lib.open(path, "micro_v1", 1, 33, 300));
    EXPECT_FALSE(lib.recreated());
    EXPECT_EQ(lib.recordCount(), 4u);
    ASSERT_EQ(lib.symbols().size(), 3u);
    EXPECT_EQ(lib.lastTimeOf("a1"), 7);
    // The times are rebuilt per symbol from the four whole records. b2 falls back to 9 because its
    // record of time 11 was the one cut, while a1 takes 7, the later of its two.
    EXPECT_EQ(lib.lastTimeOf("b2"), 9);
    EXPECT_EQ(lib.lastTimeOf("c3"), 3);
    // The next record goes over the cut one, so the file stays whole records.
    ASSERT_TRUE(lib.append("c3", 12, filled(33, 2).data(), filled(20, 0).data()));
    lib.close();
    EXPECT_EQ(fs::file_size(path), kPatternHeaderBytes + 5 * 253);
    ASSERT_TRUE(lib.open(path, "micro_v1", 1, 33, 300, PatternFileMode::ReadOnly));
    ASSERT_EQ(lib.recordCount(), 5u);
    EXPECT_EQ(lib.record(4).time, 12);
    EXPECT_EQ(lib.features(4)[32], 2.0f);
    EXPECT_EQ(lib.lastTimeOf("c3"), 12);
}

TEST(PatternFilesLibrary, The129thSymbolIsRefusedAndLongSymbolsAreCutTo32) {
    const fs::path dir = patternScratchFolder("symbols");
    const std::string path = (dir / "s.pat").string();
    PatternLibrary lib;
    ASSERT_TRUE(lib.open(path, "micro_v1", 1, 33, 300));
    const std::vector<float> f = filled(33, 0), o = filled(20, 0);
    // This fills the table to its limit of 128 symbols, with one record each.
    for (int i = 0; i < 128; ++i) ASSERT_TRUE(lib.append(("c" + std::to_string(i)).c_str(), i, f.data(), o.data()));
    const auto size = fs::file_size(path);
    // The refusal has to come before anything is written, or the file would hold a record whose
    // symbol has no table entry. Symbols already in the table can still be appended to, as c5
    // shows.
    EXPECT_FALSE(lib.append("new1", 500, f.data(), o.data()));
    EXPECT_EQ(fs::file_size(path), size);
    EXPECT_EQ(lib.recordCount(), 128u);
    EXPECT_TRUE(lib.append("c5", 600, f.data(), o.data()));
    EXPECT_EQ(lib.lastTimeOf("c5"), 600);
    // An unknown symbol gives 0, the same answer as a symbol whose last time is 0, such as c0
    // here.
    EXPECT_EQ(lib.lastTimeOf("zz"), 0);
    EXPECT_FALSE(lib.append(nullptr, 1, f.data(), o.data()));
    EXPECT_FALSE(lib.append("c5", 1, f.data(), nullptr));

    PatternLibrary longs;
    ASSERT_TRUE(longs.open((dir / "l.pat").string(), "micro_v1", 1, 33, 300));
    const std::string forty(40, 'q');
    ASSERT_TRUE(longs.append(forty.c_str(), 77, f.data(), o.data()));
    // 32 characters and the terminating zero fill the 33-byte symbol field.
    EXPECT_EQ(std::strlen(longs.record(0).symbol), 32u);
    // Lookups cut the name in the same way, so symbols that agree in their first 32 characters
    // share one entry and one last time.
    EXPECT_EQ(longs.lastTimeOf((std::string(32, 'q') + "zzz").c_str()), 77);
    EXPECT_EQ(longs.symbols().size(), 1u);
}

TEST(PatternFilesLibrary, TwoWritersOfOnePathTakeTurns) {
    const fs::path dir = patternScratchFolder("guard");
    const std::string path = (dir / "g.pat").string();
    auto writer = [&](const char* symbol) {
        for (int n = 0; n < 50; ++n) {
            // The guard covers the whole turn of opening, reading the last time and appending. It
            // is declared before the library and so destroyed after it, which means the file is
            // closed before the other writer gets its turn.
            PatternFileGuard guard(path);
            PatternLibrary lib;
            ASSERT_TRUE(lib.open(path, "micro_v1", 1, 33, 300));
            const std::vector<float> f = filled(33, static_cast<float>(n)), o = filled(20, 0);
            // Each turn builds on the time read back from the file. If a turn of either writer
            // were lost, the final time would stay below 50 and the record count below 100. A
            // failed ASSERT ends only this thread's loop, and the counts below then show it.
            ASSERT_TRUE(lib.append(symbol, lib.lastTimeOf(symbol) + 1, f.data(), o.data()));
        }
    };
    std::thread a(writer, "a1"), b(writer, "b2");
    a.join();
    b.join();
    PatternLibrary lib;
    ASSERT_TRUE(lib.open(path, "micro_v1", 1, 33, 300, PatternFileMode::ReadOnly));
    EXPECT_EQ(lib.recordCount(), 100u);
    EXPECT_EQ(lib.lastTimeOf("a1"), 50);
    EXPECT_EQ(lib.lastTimeOf("b2"), 50);
    EXPECT_EQ(fs::file_size(path), kPatternHeaderBytes + 100 * 253);
}

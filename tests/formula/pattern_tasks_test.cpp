// Cutting samples from bars and ticks and the library tasks of a product over a scratch root: what
// is new is appended and nothing twice, gaps and thin day ends are left out, and every task ends with
// its text, its status lines and whole files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "app/task_cancel.h"
#include "chart/engine/series/kline_disk_cache.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "core/code_page.h"
#include "formula/pattern/pattern_search.h"
#include "formula/pattern/pattern_tasks.h"
#include "pattern_scratch.h"

using namespace tillerbay;
namespace fs = std::filesystem;

namespace {

// Features that are the row number from the first full window on, counting the passes.
class CountingBarAlgo final : public IKlinePatternAlgo {
public:
    // Dimension, name and version repeat what the tests pass to open for the libraries this
    // algorithm fills.
    std::int32_t dimension() const override { return 33; }
    // Cutting samples compares no windows, so a constant will do.
    double distance(const float*, const float*, const float*) const override { return 0; }
    const char* name() const override { return "micro_v1"; }
    std::int32_t version() const override { return 1; }
    std::int32_t groupCount() const override { return 4; }
    std::int32_t computeFeatures(const double*, const double*, const double*, const double*, const std::int32_t*,
                                 std::int32_t count, std::int32_t window, float* out) const override {
        // Lets a test prove that a call with nothing to add returns before the costly feature
        // pass.
        ++passes;
        for (std::int32_t r = 0; r < count; ++r) {
            // With a window of 60, rows 0 to 58 are NaN and row 59 holds 59, so a stored feature
            // tells which bar its sample was cut from.
            for (int j = 0; j < 33; ++j) out[r * 33 + j] = r >= window - 1 ? static_cast<float>(r) : NAN;
        }
        // The number of valid rows: 100 bars and a window of 60 give 41.
        return count - window + 1;
    }
    mutable int passes = 0;
};

// Parallel arrays, one entry per bar in each, as buildKlineSamples takes them.
struct BarArrays {
    std::vector<double> open, high, low, close;
    std::vector<std::int32_t> time;
    void add(std::int32_t t, double c) {
        open.push_back(c);
        high.push_back(c + 1);
        low.push_back(c - 1);
        close.push_back(c);
        time.push_back(t);
    }
    std::int32_t count() const { return static_cast<std::int32_t>(close.size()); }
};

// Bar i closes at 100 + i, which makes outcomes easy to work out by hand. A longer series from the
// same start repeats the shorter one and goes on, as a contract does when new bars arrive.
BarArrays minuteBars(int n, std::int32_t from = 1704070800) {
    BarArrays b;
    for (int i = 0; i < n; ++i) b.add(from + 60 * i, 100 + i);
    return b;
}

std::int32_t build(PatternLibrary& lib, const IKlinePatternAlgo& algo, const BarArrays& b, const char* symbol = "rb2410") {
    return buildKlineSamples(lib, algo, symbol, b.open.data(), b.high.data(), b.low.data(), b.close.data(), b.time.data(), b.count());
}

// Turns milliseconds of the day into decimal clock digits, hours first and milliseconds last:
// 53970000 is 14:59:30 and becomes 145930000.
std::int32_t clockOf(std::int64_t ms) {
    const std::int64_t s = ms / 1000;
    return static_cast<std::int32_t>((s / 3600) * 10000000 + (s / 60 % 60) * 100000 + (s % 60) * 1000 + ms % 1000);
}

// Ticks of one date each second up to and including `endMs`, the mid rising by 1 a tick.
void addTicks(std::vector<BtkTick>& ticks, std::int32_t date, std::int64_t endMs, int n) {
    for (int i = 0; i < n; ++i) {
        BtkTick t;
        t.tradingDay = date;
        // Counts back from the end, so the last tick falls on endMs; 400 ticks up to 15:00:00
        // start at 14:53:21.
        t.time = clockOf(endMs - 1000 * static_cast<std::int64_t>(n - 1 - i));
        // The size of the whole vector, not i, sets the price, so a second date continues the
        // rise: after 400 ticks its first bid is 1400. The mid is the bid plus 1.
        t.bid = static_cast<float>(1000 + ticks.size());
        t.ask = t.bid + 2;
        t.bidVolume = t.askVolume = 1;
        ticks.push_back(t);
    }
}

class PatternTasks : public ::testing::Test {
protected:
    void SetUp() override {
        root = patternScratchFolder("tasks");
        klineRoot = std::make_unique<ScopedKlineRoot>(root.string());
        // Cached bars and pattern files share this root; both have to be redirected before a task
        // runs.
        setPatternDataRoot(root.string());
    }
    void TearDown() override { setPatternDataRoot(""); }

    void cacheMinuteBars(const char* code, int n) {
        ZROHLCDataSerial s(code, 6, n);
        std::int32_t t = 1704070800;
        for (int i = 0; i < n; ++i) {
            const double c = 3500 + 30 * std::sin(i * 0.05) + 9 * std::sin(i * 0.23) + (i % 11) * 0.7;
            s.setBar(i, t += 60, c - 1, c + 2 + (i % 4), c - 2 - (i % 3), c, 10);
        }
        // The cache must accept the series, or a later scan would find no bars and its counts
        // would mean nothing.
        ASSERT_EQ(KlineDiskCache::instance().writeSeriesOf(KlineContractRef{code, 2, 1}, 6, s), 0);
    }
    std::string lib(const char* key, const char* algo = "formula_v1") { return patternLibraryPath("rb", key, algo); }

    fs::path root;
    std::unique_ptr<ScopedKlineRoot> klineRoot;
    std::vector<std::unique_ptr<ProgressMessage>> progress;
    // Keeps each message in the order it was sent, so that a test can look at the first and the
    // last.
    PatternProgressSink sink = [this](std::unique_ptr<ProgressMessage> m) { progress.push_back(std::move(m)); };
};

}  // namespace

TEST_F(PatternTasks, BarSamplesAppendOnlyWhatIsNewAndCompleted) {
    PatternLibrary library;
    ASSERT_TRUE(library.open((root / "b.pat").string(), "micro_v1", 1, 33, 60));
    CountingBarAlgo algo;
    // A sample needs its window of 60 bars and 20 bars after it, 80 in all. With 79 there is
    // nothing to add, which is no error; with 59 not even one window fits, and the call fails.
    EXPECT_EQ(build(library, algo, minuteBars(79)), 0);
    EXPECT_EQ(build(library, algo, minuteBars(59)), -1);
    EXPECT_EQ(algo.passes, 0);
    const BarArrays b = minuteBars(100);
    // Samples come from bars 59 to 79: the first has a full window behind it, the last has its
    // step 20 at bar 99.
    EXPECT_EQ(build(library, algo, b), 100 - 20 - 59);
    ASSERT_EQ(library.recordCount(), 21u);
    EXPECT_EQ(library.record(0).time, b.time[59]);
    EXPECT_EQ(library.features(0)[0], 59.0f);
    // Bar 59 closes at 159, so step 1 compares it with 160 and step 20 with 179.
    EXPECT_FLOAT_EQ(library.outcomes(0)[0], static_cast<float>(160.0 / 159 - 1));
    EXPECT_FLOAT_EQ(library.outcomes(0)[19], static_cast<float>(179.0 / 159 - 1));
    // Nothing new: no feature pass at all; five more bars give five more samples.
    algo.passes = 0;
    EXPECT_EQ(build(library, algo, b), 0);
    EXPECT_EQ(algo.passes, 0);
    // The new samples are bars 80 to 84; bar 84 is the last with 20 bars after it.
    EXPECT_EQ(build(library, algo, minuteBars(105)), 5);
    EXPECT_EQ(library.lastTimeOf("rb2410"), minuteBars(105).time[84]);
    EXPECT_EQ(buildKlineSamples(library, algo, nullptr, b.open.data(), b.high.data(), b.low.data(), b.close.data(),
                                b.time.data(), b.count()),
              -1);
}

TEST_F(PatternTasks, BarSamplesSkipWindowsFollowedByAGapAndAFullLibraryRefuses) {
    PatternLibrary library;
    ASSERT_TRUE(library.open((root / "g.pat").string(), "micro_v1", 1, 33, 60));
    CountingBarAlgo algo;
    BarArrays b = minuteBars(90);
    for (int i = 85; i < 90; ++i) b.time[i] += 5 * 3600;  // the break falls between bars 84 and 85
    // Bar 64 is the last whose 20 following bars end at bar 84, before the break, leaving bars 59
    // to 64. Without the break, 90 bars would give 11 samples.
    EXPECT_EQ(build(library, algo, b), 64 - 59 + 1);  // bars 65 on would step over the break
    for (std::size_t r = 0; r < library.recordCount(); ++r) EXPECT_LE(library.record(r).time, b.time[64]);
    // One contract is already stored, and these names fill the library's room for symbols. The
    // result of append is ignored because some of the calls may be refused.
    for (int s = 0; s < 128; ++s) {
        const std::vector<float> f(33, 0), o(20, 0);
        library.append(("x" + std::to_string(s)).c_str(), 1, f.data(), o.data());
    }
    // These bars would give 21 samples for a contract that has a place; a new one finds none, and
    // the call reports failure, not zero.
    EXPECT_EQ(build(library, algo, minuteBars(100), "newcomer1"), -1);
}

TEST_F(PatternTasks, TickSamplesNeedAMinuteAfterThemOnTheLastDate) {
    const std::int64_t close = 15 * 3600000LL;
    std::vector<BtkTick> ticks;
    addTicks(ticks, 20240104, close, 400);
    addTicks(ticks, 20240105, close, 400);
    PatternLibrary library;
    // For ticks the window is 300 ticks, so the first sample of a date is its tick 299.
    ASSERT_TRUE(library.open((root / "t.pat").string(), "micro_v1", 1, 33, 300));
    const MicroTickAlgo algo;
    const std::int32_t n = buildTickSamples(library, algo, "rb2410", ticks.data(), static_cast<std::int32_t>(ticks.size()), 1.0);
    // Day one: ticks 299..399 all; the last day: ticks 299 up to one minute before 15:00:00.
    EXPECT_EQ(n, 101 + (400 - 60 - 299));
    bool sawLate = false;
    for (std::size_t r = 0; r < library.recordCount(); ++r) {
        const std::int64_t key = library.record(r).time;
        // A tick sample's key is the date times 10^9, plus an offset of 50000000 and the
        // milliseconds of the day. The last two stay below 10^9 together, so the division gives
        // back the date.
        if (key / 1'000'000'000 == 20240105) {
            EXPECT_LE(key, 20240105'000'000'000 + 50'000'000 + close - 60000);
        }
        if (key == 20240104'000'000'000 + 50'000'000 + close - 30000) {
            // 14:59:30 of the earlier date: the steps past 15:00:00 take that day's last mid.
            sawLate = true;
            // Thirty seconds before the end is tick 399 - 30 = 369, with bid 1369 and mid 1370.
            const double mid0 = 1000 + 369 + 1;
            // Steps are three seconds apart: step 1 is 3 higher, and step 10 reaches the last
            // tick, 30 higher. Step 20 would be 30 seconds past the end and repeats that last mid.
            EXPECT_FLOAT_EQ(library.outcomes(r)[9], static_cast<float>((mid0 + 30) / mid0 - 1));
            EXPECT_FLOAT_EQ(library.outcomes(r)[19], static_cast<float>((mid0 + 30) / mid0 - 1));
            EXPECT_FLOAT_EQ(library.outcomes(r)[0], static_cast<float>((mid0 + 3) / mid0 - 1));
        }
    }
    // Without this the checks inside the loop could pass by never having run.
    EXPECT_TRUE(sawLate);
    // The same ticks again add nothing, and 299 ticks are one short of a window.
    EXPECT_EQ(buildTickSamples(library, algo, "rb2410", ticks.data(), static_cast<std::int32_t>(ticks.size()), 1.0), 0);
    EXPECT_EQ(buildTickSamples(library, algo, "rb2410", ticks.data(), 299, 1.0), -1);
}

TEST_F(PatternTasks, ScanAndRebuildFromLocalHistoryFoldersWithStatusLines) {
    cacheMinuteBars("rb2410", 400);
    cacheMinuteBars("rb2501", 300);
    cacheMinuteBars("rbx1", 300);  // not a contract of rb
    // With no contracts given, the scan takes them from the local history folders. The unknown
    // minimum tick skips the tick layer but does not make the scan fail.
    auto scan = computePatternLibraryTask(kPatternTaskScan, "rb", {}, 0.0, sink);
    EXPECT_TRUE(scan->ok);
    EXPECT_EQ(scan->message, utf8ToAcpString("扫描建库完成(minTick 未知, tick层跳过)"));
    ASSERT_EQ(scan->statusLines.size(), 4u);
    PatternLibrary minute;
    ASSERT_TRUE(minute.open(lib("m1"), "formula_v1", 2, 48, 60, PatternFileMode::ReadOnly));
    const std::size_t samples = minute.recordCount();
    EXPECT_GT(samples, 0u);
    EXPECT_GT(minute.lastTimeOf("rb2501"), 0);
    // Zero is the answer for a contract without samples, which shows that rbx1 was left out.
    EXPECT_EQ(minute.lastTimeOf("rbx1"), 0);
    // The test gives up the file before later tasks write to it.
    minute.close();
    EXPECT_EQ(scan->statusLines[1], utf8ToAcpString(("1分层  样本 " + std::to_string(samples)).c_str()));
    EXPECT_EQ(scan->statusLines[3], utf8ToAcpString("tick层 样本 0  (btk积累 0 笔, 至 0)"));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front()->text, utf8ToAcpString("扫描 15秒 rb2410 (1/2)"));
    // Four layers of two contracts make eight steps: the first is 12.5 percent, cut to 12. The
    // skipped tick layer leaves the last report at six of eight, 75.
    EXPECT_EQ(progress.front()->progress, 12);
    EXPECT_EQ(progress.back()->progress, 75);

    // Scanning again adds nothing; a rebuild starts the libraries over and ends the same.
    auto again = computePatternLibraryTask(kPatternTaskScan, "rb", {"RB2410"}, 0.0, sink);
    // Equal sample counts also show that RB2410 was taken as the stored rb2410; as a new contract
    // it would have added its samples again.
    EXPECT_EQ(again->statusLines, scan->statusLines);
    auto rebuild = computePatternLibraryTask(kPatternTaskRebuild, "rb", {}, 1.0, sink);
    EXPECT_EQ(rebuild->message, utf8ToAcpString("全量重建完成"));
    // The minimum tick is known this time, so the tick layer runs and its file is created, but
    // with no ticks stored its line stays the same.
    EXPECT_EQ(rebuild->statusLines, scan->statusLines);
    EXPECT_TRUE(fs::exists(lib("tick", "micro_v1")));
}

TEST_F(PatternTasks, TasksWithoutContractsOrFilesSayWhatHappened) {
    // Having no contracts is a failure, yet the status lines still come with it.
    auto none = computePatternLibraryTask(kPatternTaskScan, "rb", {}, 1.0, sink);
    EXPECT_FALSE(none->ok);
    EXPECT_EQ(none->message, utf8ToAcpString("该品种没有任何合约数据来源(合约池未就绪且本地无历史目录)"));
    EXPECT_EQ(none->statusLines.size(), 4u);
    auto stats = computePatternLibraryTask(kPatternTaskStatistics, "rb", {}, 1.0, sink);
    EXPECT_TRUE(stats->ok);
    EXPECT_EQ(stats->message, utf8ToAcpString("统计已刷新"));
    EXPECT_EQ(stats->statusLines[0], utf8ToAcpString("15秒层  样本 0"));
    EXPECT_FALSE(fs::exists(lib("m1")));  // statistics create nothing

    // Contracts without bars or ticks: the rebuild ends with its text and empty libraries (a
    // contract no other test caches, since the cache keeps served series in memory by contract).
    auto empty = computePatternLibraryTask(kPatternTaskRebuild, "rb", {"rb2496"}, 0.0, sink);
    // A contract without data is not a failure: the rebuild goes on and leaves empty libraries.
    EXPECT_TRUE(empty->ok);
    EXPECT_EQ(empty->message, utf8ToAcpString("全量重建完成(minTick 未知, tick层跳过)"));
    EXPECT_EQ(empty->statusLines[2], utf8ToAcpString("5分层  样本 0"));

    // A library path that cannot be opened ends the scan at once, without status lines.
    fs::remove(lib("s15"));
    // A folder in the place of the library file makes opening it fail.
    fs::create_directories(lib("s15"));
    auto blocked = computePatternLibraryTask(kPatternTaskScan, "rb", {"rb2496"}, 0.0, sink);
    EXPECT_FALSE(blocked->ok);
    EXPECT_EQ(blocked->message, utf8ToAcpString("库文件打开失败(磁盘/权限)"));
    EXPECT_TRUE(blocked->statusLines.empty());
}

TEST_F(PatternTasks, ACancelledScanLeavesItsLibrariesWhole) {
    cacheMinuteBars("rb2410", 300);
    auto first = computePatternLibraryTask(kPatternTaskScan, "rb", {}, 0.0, sink);
    const auto before = fileBytes(lib("m1"));
    auto token = std::make_shared<qk_task_cancel::Token>();
    // Cancelled before the task starts, so the task must notice it before its first change to a
    // file.
    token->cancel();
    // The task has no parameter for the token; it finds the one that is set for this scope.
    qk_task_cancel::ScopedToken scope(token);
    auto cancelled = computePatternLibraryTask(kPatternTaskRebuild, "rb", {}, 0.0, sink);
    EXPECT_FALSE(cancelled->ok);
    EXPECT_EQ(cancelled->message, utf8ToAcpString("任务已取消"));
    // A rebuild starts by discarding the libraries, so equal bytes show that the cancellation was
    // checked before that.
    EXPECT_EQ(fileBytes(lib("m1")), before);  // not even the rebuild's deletion ran
    // A cancelled task still reports the state of the libraries, here the one the first scan left.
    EXPECT_EQ(cancelled->statusLines, first->statusLines);
}

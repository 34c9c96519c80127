// The library tasks against the local HTTPS data service: bars and back-test ticks of a contract are
// downloaded into the K-line cache and the tick store, scanned into the libraries and queried; a
// service error is named in the final text and the libraries keep what they had.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/http_test_fixture.h"
#include "app/kline_bar_series.h"
#include "app/md_http_client.h"
#include "chart/engine/series/kline_disk_cache.h"
#include "core/code_page.h"
#include "formula/pattern/pattern_query.h"
#include "formula/pattern/pattern_search.h"
#include "formula/pattern/pattern_tasks.h"
#include "formula/pattern/tick_store.h"
#include "pattern_scratch.h"

using test_http::Reply;
using test_http::Request;
using namespace tillerbay;
namespace fs = std::filesystem;

namespace {

// Appends the value's bytes as they lie in memory. Callers name T explicitly because it fixes the
// field's width on the wire, whatever type the argument has.
template <typename T>
void put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

// Writes an 8-byte header of tag and count, then 28 bytes per bar: 8 for the time, four floats and
// a 4-byte volume. The fields go in one by one so that KlineBar's own layout and its double prices
// stay out of the frame. 120 bars make 3368 bytes.
std::string barFrame(const std::vector<KlineBar>& bars) {
    std::string f;
    put<std::uint32_t>(f, kMarketFrameTag);
    put<std::int32_t>(f, static_cast<std::int32_t>(bars.size()));
    for (const KlineBar& b : bars) {
        put<std::int64_t>(f, b.time);
        for (double v : {b.open, b.high, b.low, b.close}) put<float>(f, static_cast<float>(v));
        put<std::int32_t>(f, b.volume);
    }
    return f;
}

// The header takes 24 bytes, with the tick count in its last 8. It announces kBacktestTickBytes
// per record while the body copies whole BtkTick objects, so the two sizes have to agree.
std::string tickFrame(const std::vector<BtkTick>& ticks) {
    std::string f;
    put<std::uint32_t>(f, kBacktestFrameMagic);
    put<std::uint16_t>(f, 1);
    put<std::uint16_t>(f, static_cast<std::uint16_t>(kBacktestTickBytes));
    put<std::int32_t>(f, 0);
    put<std::int32_t>(f, 0);
    put<std::int64_t>(f, static_cast<std::int64_t>(ticks.size()));
    for (const BtkTick& t : ticks) f.append(reinterpret_cast<const char*>(&t), sizeof t);
    return f;
}

// Bars of a wavy market every `step` seconds, ending an hour ago.
std::vector<KlineBar> wavyBars(int n, std::int64_t step) {
    std::vector<KlineBar> bars;
    // Rounding down to a multiple of step comes before the hour is taken off. Minute bars thus
    // stay on whole minutes, while the last daily bar lies one hour before the current UTC day
    // began.
    const std::int64_t end = static_cast<std::int64_t>(std::time(nullptr)) / step * step - 3600;
    for (int i = 0; i < n; ++i) {
        const double c = 3500 + 30 * std::sin(i * 0.05) + 9 * std::sin(i * 0.23) + (i % 11) * 0.7;
        // Open is c - 1, the high at least c + 2 and the low at most c - 2, so each bar's open and
        // close lie within its range. Prices depend on i alone; only the times follow the clock.
        bars.push_back({end - step * (n - 1 - i), c - 1, c + 2 + (i % 4), c - 2 - (i % 3), c, 10});
    }
    return bars;
}

std::vector<BtkTick> dayOfTicks(std::int32_t date, int n) {
    std::vector<BtkTick> ticks;
    for (int i = 0; i < n; ++i) {
        const int s = 9 * 3600 + i;
        BtkTick t;
        t.tradingDay = date;
        // Packs the time of day as hours, minutes, seconds and milliseconds in decimal digits: i =
        // 61 is 09:01:01 and gives 90101000. With 700 ticks, one per second, a day ends at
        // 09:11:39.
        t.time = (s / 3600) * 10000000 + (s / 60 % 60) * 100000 + (s % 60) * 1000;
        t.bid = static_cast<float>(3500 + 10 * std::sin(i * 0.03) + (i % 5));
        t.ask = t.bid + 1;
        t.bidVolume = static_cast<std::uint16_t>(1 + i % 7);
        t.askVolume = static_cast<std::uint16_t>(1 + i % 4);
        ticks.push_back(t);
    }
    return ticks;
}

// Returns the text between "key=" and the next '&'. For the last parameter find gives npos, and
// substr cuts the oversized length at the end of the string. A missing key gives an empty string,
// which the bar route answers with its final 500.
std::string queryValue(const std::string& target, const std::string& key) {
    const std::size_t at = target.find(key + "=");
    if (at == std::string::npos) return {};
    const std::size_t from = at + key.size() + 1;
    return target.substr(from, target.find('&', from) - from);
}

class PatternTasksService : public ServiceTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, because the routes below are added to its server.
        ServiceTest::SetUp();
        root = patternScratchFolder("download");
        // The K-line cache and the pattern data share one scratch folder, which keeps the test's
        // files together.
        klineRoot = std::make_unique<ScopedKlineRoot>(root.string());
        setPatternDataRoot(root.string());
        server->route("/api/v1/kline", [this](const Request& r) {
            // The flag is read on each request, so a test can bring the service down midway
            // without adding the routes again.
            if (failBars) return Reply::text(500, "{\"msg\":\"down\"}");
            const std::string period = queryValue(r.target, "period");
            if (period == "day") return Reply::text(200, barFrame(wavyBars(120, 86400)), "application/octet-stream");
            if (period == "min") return Reply::text(200, barFrame(wavyBars(1200, 60)), "application/octet-stream");
            return Reply::text(500, "{\"msg\":\"no sec5\"}");
        });
        server->route("/api/v1/btk/tick", [this](const Request&) {
            if (failBars) return Reply::text(500, "{\"msg\":\"down\"}");
            // The reply holds both days whatever range is asked for: 2 x 700 = 1400 ticks, the
            // older day first.
            std::vector<BtkTick> ticks = dayOfTicks(20240104, 700);
            const std::vector<BtkTick> next = dayOfTicks(20240105, 700);
            ticks.insert(ticks.end(), next.begin(), next.end());
            return Reply::text(200, tickFrame(ticks), "application/octet-stream");
        });
    }
    void TearDown() override {
        setPatternDataRoot("");
        ServiceTest::TearDown();
    }

    fs::path root;
    std::unique_ptr<ScopedKlineRoot> klineRoot;
    bool failBars = false;
    PatternProgressSink sink = [](std::unique_ptr<ProgressMessage>) {};
};

}  // namespace

// The steps build on each other through the files on disk: the download fills the cache and tick
// store, the scan turns them into libraries, and the query reads those. The second round repeats
// download and scan with the service down.
TEST_F(PatternTasksService, DownloadScanAndQueryAndAServerErrorLosesNoLibrary) {
    auto download = computePatternLibraryTask(kPatternTaskDownload, "rb", {"rb2410"}, 1.0, sink);
    // One refused period makes the whole task report failure, yet what did arrive is kept, as the
    // 1400 stored ticks and the later scan show.
    EXPECT_FALSE(download->ok);  // the five-second bars were refused
    EXPECT_EQ(download->message, utf8ToAcpString("下载/补齐完成 (失败: rb2410 K线下载)"));
    // The tick layer has 0 samples here because only the scan turns stored ticks into library
    // records.
    EXPECT_EQ(download->statusLines.back(), utf8ToAcpString("tick层 样本 0  (btk积累 1400 笔, 至 20240105)"));
    TickStore store;
    ASSERT_TRUE(store.open(tickStorePath("rb2410"), PatternFileMode::ReadOnly));
    EXPECT_EQ(store.ticks().size(), 1400u);
    store.close();

    auto scan = computePatternLibraryTask(kPatternTaskScan, "rb", {"rb2410"}, 1.0, sink);
    EXPECT_TRUE(scan->ok);
    EXPECT_EQ(scan->message, utf8ToAcpString("扫描建库完成"));
    PatternLibrary minute;
    ASSERT_TRUE(minute.open(patternLibraryPath("rb", "m1", "formula_v1"), "formula_v1", 2, 48, 60, PatternFileMode::ReadOnly));
    EXPECT_GT(minute.recordCount(), 500u);
    minute.close();
    PatternLibrary tick;
    ASSERT_TRUE(tick.open(patternLibraryPath("rb", "tick", "micro_v1"), "micro_v1", 1, 33, 300, PatternFileMode::ReadOnly));
    EXPECT_GT(tick.recordCount(), 100u);
    tick.close();
    // An empty 15-second layer does not fail the scan, which reported ok above.
    EXPECT_EQ(scan->statusLines[0], utf8ToAcpString("15秒层  样本 0"));

    const auto answer = computePatternQuery("rb2410", "rb", 1.0, 5, 30, 0);
    EXPECT_TRUE(answer->layers[1].valid);
    EXPECT_FALSE(answer->matches.empty());
    // rfind with position 0 can match only at the start, so this is a prefix test. The text for an
    // empty library has the same prefix and is therefore ruled out separately.
    EXPECT_EQ(answer->layers[3].text.rfind("tick: ", 0), 0u);
    EXPECT_NE(answer->layers[3].text, utf8ToAcpString("tick: 库为空(先扫描建库)"));

    // The service fails: the failure is named and the libraries and store keep their bytes.
    const auto libraryBytes = fileBytes(patternLibraryPath("rb", "m1", "formula_v1"));
    // The snapshots are taken after the scan and the query, so the comparisons below cover only
    // what the failed download does.
    const auto storeBytes = fileBytes(tickStorePath("rb2410"));
    failBars = true;
    auto failed = computePatternLibraryTask(kPatternTaskDownload, "rb", {"rb2410"}, 1.0, sink);
    EXPECT_FALSE(failed->ok);
    // Both routes now refuse, so the tick download is named after the bar download that had
    // already failed in the first round.
    EXPECT_EQ(failed->message, utf8ToAcpString("下载/补齐完成 (失败: rb2410 K线下载, rb2410 btk下载)"));
    EXPECT_EQ(fileBytes(patternLibraryPath("rb", "m1", "formula_v1")), libraryBytes);
    EXPECT_EQ(fileBytes(tickStorePath("rb2410")), storeBytes);
    // The service is still down, so this scan has only the files on disk to work from. Equal
    // status lines also show that scanning the same data twice does not add to the sample counts.
    auto rescan = computePatternLibraryTask(kPatternTaskScan, "rb", {"rb2410"}, 1.0, sink);
    EXPECT_EQ(rescan->statusLines, scan->statusLines);
}

#include "app/md_http_client.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "app/backtest_tick_frame.h"
#include "app/http_test_fixture.h"
#include "platform/os/debug_output.h"

using test_http::Reply;
using test_http::Request;
using test_http::tickFrame;

namespace {

template <typename T>
void put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

std::string barFrame(const std::vector<KlineBar>& bars, int announce = -1) {
    std::string f;
    put<std::uint32_t>(f, kMarketFrameTag);
    put<std::int32_t>(f, announce >= 0 ? announce : static_cast<std::int32_t>(bars.size()));
    for (const KlineBar& b : bars) {
        put<std::int64_t>(f, b.time);
        for (double v : {b.open, b.high, b.low, b.close}) put<float>(f, static_cast<float>(v));
        put<std::int32_t>(f, b.volume);
    }
    return f;
}

std::string snapshotFrame(const std::vector<std::string>& codes, std::int32_t recSize = 288) {
    std::string f;
    put<std::uint32_t>(f, kMarketFrameTag);
    put<std::int32_t>(f, static_cast<std::int32_t>(codes.size()));
    for (const std::string& code : codes) {
        put<std::int32_t>(f, recSize);
        std::string record(static_cast<std::size_t>(recSize), '\0');
        std::memcpy(record.data(), code.data(), std::min<std::size_t>(code.size(), 31));
        const double last = 4321.5;
        std::memcpy(record.data() + 48, &last, 8);
        f += record;
    }
    return f;
}

std::vector<std::string> split(const std::string& text, char by) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(by, from);
        out.push_back(text.substr(from, at - from));
        if (at == std::string::npos) return out;
        from = at + 1;
    }
}

std::string queryValue(const std::string& target, const std::string& key) {
    const std::size_t q = target.find('?');
    if (q == std::string::npos) return {};
    for (const std::string& pair : split(target.substr(q + 1), '&'))
        if (pair.rfind(key + "=", 0) == 0) return pair.substr(key.size() + 1);
    return {};
}

class MdHttpClientTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        setWebServiceHosts({"https://api.invalid", "", server->base()});  // the data base wins
    }
};

// A stand-in for the K-line disk cache.
class MemoryStore : public KlineCacheStore {
public:
    std::map<std::pair<std::string, int>, KlineBarSeries> series;
    std::map<std::pair<std::string, int>, std::int64_t> lastTimes;
    int writes = 0;

    std::optional<KlineBarSeries> loadSeries(const KlineContractRef& c, int p) override {
        auto it = series.find({c.code, p});
        if (it == series.end()) return std::nullopt;
        return it->second;
    }
    std::int64_t readLastRecordTime(const KlineContractRef& c, int p) override {
        auto it = lastTimes.find({c.code, p});
        return it == lastTimes.end() ? 0 : it->second;
    }
    void appendLastRecordToDisk(const KlineContractRef& c, int p, const KlineBarSeries& s) override {
        ++writes;
        series[{c.code, p}] = s;
    }
};

const std::vector<KlineBar> kMinuteBars = {
    {1704762000, 10, 12, 9, 11, 5},  // 2024-01-09 09:00 China
    {1704762060, 11, 13, 10, 12, 6},
    {1704762300, 12, 15, 12, 14, 7},  // 09:05, the next 5-minute bucket
};

TEST_F(MdHttpClientTest, BarsAreReadFromAWholeFrameWithTheContractEncoded) {
    server->route("/api/v1/kline", [](const Request&) { return Reply::text(200, barFrame(kMinuteBars), "application/octet-stream"); });
    g_testWebToken = "tok";
    auto series = fetchKlineBars("rb2405&x", 6, -300);
    ASSERT_TRUE(series);
    EXPECT_EQ(series->name, "rb2405&x");
    EXPECT_EQ(series->periodCode, 6);
    EXPECT_EQ(series->zoneOffset, 28'800);
    ASSERT_EQ(series->size(), 3u);
    EXPECT_EQ(series->bars[1].time, 1704762060);
    EXPECT_DOUBLE_EQ(series->bars[1].high, 13);
    EXPECT_EQ(series->bars[2].volume, 7);
    const Request sent = server->requests().at(0);
    EXPECT_EQ(sent.target, "/api/v1/kline?contract=rb2405%26x&period=min&begin=-300&format=bin");
    EXPECT_EQ(sent.headers.at("authorization"), "Bearer tok");
    EXPECT_EQ(fetchKlineBars("x", 16, 0, 7)->zoneOffset, 0);
    EXPECT_EQ(queryValue(server->requests().at(1).target, "period"), "day");
}

TEST_F(MdHttpClientTest, ALongerPeriodIsResampledFromTheServiceSeries) {
    server->route("/api/v1/kline", [](const Request&) { return Reply::text(200, barFrame(kMinuteBars)); });
    auto series = fetchKlineBars("rb2405", 8, 0);
    ASSERT_TRUE(series);
    EXPECT_EQ(series->periodCode, 8);
    ASSERT_EQ(series->size(), 2u);
    EXPECT_EQ(series->bars[0].time, 1704762000);
    EXPECT_DOUBLE_EQ(series->bars[0].open, 10);
    EXPECT_DOUBLE_EQ(series->bars[0].high, 13);
    EXPECT_DOUBLE_EQ(series->bars[0].low, 9);
    EXPECT_DOUBLE_EQ(series->bars[0].close, 12);
    EXPECT_EQ(series->bars[0].volume, 11);
}

TEST_F(MdHttpClientTest, AnythingButAWholeBarFrameGivesNoSeries) {
    const std::string frame = barFrame(kMinuteBars);
    const std::string badTime = barFrame({{-5, 1, 1, 1, 1, 1}});
    // Each base (a path prefix of the test server) misbehaves its own way.
    server->route("/over/api/v1/kline", [&](const Request&) { return Reply::text(200, barFrame(kMinuteBars, 4)); });
    server->route("/json/api/v1/kline", [&](const Request&) { return Reply::text(401, "{\"code\":401}"); });
    server->route("/error/api/v1/kline", [&](const Request&) { return Reply::text(500, frame); });
    server->route("/time/api/v1/kline", [&](const Request&) { return Reply::text(200, badTime); });
    server->route("/cut/api/v1/kline", [&](const Request&) {
        Reply r = Reply::text(200, frame);
        r.truncateAfter = 40;
        return r;
    });
    for (const char* path : {"/over", "/json", "/error", "/time", "/cut"}) {
        setWebServiceHosts({"", "", server->base() + path});
        EXPECT_FALSE(fetchKlineBars("rb2405", 6, 0)) << path;
    }
    const std::size_t before = server->requestCount();
    for (int unserved : {0, 1, 5, 21}) EXPECT_FALSE(fetchKlineBars("rb2405", unserved, 0)) << unserved;
    EXPECT_EQ(server->requestCount(), before);
}

TEST_F(MdHttpClientTest, LogLinesCarryNeitherTheTokenNorTheReplies) {
    server->route("/api/v1/kline", [](const Request&) { return Reply::text(401, "{\"msg\":\"BODY-TEXT\"}"); });
    server->route("/api/v1/hqmarket", [](const Request&) { return Reply::text(401, "{\"msg\":\"BODY-TEXT\"}"); });
    server->route("/api/v1/btk/tick", [](const Request&) { return Reply::text(200, ""); });
    g_testWebToken = "SECRET-TOKEN";
    platform::os::DebugCapture capture;
    EXPECT_FALSE(fetchKlineBars("rb2405", 6, 0));
    std::vector<MarketSnapshotRecord> out;
    EXPECT_FALSE(fetchMarketSnapshots({"rb2405"}, out));
    BacktestTickSet set;
    EXPECT_FALSE(fetchBacktestTicks("rb2405", 0, 0, set));
    EXPECT_TRUE(capture.contains("rb2405"));  // the lines were written
    EXPECT_FALSE(capture.contains("SECRET-TOKEN"));
    EXPECT_FALSE(capture.contains("BODY-TEXT"));
}

TEST(KlineBeginTime, FollowsThePeriodAndTheCache) {
    const std::int64_t now = 1'700'000'000;
    struct Case {
        int code;
        bool full;
        std::int64_t last;
        std::int64_t begin;
    } cases[] = {
        {6, false, 1000, 700},          {16, false, 1000, 1000},        {5, false, 1000, 1000},
        {2, true, 1000, now - 432'000}, {2, false, 0, now - 518'700},   {3, false, 0, -300},
        {4, true, 0, now - 432'000},    {6, false, 0, now - 8'640'300}, {8, false, 0, -300},
        {15, true, 99, -300},           {16, false, 0, now - 94'608'000}, {17, false, 0, 0},
        {20, true, 5, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(klineBeginTime(c.code, c.full, c.last, now), c.begin) << c.code;
}

TEST(BarSeriesHash, ChangesWithTheCountAndEveryBar) {
    EXPECT_EQ(barSeriesHash(nullptr), 0u);
    KlineBarSeries s;
    const std::uint64_t empty = barSeriesHash(&s);
    EXPECT_NE(empty, 0u);
    s.bars = kMinuteBars;
    const std::uint64_t full = barSeriesHash(&s);
    EXPECT_NE(full, empty);
    s.bars[2].volume += 1;
    EXPECT_NE(barSeriesHash(&s), full);
    s.bars[2].volume -= 1;
    EXPECT_EQ(barSeriesHash(&s), full);
}

TEST_F(MdHttpClientTest, TheCacheIsWrittenOnlyFromAChangedWholeAnswer) {
    std::string frame = barFrame(kMinuteBars);
    bool cut = false;
    server->route("/api/v1/kline", [&](const Request&) {
        Reply r = Reply::text(200, frame);
        if (cut) r.truncateAfter = 20;
        return r;
    });
    MemoryStore store;
    const KlineContractRef future{"rb2405", 2, 1};
    refreshKlineCache(store, future, 8, false);  // no cached minute file: asks for everything
    EXPECT_EQ(queryValue(server->requests().back().target, "begin"), "-300");
    ASSERT_EQ(store.writes, 1);
    EXPECT_EQ(store.series.at({"rb2405", 8}).size(), 2u);
    refreshKlineCache(store, future, 8, false);  // unchanged: no write
    EXPECT_EQ(store.writes, 1);
    cut = true;
    frame = barFrame({{1704762600, 1, 1, 1, 1, 1}});
    refreshKlineCache(store, future, 8, false);  // a cut answer never reaches the cache
    EXPECT_EQ(store.writes, 1);
    cut = false;
    refreshKlineCache(store, future, 8, false);  // merged into the cached bars
    ASSERT_EQ(store.writes, 2);
    EXPECT_EQ(store.series.at({"rb2405", 8}).size(), 3u);
    refreshKlineCache(store, future, 8, true);  // full: replaced
    EXPECT_EQ(store.series.at({"rb2405", 8}).size(), 1u);
}

TEST_F(MdHttpClientTest, TheContractKindDecidesWhatIsDownloaded) {
    server->route("/api/v1/kline", [](const Request&) { return Reply::text(200, barFrame(kMinuteBars)); });
    MemoryStore store;
    refreshKlineCache(store, {"rb2405", 2, 1}, 5, false);      // 30 s of a future: not served
    refreshKlineCache(store, {"10005000.ss", 1, 5}, 6, false);  // stock option with an exchange suffix
    refreshKlineCache(store, {"rb2405", 4, 1}, 6, false);      // other kinds
    refreshKlineCache(store, {"rb2405", 2, 1}, 0, false);      // ticks
    EXPECT_EQ(server->requestCount(), 0u);
    EXPECT_EQ(store.writes, 0);
    // 5 s and 30 s of a stock: minute bars stand in, cached as minute bars only.
    for (int seconds : {2, 5}) {
        SCOPED_TRACE(seconds);
        refreshKlineCache(store, {"510050.ss", 0, 5}, seconds, false);
        EXPECT_EQ(queryValue(server->requests().back().target, "period"), "min");
        EXPECT_EQ(store.series.count({"510050.ss", seconds}), 0u) << "no seconds cache holds minute bars";
    }
    ASSERT_EQ(server->requestCount(), 2u);
    ASSERT_EQ(store.writes, 1) << "the second download changed nothing";
    EXPECT_EQ(store.series.at({"510050.ss", 6}).periodCode, 6);
    EXPECT_EQ(store.series.at({"510050.ss", 6}).size(), 3u);
}

TEST_F(MdHttpClientTest, SnapshotsGoAsOneGetUpTo20CodesAndAsPostsOf500Beyond) {
    server->route("/api/v1/hqmarket", [](const Request& r) {
        const std::string list = r.method == "GET" ? queryValue(r.target, "contract") : r.body;
        return Reply::text(200, snapshotFrame(split(list, ',')));
    });
    auto codes = [](int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back("c" + std::to_string(i));
        return out;
    };
    std::vector<MarketSnapshotRecord> out;
    ASSERT_TRUE(fetchMarketSnapshots(codes(20), out));
    EXPECT_EQ(out.size(), 20u);
    EXPECT_STREQ(out[3].code, "c3");
    EXPECT_DOUBLE_EQ(out[3].lastPrice, 4321.5);
    ASSERT_EQ(server->requestCount(), 1u);
    EXPECT_EQ(server->requests()[0].method, "GET");

    ASSERT_TRUE(fetchMarketSnapshots(codes(21), out));
    EXPECT_EQ(out.size(), 21u);
    ASSERT_EQ(server->requestCount(), 2u);
    EXPECT_EQ(server->requests()[1].method, "POST");
    EXPECT_EQ(server->requests()[1].target, "/api/v1/hqmarket?format=bin");

    ASSERT_TRUE(fetchMarketSnapshots(codes(1001), out));
    EXPECT_EQ(out.size(), 1001u);
    const auto all = server->requests();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(split(all[2].body, ',').size(), 500u);
    EXPECT_EQ(split(all[3].body, ',').size(), 500u);
    EXPECT_EQ(all[4].body, "c1000");
    EXPECT_FALSE(fetchMarketSnapshots({}, out));
    EXPECT_FALSE(fetchMarketSnapshots({"", ""}, out));
}

TEST(SnapshotFrame, LongerRecordsAreSkippedPastShorterOnesRejectTheFrame) {
    std::vector<MarketSnapshotRecord> out;
    std::string error;
    const std::string newer = snapshotFrame({"ag2406", "au2406"}, 300);
    ASSERT_TRUE(parseSnapshotFrame(newer.data(), newer.size(), out, error));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_STREQ(out[1].code, "au2406");

    struct Case {
        std::string frame;
        const char* error;
    } cases[] = {
        {std::string("abc"), "响应过短(帧头至少 8 字节)"},
        {std::string("{\"code\":1,\"msg\":\"x\"}"), "帧头 tag 不符(多半是服务端回了 JSON 错误体)"},
        {snapshotFrame({"a"}).substr(0, 4) + std::string("\xff\xff\xff\xff", 4), "count 为负, 帧损坏"},
        {snapshotFrame({"a"}).substr(0, 4) + std::string("\x01\0\0\0", 4) + "ab", "记录头被截断"},
        {snapshotFrame({"a"}, 200), "recSize 小于本地记录长度(服务端版本更旧, 缺字段无从补)"},
        {snapshotFrame({"a"}).substr(0, 200), "recSize 越界(记录被截断)"},
    };
    for (const Case& c : cases) {
        out.assign(1, MarketSnapshotRecord{});
        EXPECT_FALSE(parseSnapshotFrame(c.frame.data(), c.frame.size(), out, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(out.size(), 1u);  // what was there before stays, the frame adds nothing
    }
    const std::string empty = snapshotFrame({});
    EXPECT_TRUE(parseSnapshotFrame(empty.data(), empty.size(), out, error));
}

TEST_F(MdHttpClientTest, BacktestTicksAskForTheWholeHistoryAndKeepTheHeaderValue) {
    const std::vector<BacktestTick> ticks = {{20240109, 90000500, 100.5f, 101.f, 3, 4}, {20240109, 210000000, 99.f, 99.5f, 1, 2}};
    server->route("/api/v1/btk/tick", [&](const Request&) { return Reply::text(200, tickFrame(ticks, 2)); });
    BacktestTickSet set;
    ASSERT_TRUE(fetchBacktestTicks("SR405", 0, -1, set));
    EXPECT_TRUE(set.ok);
    EXPECT_EQ(set.headerValue, 77);
    ASSERT_EQ(set.ticks.size(), 2u);
    EXPECT_EQ(set.ticks[0].time, 90000500);
    EXPECT_FLOAT_EQ(set.ticks[0].bid, 100.5f);
    EXPECT_EQ(set.ticks[1].askVolume, 2);
    EXPECT_EQ(server->requests()[0].target, "/api/v1/btk/tick?contract=SR405&beginDate=0&endDate=99999999&format=bin");
    EXPECT_FALSE(fetchBacktestTicks("", 0, 0, set));

    const std::string more = tickFrame(ticks, 5);  // announces more than it holds: what is there counts
    ASSERT_TRUE(parseBacktestTickFrame(more.data(), more.size(), set));
    EXPECT_EQ(set.ticks.size(), 2u);
    for (const std::string& bad : {tickFrame(ticks, 2, 0x1234), tickFrame(ticks, 2, kBacktestFrameMagic, 24),
                                   tickFrame(ticks, -1), std::string(23, '\0')}) {
        EXPECT_FALSE(parseBacktestTickFrame(bad.data(), bad.size(), set));
        EXPECT_FALSE(set.ok);
        EXPECT_TRUE(set.ticks.empty());
    }
}

}  // namespace

// The quadrant job on the real back end with the simulated CTP, in one process: the favourites come
// from the back end's favourites query, the day bars from a local HTTPS server standing in for the data
// service. A favourite whose cached bars are already current keeps its item (the download is merged
// into the cache), and a failed service leaves the cache as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "app/http_test_fixture.h"
#include "app/md_http_client.h"
#include "backend/backend_bootstrap.h"
#include "backend/favorite_commands.h"
#include "chart/engine/series/kline_disk_cache.h"
#include "contract/zr_contract.h"
#include "formula/quadrant/rotation_job.h"
#include "pattern_scratch.h"
#include "transport/paper_loopback_boot.h"
#include "transport/proxy/loopback_proxy.h"

using test_http::Reply;
using test_http::Request;
using namespace tillerbay;

namespace {

constexpr const char* kUser = "quadrant-user";
const std::int64_t kLastDay = static_cast<std::int64_t>(std::time(nullptr)) / 86400 * 86400 - 2 * 86400;

template <typename T>
void put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

// n day bars ending two days ago; the close drifts by `drift` a day.
std::vector<KlineBar> dayBars(int n, double drift) {
    std::vector<KlineBar> bars;
    for (int i = 0; i < n; ++i) {
        const double c = 3000 + drift * i + 20 * ((i % 9) - 4);
        bars.push_back({kLastDay - 86400LL * (n - 1 - i), c, c + 5, c - 5, c, 100});
    }
    return bars;
}

std::string barFrame(const std::vector<KlineBar>& bars, std::int64_t begin) {
    std::string body;
    std::int32_t n = 0;
    for (const KlineBar& b : bars) {
        if (b.time < begin) continue;
        put<std::int64_t>(body, b.time);
        for (double v : {b.open, b.high, b.low, b.close}) put<float>(body, static_cast<float>(v));
        put<std::int32_t>(body, b.volume);
        ++n;
    }
    std::string f;
    put<std::uint32_t>(f, kMarketFrameTag);
    put<std::int32_t>(f, n);
    return f + body;
}

std::string queryValue(const std::string& target, const std::string& key) {
    const std::size_t at = target.find(key + "=");
    if (at == std::string::npos) return {};
    const std::size_t from = at + key.size() + 1;
    return target.substr(from, target.find('&', from) - from);
}

QKFavoriteContract favourite(const char* code, int type, int multiLeg = 0) {
    QKFavoriteContract f{};
    std::snprintf(f.userId, sizeof f.userId, "%s", kUser);
    std::snprintf(f.accountId, sizeof f.accountId, "PAPERCTP");
    std::snprintf(f.contract, sizeof f.contract, "%s", code);
    f.contractType = type;
    f.isMultiLeg = multiLeg;
    return f;
}

KlineContractRef futuresRef(const char* code) {
    const ZRContract contract(code, 2);
    return klineContractRefOf(contract);
}

class QuadrantPanePaper : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        klineRoot = std::make_unique<ScopedKlineRoot>(patternScratchFolder("quadrant").string());
        server->route("/api/v1/kline", [this](const Request& r) {
            if (failBars) return Reply::text(500, "{\"msg\":\"down\"}");
            const std::string code = queryValue(r.target, "contract");
            const std::int64_t begin = std::stoll(queryValue(r.target, "begin"));
            const int n = code == "ag2412" ? 200 : code == "au2412" ? 116 : code == "zn2412" ? 160 : 0;
            return Reply::text(200, barFrame(dayBars(n, 1.5), begin), "application/octet-stream");
        });
    }
    std::unique_ptr<ScopedKlineRoot> klineRoot;
    std::atomic<bool> failBars{false};
};

}  // namespace

TEST(QuadrantPaneJob, WithoutTheClientProxyTheQueryFails) {
    const std::unique_ptr<RrgResult> r = computeRrgResult(kUser);
    EXPECT_TRUE(r->items.empty());
    EXPECT_EQ(r->message, "自选列表查询失败");
}

TEST_F(QuadrantPanePaper, FavouritesFromTheBackEndAndCachedBarsMergedWithTheDownload) {
    transport_test::PaperLoopbackBoot paper;
    ASSERT_NO_FATAL_FAILURE(paper.boot());
    auto proxy = proxy_test::installLoopbackProxy(29741, 29742);
    ASSERT_TRUE(proxy) << "the loopback clients connected";
    struct Guard {
        std::function<void()> run;
        ~Guard() { run(); }
    } guard{[&] {
        backendShutdown();
        TransportFactory::shutdownLoopback();
        proxy_test::uninstallLoopbackProxy();
        proxy.reset();
    }};
    // zn2412's cache holds all but its last ten bars; the service then sends only what follows.
    {
        KlineBarSeries cached;
        cached.periodCode = 16;
        cached.bars = dayBars(160, 1.5);
        cached.bars.resize(150);
        KlineDiskCache::instance().appendLastRecordToDisk(futuresRef("zn2412"), 16, cached);
    }
    for (const QKFavoriteContract& f :
         {favourite("AG2412", 2), favourite("ag2412", 2), favourite("au2412", 2), favourite("cu2412C3000", 3),
          favourite("rb2410", 2, 1), favourite("zn2412", 2)})
        ASSERT_EQ(proxy->saveFavoriteContract(f), 0) << f.contract;

    const std::unique_ptr<RrgResult> r = computeRrgResult(kUser);
    EXPECT_TRUE(r->message.empty());
    ASSERT_EQ(r->items.size(), 2u);
    EXPECT_EQ(r->items[0].code, "ag2412");
    EXPECT_EQ(r->items[0].points.size(), 96u);  // bars 104 to 199
    EXPECT_EQ(r->items[1].code, "zn2412");
    EXPECT_EQ(r->items[1].points.size(), 56u);
    EXPECT_EQ(r->items[1].points.back().time, static_cast<std::int32_t>(kLastDay));
    std::optional<KlineBarSeries> zn = KlineDiskCache::instance().loadSeries(futuresRef("zn2412"), 16);
    ASSERT_TRUE(zn.has_value());
    EXPECT_EQ(zn->bars.size(), 160u);
    EXPECT_EQ(KlineDiskCache::instance().readLastRecordTime(futuresRef("zn2412"), 16), kLastDay);

    // The service fails: no favourite qualifies, and the cache keeps what it had.
    failBars = true;
    const std::unique_ptr<RrgResult> failed = computeRrgResult(kUser);
    EXPECT_TRUE(failed->items.empty());
    EXPECT_EQ(failed->message, "自选列表没有可用的期货合约(单腿且K线足够)");
    zn = KlineDiskCache::instance().loadSeries(futuresRef("zn2412"), 16);
    ASSERT_TRUE(zn.has_value());
    EXPECT_EQ(zn->bars.size(), 160u);
}

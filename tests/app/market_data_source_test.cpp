// The road every market-data request takes: the installed source, chosen once by the program from the
// data host it is given; no host means no HTTP request at all, and a host that cannot be reached
// means one notice and the local data from then on.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/http_client.h"
#include "app/market_data_source.h"
#include "app/md_http_client.h"
#include "app/web_service_context.h"
#include "backend/backend_bootstrap.h"
#include "core/code_page.h"
#include "platform/os/debug_output.h"

namespace {

// Answers every request with one bar, one snapshot and one tick, and counts the requests.
class CountingSource final : public MarketDataSource {
public:
    std::string describe() const override { return "计数源"; }
    std::optional<KlineBarSeries> fetchKlineBars(const std::string& contract, int periodCode, std::int64_t,
                                                 int) override {
        ++requests;
        KlineBarSeries s;
        s.name = contract;
        s.periodCode = periodCode;
        s.bars.push_back(KlineBar{1'700'000'000, 1, 2, 0.5, 1.5, 7});
        return s;
    }
    bool fetchMarketSnapshots(const std::vector<std::string>& codes,
                              std::vector<tillerbay::MarketSnapshotRecord>& out) override {
        ++requests;
        out.assign(1, tillerbay::MarketSnapshotRecord{});
        std::snprintf(out[0].code, sizeof out[0].code, "%s", codes.front().c_str());
        return true;
    }
    bool fetchBacktestTicks(const std::string&, int, int, BacktestTickSet& set) override {
        ++requests;
        set = BacktestTickSet{true, 0, {BacktestTick{20240610, 90000000, 1, 2, 3, 4}}};
        return true;
    }
    std::atomic<int> requests{0};
};

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class MarketDataSourceTest : public ::testing::Test {
protected:
    void SetUp() override { savedHosts_ = webServiceHosts(); }
    void TearDown() override {
        installMarketDataSource(nullptr);
        setWebServiceHosts(savedHosts_);
    }

    // Installs the program's source over `local` and counts the notices it raises.
    void installProgram(const std::shared_ptr<CountingSource>& local) {
        installProgramMarketDataSource([local] { return local; }, [this](const std::string& text) {
            ++notices;
            lastNotice = text;
        });
    }

    std::atomic<int> notices{0};
    std::string lastNotice;

private:
    WebServiceHosts savedHosts_;
};

TEST_F(MarketDataSourceTest, WithoutAHostTheLocalSourceAnswersAndNothingGoesOverHttp) {
    setWebServiceHosts({});
    platform::os::DebugCapture trace;
    auto local = std::make_shared<CountingSource>();
    installProgram(local);
    decideMarketDataSource();
    decideMarketDataSource();  // the choice is made once

    const auto bars = fetchKlineBars("rb2410", 6, 0);
    std::vector<tillerbay::MarketSnapshotRecord> snapshots;
    BacktestTickSet ticks;
    EXPECT_TRUE(bars.has_value());
    EXPECT_TRUE(fetchMarketSnapshots({"rb2410"}, snapshots));
    EXPECT_TRUE(fetchBacktestTicks("rb2410", 0, 0, ticks));
    EXPECT_EQ(local->requests.load(), 3);

    const std::string log = trace.joined();
    EXPECT_EQ(countOf(log, utf8ToAcp("[行情来源]")), 1u) << log;
    EXPECT_TRUE(trace.contains(utf8ToAcp("计数源"))) << "the trace line names the source: " << log;
    EXPECT_EQ(log.find("/api/v1/"), std::string::npos) << "no request URL was traced: " << log;
    EXPECT_EQ(log.find("resolve"), std::string::npos) << log;
    EXPECT_EQ(notices.load(), 0);
}

TEST_F(MarketDataSourceTest, TheHttpClientWithoutAHostRefusesEveryRequestUnsent) {
    setWebServiceHosts({});
    platform::os::DebugCapture trace;
    std::vector<tillerbay::MarketSnapshotRecord> snapshots;
    BacktestTickSet ticks;
    EXPECT_FALSE(httpFetchKlineBars("rb2410", 6, 0).has_value());
    EXPECT_EQ(lastDataServiceTransportCode(), kHttpNoHost);
    EXPECT_FALSE(httpFetchMarketSnapshots({"rb2410", "m2409"}, snapshots));
    EXPECT_EQ(lastDataServiceTransportCode(), kHttpNoHost);
    EXPECT_FALSE(httpFetchBacktestTicks("rb2410", 0, 0, ticks));
    EXPECT_EQ(lastDataServiceTransportCode(), kHttpNoHost);
    // With no source installed the free functions are the HTTP client, which sends nothing either.
    EXPECT_FALSE(fetchKlineBars("rb2410", 6, 0).has_value());
    const std::string log = trace.joined();
    EXPECT_EQ(log.find("/api/v1/"), std::string::npos) << log;
    EXPECT_EQ(log.find("curl_easy_perform"), std::string::npos) << log;
}

TEST_F(MarketDataSourceTest, AnUnreachableHostGivesOneNoticeThenTheLocalDataForGood) {
    // Port 1 of the loopback address refuses the connection at once.
    setWebServiceHosts({"", "", "https://127.0.0.1:1"});
    platform::os::DebugCapture trace;
    auto local = std::make_shared<CountingSource>();
    installProgram(local);
    decideMarketDataSource();
    EXPECT_TRUE(trace.contains("https://127.0.0.1:1")) << "the trace line names the host: " << trace.joined();

    const auto first = fetchKlineBars("rb2410", 6, 0);
    ASSERT_TRUE(first.has_value()) << "the request that found the host unreachable is answered locally";
    EXPECT_EQ(first->bars.size(), 1u);
    std::vector<tillerbay::MarketSnapshotRecord> snapshots;
    BacktestTickSet ticks;
    EXPECT_TRUE(fetchMarketSnapshots({"rb2410"}, snapshots));
    EXPECT_TRUE(fetchBacktestTicks("rb2410", 0, 0, ticks));
    EXPECT_TRUE(fetchKlineBars("m2409", 16, 0).has_value());

    EXPECT_EQ(notices.load(), 1);
    EXPECT_FALSE(lastNotice.empty());
    EXPECT_EQ(local->requests.load(), 4);
    EXPECT_EQ(countOf(trace.joined(), "/api/v1/"), 1u) << "only the first request tried the host: " << trace.joined();
}

TEST(UnreachableHostCode, TellsAMissingHostFromAnUnusableAnswer) {
    for (int code : {6, 7, 28, 35}) EXPECT_TRUE(isUnreachableHostCode(code)) << code;
    for (int code : {0, kHttpAborted, kHttpNoHost, 22, 56}) EXPECT_FALSE(isUnreachableHostCode(code)) << code;
}

}  // namespace

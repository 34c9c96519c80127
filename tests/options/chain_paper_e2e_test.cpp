// The option chain on the real back end with the simulated CTP, in one process: the replay day lists
// calls and puts of two expiries of rb; the chain is built from the front end's contract tables once
// the paper account has logged in; day bars and snapshots come from a local HTTPS server standing in
// for the data service (two options only from their day-bar files, then an empty reply); each expiry's
// live smile, ATM and 25-delta volatilities are checked against values computed here from the served
// prices, and a long straddle of two of the options against its curves, totals and marks by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/http_client.h"
#include "app/https_test_server.h"
#include "app/md_http_client.h"
#include "backend/backend_bootstrap.h"
#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"
#include "core/china_time.h"
#include "options/chain/chain_measures.h"
#include "data_window.h"
#include "paper_option_day.h"
#include "options/chain/overview_data.h"
#include "options/payoff/payoff_model.h"
#include "options/pricing/black_scholes.h"
#include "options/pricing/trading_days.h"
#include "platform/os/code_page.h"
#include "platform/os/debug_output.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "transport/paper_loopback_boot.h"
#include "transport/proxy/loopback_proxy.h"

namespace {

using namespace options;
using namespace option_day;
namespace fs = std::filesystem;
namespace ui = platform::ui;
using namespace std::chrono_literals;
using tillerbay::ZRContract;

TEST(OptionChainPaperEndToEnd, ChainMeasuresAndAStraddleFromServedPrices) {
    transport_test::PaperLoopbackBoot paper;
    ASSERT_NO_FATAL_FAILURE(paper.boot());
    const fs::path root = paper.root.path();
    writeOptionDayContracts(root);
    ui::testing::StartOffscreen();
    proxy_test::QueuePoster uiPoster;
    auto proxy = proxy_test::installLoopbackProxy(29611, 29612);
    ASSERT_TRUE(proxy) << "the loopback clients connected";
    std::unique_ptr<test_http::HttpsTestServer> server;
    std::unique_ptr<DataWindow> window;
    std::unique_ptr<OptionOverviewData> data;
    std::vector<std::unique_ptr<ZRContract>> underlyings;
    // Taken down in this order on every way out of the test.
    struct Guard {
        std::function<void()> run;
        ~Guard() { run(); }
    } guard{[&] {
        if (data) data->close();
        if (window) window->destroyWindow();
        data.reset();
        window.reset();
        if (server) server->stop();
        setHttpCaFile({});
        backendShutdown();
        TransportFactory::shutdownLoopback();
        proxy_test::uninstallLoopbackProxy();
        for (auto& m : uiPoster.drain()) {
            if (m.message == kUiNoticeMessageCode) delete static_cast<tillerbay::UiNotice*>(m.lParam);
        }
        proxy.reset();
        tillerbay::frontendAccountList.reset();
        tillerbay::resetFrontendContractTables();
    }};
    tillerbay::resetFrontendContractTables();
    std::vector<std::vector<std::string>> released;
    proxy->setPostLoginHandler([&](const ContractTables::AccountList& a) { released.push_back(a); });
    auto pumpBoth = [&](const std::function<bool()>& done, int ms = 20000) {
        return ui::testing::PumpUntil([&] {
            for (auto& m : uiPoster.drain()) {
                if (m.message == kUiNoticeMessageCode) delete static_cast<tillerbay::UiNotice*>(m.lParam);
            }
            return done();
        }, ms);
    };
    std::string text;
    std::int32_t code = 0;
    ASSERT_TRUE(proxy->StartAccount(kPaperAccountId, &text, &code)) << text;
    ASSERT_TRUE(pumpBoth([&] { return proxy->isAccountLoggedIn(kPaperAccountId) && !released.empty(); }))
        << "the paper account logged in and its contract table reached the front end";
    joinFinishedLoginThreadsForTest();
    ASSERT_NE(tillerbay::findContractTradeInfo("rb2604C3500", 3, 4), nullptr);

    // The data service.
    Service service;
    ASSERT_NO_FATAL_FAILURE(service.price(root));
    fs::create_directories(root / "https");
    server = std::make_unique<test_http::HttpsTestServer>((root / "https").string());
    service.serve(*server);
    // The overview's data part on a window, its day bars from the service, at a fixed time.
    std::atomic<std::int64_t> now{kNow};
    OverviewDataSources sources = defaultOverviewDataSources();
    sources.root = root.string();
    sources.downloadDayBars = [](const ZRContract&) {};
    sources.completeDayBars = [](const ZRContract&) {};
    sources.loadDaySeries = [](const ZRContract& c) { return fetchKlineBars(c.contract, kDayPeriod, 0, 4); };
    sources.now = [&] { return now.load(); };
    listOptionUnderlyings(underlyings);
    sources.queryUnderlyings = [&](int, const char*) {
        std::vector<const ZRContract*> out;
        for (const auto& u : underlyings) out.push_back(u.get());
        return out;
    };
    static const bool registered = ui::RegisterClass(ui::WNDCLASS{"KsOptionChainE2E", 0, nullptr, nullptr});
    (void)registered;
    window = std::make_unique<DataWindow>();
    ASSERT_TRUE(window->create("KsOptionChainE2E", u"chain", ui::WS_POPUP, 0, ui::RECT{0, 0, 100, 100}, nullptr));
    data = std::make_unique<OptionOverviewData>(sources);
    data->interestRate = kRate;
    data->bindWindow(window->hwnd());
    window->data = data.get();
    ZRContract product("rb", tillerbay::kContractFutureOption);
    product.exchange_type = 4;
    ASSERT_TRUE(data->setProduct(product));
    OptionChain& chain = *data->chain();
    ASSERT_EQ(chain.underlyings.size(), 2u);
    data->selectExpiry(-1);
    ASSERT_TRUE(pumpBoth([&] { return !data->loading() && chain.seriesByCode.size() == 2 + 36; }))
        << chain.seriesByCode.size() << " day series";
    ASSERT_TRUE(pumpBoth([&] { return chain.quotesByCode.size() >= 38; })) << chain.quotesByCode.size() << " quotes";
    // The next second's refresh fits the smiles of the quotes.
    now += 1;
    ASSERT_TRUE(pumpBoth([&] {
        return chain.statesByKey.size() == 2 && chain.statesByKey.begin()->second.live.valid &&
               chain.statesByKey.rbegin()->second.live.valid;
    }));
    // The two options without a snapshot came from their day-bar files.
    for (const char* c : kFallbackCodes) {
        ASSERT_EQ(chain.quotesByCode.count(c), 1u) << c;
        EXPECT_EQ(chain.quotesByCode.at(c).receiveTimeSec, kFallbackBar);
        EXPECT_DOUBLE_EQ(chain.quotesByCode.at(c).lastPrice, service.lastPrices.at(c));
    }
    EXPECT_EQ(chain.quotesByCode.at("rb2604C3500").receiveTimeSec, makeTimeAtZone(2026, 3, 2, 9, 59, 0, kChinaZoneOffset));

    const auto barTime = static_cast<std::int32_t>(kBarTimes[1]);
    for (const Expiry& e : kExpiries) {
        const ZRContract* u = nullptr;
        for (const ZRContract* c : chain.underlyings) {
            if (std::strcmp(c->contract, e.underlying) == 0) u = c;
        }
        ASSERT_NE(u, nullptr) << e.underlying;
        const std::string key = chainKeyOf(*u);
        ASSERT_EQ(chain.callsByKey.at(key).size(), 9u);
        ASSERT_EQ(chain.putsByKey.at(key).size(), 9u);
        const std::int32_t expiry = service.expiries.at(optionCode(e.underlying, 1, 3500));

        // Live smile: the fit of the served last prices (all fresh, both sides at every strike).
        std::vector<SmileQuote> rows;
        for (int strike = 3100; strike <= 3900; strike += 100) {
            rows.push_back({double(strike), service.lastPrices.at(optionCode(e.underlying, 1, strike)),
                            service.lastPrices.at(optionCode(e.underlying, -1, strike))});
        }
        const double T = tradingYearFraction(ymdOfTime(kNow), ymdOfTime(expiry));
        const SmileFit expected = fitVolatilitySmile(rows, T, kRate, 0.3, 0.5, 0.05, 1.0);
        const DynamicSkewState& state = chain.statesByKey.at(key);
        ASSERT_TRUE(state.live.valid) << key;
        EXPECT_NEAR(state.live.forward, expected.forward, 1e-9) << key;
        EXPECT_NEAR(state.live.atmVol, expected.atmVol, 1e-9) << key;
        EXPECT_NEAR(state.live.skew, expected.skew, 1e-9) << key;
        EXPECT_NEAR(state.live.atmVol, 100 * smileVol(state.live.forward, e.S), 0.3) << key;
        EXPECT_EQ(state.expiryYmd, ymdOfTime(expiry));
        EXPECT_DOUBLE_EQ(state.T, T);

        // ATM volatility at a bar time: the two strikes around S, blended by S's place between them.
        const double S = e.S;
        auto served = [&](int cp, int strike) {
            return static_cast<double>(service.dayBars.at(optionCode(e.underlying, cp, strike))[1].second);
        };
        const double barT = yearFractionToExpiry(barTime, expiry);
        const int k1 = static_cast<int>(std::ceil(S / 100.0 - 1e-9)) * 100 - 100;  // strike below the first >= S
        const int k2 = k1 + 100;
        const double w = std::clamp((S - k1) / 100.0, 0.0, 1.0);
        const double callAtm = (1 - w) * bsVol(1, S, k1, barT, served(1, k1)) + w * bsVol(1, S, k2, barT, served(1, k2));
        const double putAtm = (1 - w) * bsVol(-1, S, k1, barT, served(-1, k1)) + w * bsVol(-1, S, k2, barT, served(-1, k2));
        EXPECT_NEAR(atmVolAt(chain, *u, barTime), (callAtm + putAtm) / 2, 1e-9) << key;
        EXPECT_NEAR(atmVolAt(chain, *u, barTime), smileVol(S, S), 2e-3) << key;

        // 25-delta volatilities: the options whose deltas straddle 0.25, blended by their deltas.
        computeOptionGreeksAt(chain, *u, barTime);
        for (int cp : {1, -1}) {
            std::vector<std::pair<double, double>> deltaAndVol;  // by strike, ascending
            for (int strike = 3100; strike <= 3900; strike += 100) {
                const double vol = bsVol(cp, S, strike, barT, served(cp, strike));
                deltaAndVol.emplace_back(bsDelta(cp, S, strike, barT, vol), vol);
            }
            std::size_t second = 0;
            while (second < deltaAndVol.size() &&
                   !(cp == 1 ? deltaAndVol[second].first < 0.25 : std::fabs(deltaAndVol[second].first) > 0.25)) {
                ++second;
            }
            ASSERT_GT(second, 0u);
            ASSERT_LT(second, deltaAndVol.size());
            const auto [da, va] = deltaAndVol[second - 1];
            const auto [db, vb] = deltaAndVol[second];
            const double weight = cp == 1 ? (da - 0.25) / (da - db) : (0.25 - std::fabs(da)) / (std::fabs(db) - std::fabs(da));
            EXPECT_NEAR(delta25Vol(chain, *u, barTime, cp, false), (1 - weight) * va + weight * vb, 1e-9) << key << cp;
        }
    }

    // A long straddle of the 3500 call and put of rb2604 at their snapshot prices.
    const double call = chain.quotesByCode.at("rb2604C3500").lastPrice;
    const double put_ = chain.quotesByCode.at("rb2604P3500").lastPrice;
    const double premium = call + put_;
    auto* straddle = new ZRContract("rb2604-straddle", tillerbay::kContractFutureOption);
    straddle->clearLegs();
    std::snprintf(straddle->underlying, sizeof straddle->underlying, "rb2604");
    straddle->exchange_type = 4;
    straddle->isMultiLeg = true;
    for (const char* c : {"rb2604C3500", "rb2604P3500"}) {
        auto leg = std::make_unique<tillerbay::ZRContractLeg>();
        std::snprintf(leg->contract, sizeof leg->contract, "%s", c);
        leg->contractType = 3;
        leg->direction = 1;
        leg->num = 1;
        leg->contractInfo = tillerbay::findContractTradeInfo(c, 3, 4);
        leg->price = chain.quotesByCode.at(c).lastPrice;
        straddle->addLeg(std::move(leg));
    }
    OptionPayoffModel model;
    model.underlyingPrice = 3500;
    model.valuationTime = static_cast<std::int32_t>(kNow);
    model.createdTime = model.valuationTime;
    model.riskFreeRate = kRate;
    model.setCombination(straddle, nullptr);
    model.recompute();
    EXPECT_DOUBLE_EQ(model.underlyingTick, 1.0);
    EXPECT_NEAR(model.totalCost, -10 * premium, 1e-9);
    EXPECT_NEAR(model.totalMarketValue, 10 * premium, 1e-9);
    EXPECT_NEAR(model.totalPnlAtMarket, 0, 1e-9);
    EXPECT_NEAR(model.totalPnl, 0, 1e-3);
    EXPECT_NEAR(model.legs[0]->impliedVolatility, smileVol(3500, 3500), 1e-4);
    ASSERT_NE(model.curveAtExpiry, nullptr);
    ASSERT_NE(model.curveToday, nullptr);
    const XYCurve& atExpiry = *model.curveAtExpiry;
    for (int i = 0; i < atExpiry.count(); i += 37) {
        const double x = atExpiry.xAt(i);
        EXPECT_NEAR(atExpiry.valueAt(i), 10 * std::fabs(x - 3500) - 10 * premium, 1e-6) << x;
    }
    // The marks: the break-evens at the first samples past 3500 -/+ premium, the minimum at 3500.
    double leftBreakEven = NAN, rightBreakEven = NAN;
    for (int i = 0; i < atExpiry.count(); ++i) {
        const double x = atExpiry.xAt(i);
        if (std::isnan(leftBreakEven) && x >= 3500 - premium) leftBreakEven = x;
        if (std::isnan(rightBreakEven) && x >= 3500 + premium) rightBreakEven = x;
    }
    ASSERT_EQ(model.marks.size(), 3u);
    EXPECT_STREQ(model.marks[0].label, "B/E ALL");
    EXPECT_DOUBLE_EQ(model.marks[0].x, leftBreakEven);
    EXPECT_STREQ(model.marks[1].label, "MIN MID");
    EXPECT_DOUBLE_EQ(model.marks[1].x, 3500);
    EXPECT_NEAR(model.marks[1].y, -10 * premium, 1e-6);
    EXPECT_STREQ(model.marks[2].label, "B/E ALL");
    EXPECT_DOUBLE_EQ(model.marks[2].x, rightBreakEven);

    // A minute on, the service answers nothing and the day-bar files are gone: the empty reply is traced.
    platform::os::DebugCapture capture;
    service.emptyReplies = true;
    fs::remove_all(root / "data/kline");
    const int requests = service.snapshotRequests.load();
    now += 61;
    const std::string line = platform::os::utf8ToGbk("[波动率窗] [!!] hqmarket 批量快照空回包: 请求 38 个合约(rb2604...)");
    ASSERT_TRUE(pumpBoth([&] { return service.snapshotRequests.load() > requests && capture.contains(line); }))
        << capture.joined();
    EXPECT_DOUBLE_EQ(chain.quotesByCode.at("rb2604C3500").lastPrice, call);  // the quotes stay

}

}  // namespace

// The term-structure view's ATM history over 12 expiries x 20 trading days (every option of an expiry
// solved at each day, then the four options around the money) against a plain loop of the same
// solves over arrays of the same prices, measured in one run. Goal: at most 1.2 times the plain loop.
// The line gives the medians of the paired runs, their ratio and the solves of one rebuild. Run with
// QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/china_time.h"
#include "options/chain/option_chain.h"
#include "options/overview/term_structure_view.h"
#include "options/pricing/black_scholes.h"
#include "options/pricing/trading_days.h"
#include "platform/ui/testing.h"
#include "support/ratio_timing.h"

namespace {

using options::BlackScholesModel;

constexpr int kExpiries = 12, kDays = 20, kStrikes = 20;
constexpr double kRate = 0.02, kTolerance = 1e-6;
const std::int64_t kFirstDay = makeTimeAtZone(2026, 1, 5, 15, 0, 0, kChinaZoneOffset);

double smileVol(double K, double S) {
    const double m = std::log(K / S);
    return 0.2 - 0.1 * m + 0.8 * m * m;
}

BlackScholesModel kernel(double S, double K, double T, double sigma) {
    BlackScholesModel m{};
    m.S = S;
    m.K = K;
    m.r = m.q = kRate;
    m.sigma = sigma;
    m.T = T;
    m.refreshD();
    return m;
}

// One option's closes by day, as the plain loop reads them.
struct PlainOption {
    int cp;
    double K;
    std::vector<double> closes;
};
struct PlainExpiry {
    std::vector<double> S, T;  // by day
    std::vector<PlainOption> options;  // calls then puts, strikes ascending
    std::size_t atm = 0;  // the first strike at or above S (S does not move)
};

// The chain of 12 monthly expiries of rb with day bars of the underlying and of every option, and
// the same prices laid out flat.
struct HistoryChain {
    std::vector<std::unique_ptr<tillerbay::ZRContract>> underlyings;
    options::OptionChain chain;
    std::vector<PlainExpiry> plain;

    HistoryChain() {
        std::vector<std::int64_t> days;
        // Weekdays from Monday 2026-01-05 on.
        for (int t = 0; static_cast<int>(days.size()) < kDays; ++t)
            if (t % 7 < 5) days.push_back(kFirstDay + 86400LL * t);
        for (int e = 0; e < kExpiries; ++e) {
            const double S = 3400 + 10 * e;
            auto u = std::make_unique<tillerbay::ZRContract>("rb", tillerbay::kContractFuture);
            std::snprintf(u->contractMonth, sizeof u->contractMonth, "26%02d", e + 3);
            const std::string key = u->contractMonth;
            const auto expiry = static_cast<std::int32_t>(days.back() + (e + 1) * 30LL * 86400);
            PlainExpiry flat;
            KlineBarSeries underlyingBars;
            for (std::int64_t t : days) {
                underlyingBars.bars.push_back({t, S, S, S, S, 1});
                flat.S.push_back(S);
                flat.T.push_back(options::yearFractionToExpiry(static_cast<std::int32_t>(t), expiry));
            }
            chain.seriesByCode[key] = options::toBarSeries(underlyingBars);
            for (int cp : {1, -1}) {
                for (int i = 0; i < kStrikes; ++i) {
                    const double K = 3000 + 50 * i;
                    auto o = std::make_unique<tillerbay::ZRContract>(
                        (key + (cp == 1 ? "C" : "P") + std::to_string(static_cast<int>(K))).c_str(),
                        tillerbay::kContractFutureOption);
                    o->strikePrice = K;
                    o->callOrPut = cp;
                    o->expireDate = expiry;
                    KlineBarSeries bars;
                    PlainOption plainOption{cp, K, {}};
                    for (std::size_t d = 0; d < days.size(); ++d) {
                        const double T = flat.T[d];
                        const double p = kernel(S, K, T, smileVol(K, S)).price(cp, S, K, T, kRate, smileVol(K, S));
                        bars.bars.push_back({days[d], p, p, p, p, 1});
                        plainOption.closes.push_back(p);
                    }
                    chain.seriesByCode[o->contract] = options::toBarSeries(bars);
                    flat.options.push_back(std::move(plainOption));
                    (cp == 1 ? chain.callsByKey : chain.putsByKey)[key].push_back(std::move(o));
                }
            }
            while (flat.atm + 1 < kStrikes && 3000 + 50.0 * static_cast<double>(flat.atm) < S) ++flat.atm;
            plain.push_back(std::move(flat));
            chain.underlyings.push_back(u.get());
            underlyings.push_back(std::move(u));
        }
    }
};

// The solves of the rebuild on the flat arrays: every option's volatility, delta and theta at each
// day, then the four options around the money blended by S's place between their strikes.
double plainHistory(const std::vector<PlainExpiry>& plain, std::vector<double>& out) {
    out.clear();
    double solves = 0;
    for (const PlainExpiry& e : plain) {
        for (int d = kDays - 1; d >= 0; --d) {
            const auto day = static_cast<std::size_t>(d);
            const double S = e.S[day], T = e.T[day];
            for (const PlainOption& o : e.options) {
                BlackScholesModel m = kernel(S, o.K, T, 0);
                const double vol = m.impliedVolatility(o.cp, o.closes[day], kTolerance);
                m.sigma = vol;
                m.refreshD();
                benchmark::DoNotOptimize(m.delta(o.cp));
                benchmark::DoNotOptimize(m.theta(o.cp));
                ++solves;
            }
            const std::size_t g = std::max<std::size_t>(e.atm, 1);
            const PlainOption* four[] = {&e.options[g - 1], &e.options[g], &e.options[kStrikes + g - 1],
                                         &e.options[kStrikes + g]};
            double vols[4];
            for (int i = 0; i < 4; ++i) {
                BlackScholesModel m = kernel(S, four[i]->K, T, 0);
                vols[i] = m.impliedVolatility(four[i]->cp, four[i]->closes[day], kTolerance);
                ++solves;
            }
            const double w = std::clamp((S - four[0]->K) / (four[1]->K - four[0]->K), 0.0, 1.0);
            out.push_back(((1 - w) * vols[0] + w * vols[1] + (1 - w) * vols[2] + w * vols[3]) / 2);
        }
    }
    return solves;
}

void BM_AtmHistoryAgainstAPlainLoop(benchmark::State& state) {
    platform::ui::testing::StartOffscreen();
    HistoryChain history;
    options::COptionSubView_TermStructure view;
    view.attach(nullptr);
    view.chain = &history.chain;
    view.setDayCount(kDays);
    std::vector<double> plainVols;
    std::vector<double> viewUs, plainUs;
    double solves = 0;
    for (auto _ : state) {
        viewUs.push_back(bench_timing::microseconds([&] { view.selectMode(2); }));
        plainUs.push_back(bench_timing::microseconds([&] { solves = plainHistory(history.plain, plainVols); }));
    }
    const std::size_t points = view.surface() && view.surface()->points() ? view.surface()->points()->size() : 0;
    if (points != plainVols.size()) state.SkipWithError("the view and the loop made different points");
    const double viewMedian = bench_timing::median(viewUs), plainMedian = bench_timing::median(plainUs);
    state.counters["view_ms"] = viewMedian / 1000;
    state.counters["plain_ms"] = plainMedian / 1000;
    state.counters["ratio"] = plainMedian > 0 ? viewMedian / plainMedian : 0;
    state.counters["solves"] = solves;
}
BENCHMARK(BM_AtmHistoryAgainstAPlainLoop)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

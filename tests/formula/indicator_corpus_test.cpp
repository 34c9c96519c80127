// The common indicators as users write them, against values worked out here from their definitions
// (warm-up bars as the built-ins define them): MA, EMA, SMA, MACD, KDJ, RSI, BOLL, ATR, WR and OBV
// over bars with flat stretches, where the usual KDJ and WR divide zero by zero. Also SUM with a
// period that changes from bar to bar.

#include "formula_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace formula_test;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Values = std::vector<double>;

// 160 bars of a wandering path with two stretches of 12 equal bars (high = low = close).
std::unique_ptr<ZROHLCDataSerial> corpusBars() {
    const int32_t n = 160;
    auto bars = std::make_unique<ZROHLCDataSerial>("rb2605", 1, n);
    for (int32_t i = 0; i < n; ++i) {
        double o, h, l, c;
        int32_t v;
        barAt(i, o, h, l, c, v);
        if ((i >= 40 && i < 52) || (i >= 100 && i < 112)) o = h = l = c = 3010.5;
        bars->setBar(i, kFirstKey + 60 * i, o, h, l, c, v);
    }
    return bars;
}

int32_t firstValid(const Values& x) {
    int32_t f = 0;
    while (f < static_cast<int32_t>(x.size()) && std::isnan(x[static_cast<std::size_t>(f)])) ++f;
    return f;
}

Values map2(const Values& a, const Values& b, const std::function<double(double, double)>& op) {
    Values out(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) out[i] = op(a[i], b[i]);
    return out;
}

// The built-ins' arithmetic: a division by zero is NaN.
double divide(double a, double b) { return b == 0 ? kNaN : a / b; }

Values ref1(const Values& x) {
    Values out(x.size(), kNaN);
    for (std::size_t i = 1; i < x.size(); ++i) out[i] = x[i - 1];
    return out;
}

// MA: the value itself until w bars exist since the first valid one, then the window's mean.
Values ma(const Values& x, int32_t w) {
    const int32_t n = static_cast<int32_t>(x.size()), f = firstValid(x);
    Values out(x.size(), kNaN);
    for (int32_t i = f; i < n; ++i) {
        if (i - w + 1 < f) {
            out[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)];
            continue;
        }
        double sum = 0;
        for (int32_t k = i - w + 1; k <= i; ++k) sum += x[static_cast<std::size_t>(k)];
        out[static_cast<std::size_t>(i)] = sum / w;
    }
    return out;
}

// The recursive averages seed with the first valid value and carry the last value over a NaN.
Values recursive(const Values& x, const std::function<double(double, double)>& step) {
    const int32_t n = static_cast<int32_t>(x.size()), f = firstValid(x);
    Values out(x.size(), kNaN);
    if (f >= n) return out;
    out[static_cast<std::size_t>(f)] = x[static_cast<std::size_t>(f)];
    for (int32_t i = f + 1; i < n; ++i) {
        const double v = x[static_cast<std::size_t>(i)], previous = out[static_cast<std::size_t>(i - 1)];
        out[static_cast<std::size_t>(i)] = std::isnan(v) ? previous : step(previous, v);
    }
    return out;
}
Values ema(const Values& x, int32_t w) {
    return recursive(x, [w](double p, double v) { return ((w - 1) * p + 2 * v) / (w + 1); });
}
Values sma(const Values& x, double nn, double mm) {
    return recursive(x, [nn, mm](double p, double v) { return ((nn - mm) * p + mm * v) / nn; });
}

// HHV / LLV: extremes of the window's values rounded to single precision.
Values extreme(const Values& x, int32_t w, bool highest) {
    const int32_t n = static_cast<int32_t>(x.size()), f = firstValid(x);
    Values out(x.size(), kNaN);
    for (int32_t i = f; i < n; ++i) {
        float best = 0;
        bool any = false;
        for (int32_t k = std::max(f, i - w + 1); k <= i; ++k) {
            const float v = static_cast<float>(x[static_cast<std::size_t>(k)]);
            if (std::isnan(v)) continue;
            if (!any || (highest ? v > best : v < best)) best = v;
            any = true;
        }
        out[static_cast<std::size_t>(i)] = any ? best : kNaN;
    }
    return out;
}

// STD: the population deviation of the w bars up to i, NaN while i < w.
Values stdev(const Values& x, int32_t w) {
    Values out(x.size(), kNaN);
    for (int32_t i = w; i < static_cast<int32_t>(x.size()); ++i) {
        double mean = 0;
        for (int32_t k = i - w + 1; k <= i; ++k) mean += x[static_cast<std::size_t>(k)];
        mean /= w;
        double squares = 0;
        for (int32_t k = i - w + 1; k <= i; ++k)
            squares += (x[static_cast<std::size_t>(k)] - mean) * (x[static_cast<std::size_t>(k)] - mean);
        out[static_cast<std::size_t>(i)] = std::sqrt(squares / w);
    }
    return out;
}

// Wilder's average true range: the mean of the first w true ranges, then smoothed.
Values wilderAtr(const Values& h, const Values& l, const Values& c, int32_t w) {
    Values out(c.size(), kNaN);
    double sum = 0;
    for (std::size_t k = 0; k < c.size(); ++k) {
        double tr = h[k] - l[k];
        if (k > 0) tr = std::max({tr, std::fabs(h[k] - c[k - 1]), std::fabs(l[k] - c[k - 1])});
        if (static_cast<int32_t>(k) < w - 1) {
            sum += tr;
        } else if (static_cast<int32_t>(k) == w - 1) {
            out[k] = (sum + tr) / w;
        } else {
            out[k] = (out[k - 1] * (w - 1) + tr) / w;
        }
    }
    return out;
}

void expectClose(const Values& actual, const Values& expected, const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    int shown = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const double e = expected[i], a = actual[i];
        const bool same = std::isnan(e) ? std::isnan(a) : std::fabs(a - e) <= 1e-9 * std::max(1.0, std::fabs(e));
        if (!same && shown++ < 3) ADD_FAILURE() << what << " bar " << i << ": " << a << ", expected " << e;
    }
}

TEST(IndicatorCorpus, CommonIndicatorsMatchTheirDefinitions) {
    auto bars = corpusBars();
    const std::size_t n = static_cast<std::size_t>(bars->count());
    Values o(n), h(n), l(n), c(n), v(n);
    for (std::size_t i = 0; i < n; ++i) {
        o[i] = bars->opens[i];
        h[i] = bars->highs[i];
        l[i] = bars->lows[i];
        c[i] = bars->closes[i];
        v[i] = bars->volumes[i];
    }
    const auto minus = [](double a, double b) { return a - b; };

    const Values dif = map2(ema(c, 12), ema(c, 26), minus);
    const Values dea = ema(dif, 9);
    const Values macd = map2(dif, dea, [](double a, double b) { return (a - b) * 2; });

    const Values llv9 = extreme(l, 9, false), hhv9 = extreme(h, 9, true);
    Values rsv(n);
    for (std::size_t i = 0; i < n; ++i) rsv[i] = divide(c[i] - llv9[i], hhv9[i] - llv9[i]) * 100;
    const Values k = sma(rsv, 3, 1), d = sma(k, 3, 1);
    const Values j = map2(k, d, [](double a, double b) { return 3 * a - 2 * b; });

    const Values lc = ref1(c);
    Values up(n), move(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double change = c[i] - lc[i];
        // MAX starts at its first argument's first valid bar; before it nothing is computed.
        up[i] = std::isnan(change) ? kNaN : change > 0 ? change : 0;
        move[i] = std::fabs(change);
    }
    const Values rsi = map2(sma(up, 6, 1), sma(move, 6, 1), [](double a, double b) { return divide(a, b) * 100; });

    const Values mid = ma(c, 20), sd = stdev(c, 20);
    const Values upper = map2(mid, sd, [](double a, double b) { return a + 2 * b; });
    const Values lower = map2(mid, sd, [](double a, double b) { return a - 2 * b; });

    const Values hhv10 = extreme(h, 10, true), llv10 = extreme(l, 10, false);
    Values wr(n);
    for (std::size_t i = 0; i < n; ++i) wr[i] = divide(100 * (hhv10[i] - c[i]), hhv10[i] - llv10[i]);

    Values obv(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double signedVolume = i > 0 && c[i] > c[i - 1] ? v[i] : i > 0 && c[i] < c[i - 1] ? -v[i] : 0;
        obv[i] = (i > 0 ? obv[i - 1] : 0) + signedVolume;
    }

    const struct {
        const char* text;
        std::vector<std::pair<const char*, Values>> outputs;
    } cases[] = {
        {"M:MA(C,5);", {{"M", ma(c, 5)}}},
        {"E:EMA(C,12);", {{"E", ema(c, 12)}}},
        {"S:SMA(C,5,2);", {{"S", sma(c, 5, 2)}}},
        {"DIF:EMA(C,12)-EMA(C,26);\nDEA:EMA(DIF,9);\nMACD:(DIF-DEA)*2;", {{"DIF", dif}, {"DEA", dea}, {"MACD", macd}}},
        {"RSV:=(C-LLV(L,9))/(HHV(H,9)-LLV(L,9))*100;\nK:SMA(RSV,3,1);\nD:SMA(K,3,1);\nJ:3*K-2*D;",
         {{"K", k}, {"D", d}, {"J", j}}},
        {"LC:=REF(C,1);\nRSI:SMA(MAX(C-LC,0),6,1)/SMA(ABS(C-LC),6,1)*100;", {{"RSI", rsi}}},
        {"MID:MA(C,20);\nUP:MID+2*STD(C,20);\nDN:MID-2*STD(C,20);", {{"MID", mid}, {"UP", upper}, {"DN", lower}}},
        {"A:ATR(14);", {{"A", wilderAtr(h, l, c, 14)}}},
        {"WR:100*(HHV(H,10)-C)/(HHV(H,10)-LLV(L,10));", {{"WR", wr}}},
        {"OBV:SUM(IF(C>REF(C,1),V,IF(C<REF(C,1),0-V,0)),0);", {{"OBV", obv}}},
    };
    for (const auto& one : cases) {
        auto f = makeFormula(one.text);
        f->bars = bars.get();
        ASSERT_TRUE(f->run()) << one.text;
        for (const auto& [name, expected] : one.outputs) expectClose(valuesOf(*f, name), expected, name);
    }
    // The flat stretches do reach the usual KDJ: the zero range is there, and K goes on after it.
    EXPECT_TRUE(std::isnan(rsv[50]));
    EXPECT_FALSE(std::isnan(k[n - 1]));
}

TEST(IndicatorCorpus, ASumOverAChangingPeriodIsEachBarsOwnWindow) {
    auto bars = makeBars(60);
    auto f = makeFormula("P:=IF(BARPOS>30,3,5);\nS:SUM(C,P);");
    f->bars = bars.get();
    ASSERT_TRUE(f->run());
    const Values s = valuesOf(*f, "S");
    ASSERT_EQ(s.size(), 60u);
    for (int32_t i = 4; i < 60; ++i) {
        const int32_t w = i + 1 > 30 ? 3 : 5;  // BARPOS counts from 1
        double sum = 0;
        for (int32_t k = i - w + 1; k <= i; ++k) sum += bars->closes[k];
        EXPECT_DOUBLE_EQ(s[static_cast<std::size_t>(i)], sum) << i;
    }
}

}  // namespace

#pragma once
// Small bar series and formula helpers for the formula tests: deterministic bars, appending and
// retouching the last bar, and the comparison of a formula's outputs with a fresh full run's.

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "db/zr_formula.h"
#include "formula/formula_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace formula_test {

using tillerbay::ZROHLCDataSerial;
using tillerbay::ZRXYDataSeries;

inline constexpr int32_t kFirstKey = 1767225600;  // 2026-01-01 00:00 UTC

// Bar i of a wandering price path; every value exact in binary so results are reproducible.
inline void barAt(int32_t i, double& open, double& high, double& low, double& close, int32_t& volume) {
    const double base = 3000.0 + 0.5 * ((i * 37) % 41) - 0.25 * ((i * 13) % 29);
    open = base;
    close = base + 0.5 * ((i % 7) - 3);
    high = std::max(open, close) + 1.0 + 0.25 * (i % 3);
    low = std::min(open, close) - 1.0 - 0.25 * (i % 5);
    volume = 100 + (i * 17) % 250;
}

inline std::unique_ptr<ZROHLCDataSerial> makeBars(int32_t n) {
    auto bars = std::make_unique<ZROHLCDataSerial>("rb2605", 1, n);
    for (int32_t i = 0; i < n; ++i) {
        double o, h, l, c;
        int32_t v;
        barAt(i, o, h, l, c, v);
        bars->setBar(i, kFirstKey + 60 * i, o, h, l, c, v);
    }
    return bars;
}

inline void appendBar(ZROHLCDataSerial& bars) {
    const int32_t n = bars.count();
    bars.reserve(n + 1);
    double o, h, l, c;
    int32_t v;
    barAt(n, o, h, l, c, v);
    bars.setBar(n, kFirstKey + 60 * n, o, h, l, c, v);
}

// A tick on the last bar: a new close, the high and low widened, more volume.
inline void retouchLast(ZROHLCDataSerial& bars, double close) {
    const int32_t i = bars.count() - 1;
    bars.setBar(i, bars.times[i], bars.opens[i], std::max(bars.highs[i], close), std::min(bars.lows[i], close), close,
                bars.volumes[i] + 3);
}

inline std::unique_ptr<ZRFormula> makeFormula(const std::string& text, const char* params = "") {
    auto f = std::make_unique<ZRFormula>("T", text.c_str(), params);
    f->setType(1);
    return f;
}

inline const ZRFormulaSymbol* symbolOf(const ZRFormula& f, const std::string& name) {
    return f.parser() ? f.parser()->find(name) : nullptr;
}

inline std::vector<double> valuesOf(const ZRFormula& f, const std::string& name) {
    const ZRFormulaSymbol* s = symbolOf(f, name);
    if (!s || !s->valueSeries) return {};
    return std::vector<double>(s->valueSeries->values, s->valueSeries->values + s->valueSeries->count());
}

inline bool sameBits(const ZRXYDataSeries& a, const ZRXYDataSeries& b) {
    if (a.count() != b.count()) return false;
    if (a.count() == 0) return true;
    return std::memcmp(a.values, b.values, sizeof(double) * a.count()) == 0 &&
           std::memcmp(a.times, b.times, sizeof(int32_t) * a.count()) == 0;
}

// FNV-1a over bits: of values, and of series (count, values and keys), in the order they are added.
class Fingerprint {
public:
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * 1099511628211ull;
    }
    template <class T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
    void series(const ZRXYDataSeries* s) {
        const int32_t n = s ? s->count() : -1;
        value(n);
        if (n <= 0) return;
        bytes(s->values, sizeof(double) * static_cast<std::size_t>(n));
        bytes(s->times, sizeof(int32_t) * static_cast<std::size_t>(n));
    }
    uint64_t hash() const { return hash_; }

private:
    uint64_t hash_ = 14695981039346656037ull;
};

// Every output and variable of `f` equals, bit for bit, what a fresh instance computes over a copy of
// the same bars in one full run.
inline void expectEqualsFreshRun(const ZRFormula& f, const ZROHLCDataSerial& bars, const std::string& context) {
    std::unique_ptr<ZROHLCDataSerial> copy(bars.clone());
    auto fresh = makeFormula(f.content(), f.paramContent().c_str());
    fresh->bars = copy.get();
    ASSERT_TRUE(fresh->run()) << context;
    for (const auto& symbol : fresh->parser()->symbols()) {
        if (symbol->kind == kSymParameter) continue;
        const ZRFormulaSymbol* mine = symbolOf(f, symbol->name);
        ASSERT_NE(mine, nullptr) << context << " " << symbol->name;
        ASSERT_EQ(static_cast<bool>(mine->valueSeries), static_cast<bool>(symbol->valueSeries)) << context << " " << symbol->name;
        if (symbol->valueSeries) {
            EXPECT_TRUE(sameBits(*mine->valueSeries, *symbol->valueSeries)) << context << " " << symbol->name;
        }
    }
}

}  // namespace formula_test

#include "formula/formula_selftest.h"

#include "db/zr_formula.h"
#include "formula/formula_parser.h"
#include "formula/studies/line_break_core.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace zrformula {
namespace {

using tillerbay::ZROHLCDataSerial;
using Snapshot = std::map<std::string, std::vector<double>>;

bool sameValue(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

std::string differs(const char* name, std::size_t i, double a, double b) {
    char text[256];
    std::snprintf(text, sizeof text, "%s[%zu] %.17g != %.17g", name, i, a, b);
    return text;
}

Snapshot snapshotOf(const ZRFormula& formula) {
    Snapshot snapshot;
    if (!formula.parser()) return snapshot;
    for (const auto& symbol : formula.parser()->symbols()) {
        const auto& series = symbol->valueSeries;
        if (!series) continue;
        snapshot[symbol->name].assign(series->values, series->values + series->count());
    }
    return snapshot;
}

std::string compare(const Snapshot& a, const Snapshot& b) {
    if (a.size() != b.size()) return "symbol count differs";
    for (const auto& [name, values] : a) {
        const auto other = b.find(name);
        if (other == b.end()) return "missing symbol " + name;
        if (values.size() != other->second.size()) return "len differ for " + name;
        for (std::size_t i = 0; i < values.size(); ++i)
            if (!sameValue(values[i], other->second[i])) return differs(name.c_str(), i, values[i], other->second[i]);
    }
    return {};
}

std::unique_ptr<ZRFormula> formulaOn(const char* name, const char* text, ZROHLCDataSerial* bars) {
    auto formula = std::make_unique<ZRFormula>(name, text, "");
    formula->setType(1);
    formula->bars = bars;
    return formula;
}

Snapshot referenceRun(const char* name, const char* text) {
    auto bars = selfTestBars();
    auto formula = formulaOn(name, text, bars.get());
    formula->run();
    return snapshotOf(*formula);
}

}  // namespace

std::unique_ptr<ZROHLCDataSerial> selfTestBars() {
    auto bars = std::make_unique<ZROHLCDataSerial>("TEST", 6, kSelfTestBars);
    for (int32_t a = 0; a < kSelfTestBars; ++a) {
        const double x = 8 * std::sin(0.3 * a) + 100 + 0.5 * (a % 7);
        bars->setBar(a, 537547988 + a, x - 0.3, x + 1.2 + 0.4 * (a % 3), x - 1.1 - 0.3 * (a % 5), x,
                     1000 + 37 * (a % 11));
    }
    return bars;
}

std::string fullVsIncrementalCheck(const char* name, const char* text, int32_t start, const ReplayHook& hook) {
    const Snapshot reference = referenceRun(name, text);
    auto bars = selfTestBars();
    auto replay = formulaOn(name, text, bars.get());
    for (int32_t i = start; i <= kSelfTestBars; ++i) {
        bars->reserve(i);
        if (hook) hook(*bars);
        replay->run();
    }
    return compare(reference, snapshotOf(*replay));
}

std::string tickAppendCheck(const char* name, const char* text, int32_t start, const ReplayHook& hook) {
    const Snapshot reference = referenceRun(name, text);
    const auto original = selfTestBars();
    auto bars = selfTestBars();
    auto replay = formulaOn(name, text, bars.get());
    for (int32_t i = start - 1; i < kSelfTestBars; ++i) {
        bars->reserve(i + 1);
        for (int k = 3; k >= 0; --k) {
            bars->closes[i] = original->closes[i] + 0.7 * k;
            bars->markChanged();
            if (hook) hook(*bars);
            replay->run();
        }
    }
    return compare(reference, snapshotOf(*replay));
}

std::string lineBreakCheck(int32_t length, int32_t start, const ReplayHook& hook) {
    auto referenceBars = selfTestBars();
    tillerbay::LineBreakCore reference(length);
    reference.calculate(referenceBars.get());
    auto bars = selfTestBars();
    bars->reserve(start);
    tillerbay::LineBreakCore replay(length);
    if (hook) hook(*bars);
    replay.calculate(bars.get());
    for (int32_t n = start + 1; n <= kSelfTestBars; ++n) {
        bars->reserve(n);
        if (hook) hook(*bars);
        replay.calculateIncremental(bars.get());
    }
    const std::pair<const char*, std::unique_ptr<tillerbay::ZRXYDataSeries> tillerbay::LineBreakCore::*> compared[] = {
        {"upper", &tillerbay::LineBreakCore::upper},
        {"lower", &tillerbay::LineBreakCore::lower},
        {"slope_ph", &tillerbay::LineBreakCore::slopePh},
        {"slope_pl", &tillerbay::LineBreakCore::slopePl},
        {"upper_breakout", &tillerbay::LineBreakCore::upperBreakout},
        {"lower_breakout", &tillerbay::LineBreakCore::lowerBreakout},
        {"ph", &tillerbay::LineBreakCore::ph},
        {"pl", &tillerbay::LineBreakCore::pl},
    };
    for (const auto& [name, member] : compared) {
        const auto& a = reference.*member;
        const auto& b = replay.*member;
        if (!a || !b) return std::string(name) + " null";
        if (a->count() != b->count()) return std::string(name) + " size differ";
        for (int32_t i = 0; i < a->count(); ++i)
            if (!sameValue(a->values[i], b->values[i])) {
                char text[256];
                std::snprintf(text, sizeof text, "%s[%d] %.17g != %.17g", name, i, a->values[i], b->values[i]);
                return text;
            }
    }
    return {};
}

}  // namespace zrformula

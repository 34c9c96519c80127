// The common indicators keep their values: each formula of a table (indicators x lengths 1, 2, 5, 20
// and 250) over bars without gaps and over bars with NaN gaps, against values kept in
// references/indicator_values.txt, within 1e-12 of each output's own scale (the prices' for MACD,
// a difference of averages of the prices), NaN where the kept values have NaN (warm-up bars and gaps alike). The kept values are what the built-ins computed with their
// first fast forms; a faster form must give the same numbers.
// KESTRUNE_UPDATE_REFERENCES=1 writes the file anew from the current run.

#include "formula_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace formula_test;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t kBars = 270;
const char* const kReferenceFile = KS_SOURCE_DIR "/tests/formula/references/indicator_values.txt";

// Bars of the fixture's path; with gaps, a NaN bar (all of open, high, low and close) at the start,
// runs of NaN bars inside, and single ones.
std::unique_ptr<ZROHLCDataSerial> cornerBars(bool gaps) {
    auto bars = std::make_unique<ZROHLCDataSerial>("rb2605", 1, kBars);
    for (int32_t i = 0; i < kBars; ++i) {
        double o, h, l, c;
        int32_t v;
        barAt(i, o, h, l, c, v);
        const bool gap = gaps && (i < 3 || (i >= 40 && i < 46) || i == 97 || i == 131 || (i >= 180 && i < 203));
        if (gap) o = h = l = c = kNaN;
        bars->setBar(i, kFirstKey + 60 * i, o, h, l, c, v);
    }
    return bars;
}

struct Indicator {
    const char* name;
    std::vector<const char*> outputs;
    std::string (*text)(const std::string& n, const std::string& twice);
    // Outputs that are differences of price-sized values carry those values' rounding: their
    // scale is at least the prices'.
    bool priceDifferences = false;
};

const Indicator kIndicators[] = {
    {"MA", {"A"}, [](const std::string& n, const std::string&) { return "A:MA(C," + n + ");"; }},
    {"SUM", {"A"}, [](const std::string& n, const std::string&) { return "A:SUM(C," + n + ");"; }},
    {"AVG", {"A"}, [](const std::string& n, const std::string&) { return "A:AVG(C," + n + ");"; }},
    {"EMA", {"A"}, [](const std::string& n, const std::string&) { return "A:EMA(C," + n + ");"; }},
    {"SMA", {"A"}, [](const std::string& n, const std::string&) { return "A:SMA(C," + n + ",1);"; }},
    {"STD", {"A"}, [](const std::string& n, const std::string&) { return "A:STD(C," + n + ");"; }},
    {"HHV", {"A"}, [](const std::string& n, const std::string&) { return "A:HHV(H," + n + ");"; }},
    {"LLV", {"A"}, [](const std::string& n, const std::string&) { return "A:LLV(L," + n + ");"; }},
    {"BOLL", {"MID", "UPPER", "LOWER"},
     [](const std::string& n, const std::string&) {
         return "MID:MA(C," + n + "); UPPER:MID+2*STD(C," + n + "); LOWER:MID-2*STD(C," + n + ");";
     }},
    {"RSI", {"RSI"},
     [](const std::string& n, const std::string&) {
         return "LC:=REF(C,1); RSI:SMA(MAX(C-LC,0)," + n + ",1)/SMA(ABS(C-LC)," + n + ",1)*100;";
     }},
    {"KDJ", {"K", "D", "J"},
     [](const std::string& n, const std::string&) {
         return "RSV:=(C-LLV(L," + n + "))/(HHV(H," + n + ")-LLV(L," + n + "))*100; K:SMA(RSV,3,1); D:SMA(K,3,1); J:3*K-2*D;";
     }},
    {"MACD", {"DIF", "DEA", "MACD"},
     [](const std::string& n, const std::string& twice) {
         return "DIF:EMA(C," + n + ")-EMA(C," + twice + "); DEA:EMA(DIF," + n + "); MACD:(DIF-DEA)*2;";
     },
     true},
    {"STOCH", {"K", "D"},
     [](const std::string& n, const std::string&) {
         return "K:(C-LLV(L," + n + "))/(HHV(H," + n + ")-LLV(L," + n + "))*100; D:MA(K,3);";
     }},
};
constexpr int32_t kLengths[] = {1, 2, 5, 20, 250};

using Values = std::vector<double>;

// Every output of the table, keyed "<indicator> <length> <bars> <output>", and the keys of the
// outputs that are differences of prices.
std::map<std::string, Values> computeAll(std::vector<std::string>* priceDifferences = nullptr) {
    std::map<std::string, Values> all;
    for (const bool gaps : {false, true}) {
        auto bars = cornerBars(gaps);
        for (const Indicator& indicator : kIndicators) {
            for (const int32_t length : kLengths) {
                const std::string text = indicator.text(std::to_string(length), std::to_string(2 * length));
                auto f = makeFormula(text);
                f->bars = bars.get();
                EXPECT_TRUE(f->run()) << text;
                for (const char* output : indicator.outputs) {
                    const std::string key = std::string(indicator.name) + " " + std::to_string(length) + " " +
                                            (gaps ? "gaps" : "plain") + " " + output;
                    all[key] = valuesOf(*f, output);
                    if (priceDifferences && indicator.priceDifferences) priceDifferences->push_back(key);
                }
            }
        }
    }
    return all;
}

std::map<std::string, Values> readReference() {
    std::map<std::string, Values> kept;
    std::ifstream in(kReferenceFile);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream numbers(line.substr(colon + 1));
        Values values;
        std::string word;
        while (numbers >> word) values.push_back(word == "nan" ? kNaN : std::strtod(word.c_str(), nullptr));
        kept[line.substr(0, colon)] = std::move(values);
    }
    return kept;
}

void writeReference(const std::map<std::string, Values>& all) {
    std::ofstream out(kReferenceFile);
    out << "# The indicator table's outputs over " << kBars << " bars, one line each: \"<indicator> <length> "
                                                              "<bars> <output>: values\".\n";
    char number[32];
    for (const auto& [key, values] : all) {
        out << key << ":";
        for (const double v : values) {
            if (std::isnan(v)) std::snprintf(number, sizeof number, " nan");
            else std::snprintf(number, sizeof number, " %.15g", v);
            out << number;
        }
        out << "\n";
    }
}

bool updating() {
    const char* update = std::getenv("KESTRUNE_UPDATE_REFERENCES");
    return update && std::string(update) == "1";
}

TEST(IndicatorValues, EveryIndicatorKeepsItsValuesAtEveryLengthWithAndWithoutGaps) {
    std::vector<std::string> priceDifferences;
    const std::map<std::string, Values> all = computeAll(&priceDifferences);
    if (updating()) writeReference(all);
    const std::map<std::string, Values> kept = readReference();
    ASSERT_EQ(kept.size(), all.size()) << "the kept values in " << kReferenceFile << " do not cover the table";
    double prices = 0;
    for (const double e : kept.at("MA 1 plain A"))
        if (!std::isnan(e)) prices = std::max(prices, std::fabs(e));
    for (const auto& [key, values] : all) {
        const auto found = kept.find(key);
        ASSERT_NE(found, kept.end()) << key;
        const Values& expected = found->second;
        ASSERT_EQ(values.size(), expected.size()) << key;
        double scale = std::count(priceDifferences.begin(), priceDifferences.end(), key) ? prices : 0;
        for (const double e : expected)
            if (!std::isnan(e)) scale = std::max(scale, std::fabs(e));
        int shown = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const double e = expected[i], a = values[i];
            const bool same = std::isnan(e) ? std::isnan(a) : !std::isnan(a) && std::fabs(a - e) <= 1e-12 * scale;
            if (!same && shown++ < 3) ADD_FAILURE() << key << " bar " << i << ": " << a << ", kept " << e;
        }
    }
}

// The table reaches what it is for: warm-up NaN, values after the gaps, and a window of 250 that fills.
TEST(IndicatorValues, TheTableCoversWarmUpGapsAndFullWindows) {
    const std::map<std::string, Values> all = computeAll();
    const Values& longStd = all.at("STD 250 plain A");
    EXPECT_TRUE(std::isnan(longStd[100]));
    EXPECT_FALSE(std::isnan(longStd[kBars - 1]));
    const Values& gapMa = all.at("MA 20 gaps A");
    EXPECT_TRUE(std::isnan(gapMa[0]));
    EXPECT_FALSE(std::isnan(gapMa[kBars - 1]));
}

}  // namespace

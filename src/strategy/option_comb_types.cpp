/*
 * Reduces up to four option and futures legs to a shape that ignores actual prices and dates, then
 * looks that shape up in a table of known combinations. Contract records become normalized legs,
 * which are checked, scaled to the futures leg's size where possible, and packed into a sorted
 * list of 64-bit items. The table's own patterns go through the same packing, so a match is plain
 * vector equality and the first equal row wins. Table and pattern signatures are built on first
 * use and stay constant afterwards. Input that fits no row gives -1.
 */
#include "strategy/option_comb_types.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numeric>

#include "core/china_time.h"
#include "core/code_page.h"
#include "shared/records/contract_trade_info.h"
#include "shared/strategy_model/future_strategy.h"

namespace {

// Lots come before the month flag here, so a far-month leg has to spell out its lots: C(+1, 0, 1,
// kFar) is one bought call at the lowest strike in the far month, while C(+1, 0, 2) is two
// near-month lots.
constexpr CombPatternLeg C(int sign, int rank, int lots = 1, int far = 0) {
    return {'C', static_cast<int8_t>(sign), static_cast<uint8_t>(rank), static_cast<uint8_t>(far), lots};
}
constexpr CombPatternLeg P(int sign, int rank, int lots = 1, int far = 0) {
    return {'P', static_cast<int8_t>(sign), static_cast<uint8_t>(rank), static_cast<uint8_t>(far), lots};
}
// A futures leg has no strike to rank; 255 lies outside the ranks an option leg can get, and
// combinationSignature writes the same value for 'F' legs.
constexpr CombPatternLeg F(int sign, int lots = 1) {
    return {'F', static_cast<int8_t>(sign), 255, 0, lots};
}
constexpr int kFar = 1;

// Row order is part of the behaviour, because matching stops at the first equal shape. Ranks carry
// no strike distance, so rows 5 and 34 have the same shape and the earlier one, 5, gives the code;
// likewise 19 comes before 22. Moving a row can therefore change the code returned for existing
// strategies.
std::vector<OptionCombType> buildTypes() {
    using L = std::vector<CombPatternLeg>;
    // Given as the second list, this makes a stock-option account use the general pattern. Rows
    // such as 21 give their own list, where the held underlying F(+1) is replaced by a bought call
    // and a sold put at one strike.
    const L none;
    return {
        {12, "买入认购", "买1手认购", 1, false, true, 0, 3, L{C(+1, 0)}, none, true},
        {0, "认购价差", "买低K购+卖高K购", 1, true, true, 1, 4, L{C(+1, 0), C(-1, 1)}, none, true},
        {14, "认沽牛市价差", "卖高K沽+买低K沽", 1, true, true, 2, 4, L{P(-1, 1), P(+1, 0)}, none, true},
        {10, "合成做多期货", "买购+卖沽 同K", 1, false, false, 0, 2, L{C(+1, 0), P(-1, 0)}, none, true},
        {16, "风险逆转", "买虚购+卖虚沽", 1, false, false, 0, 4, L{C(+1, 1), P(-1, 0)}, none, true},
        {13, "买入认沽", "买1手认沽", -1, false, true, 0, 3, L{P(+1, 0)}, none, true},
        {1, "认沽价差", "买高K沽+卖低K沽", -1, true, true, 2, 4, L{P(+1, 1), P(-1, 0)}, none, true},
        {15, "认购熊市价差", "卖低K购+买高K购", -1, true, true, 1, 4, L{C(-1, 0), C(+1, 1)}, none, true},
        {11, "合成做空期货", "卖购+买沽 同K", -1, false, false, 0, 2, L{C(-1, 0), P(+1, 0)}, none, true},
        {17, "空头风险逆转", "卖虚购+买虚沽", -1, false, false, 0, 4, L{C(-1, 1), P(+1, 0)}, none, true},
        {18, "现金担保卖沽", "卖沽+备足行权资金", 1, true, false, 0, 3, none, none, false},
        {19, "卖出认沽", "裸卖沽", 1, true, false, 0, 3, L{P(-1, 0)}, none, true},
        {20, "卖出认购", "裸卖购", -1, true, false, 0, 3, L{C(-1, 0)}, none, true},
        {21, "备兑开仓", "持标的+卖购", 1, true, false, 0, 3, L{F(+1), C(-1, 0)},
         L{C(+1, 0), P(-1, 0), C(-1, 1)}, true},
        {22, "轮动策略", "卖沽→接货→备兑循环", 1, true, false, 0, 3, L{P(-1, 0)}, none, true},
        {23, "穷人版备兑", "买远月深实购+卖近月虚购", 1, true, true, 0, 3, none, none, false},
        {24, "备兑宽跨", "持标的+卖购+卖沽", 1, true, false, 0, 4, L{F(+1), C(-1, 1), P(-1, 0)},
         L{C(+1, 1), P(-1, 1), C(-1, 2), P(-1, 0)}, true},
        {25, "保护性认沽", "持标的+买沽", 1, false, true, 0, 3, L{F(+1), P(+1, 0)},
         L{C(+1, 1), P(-1, 1), P(+1, 0)}, true},
        {26, "合成认沽", "空标的+买购", -1, false, true, 0, 3, L{F(-1), C(+1, 0)}, none, true},
        {27, "婚姻认沽", "买标的+同时买沽", 1, false, true, 0, 3, none, none, false},
        {28, "领口", "持标的+买沽+卖购", 1, true, true, 0, 4, L{F(+1), P(+1, 0), C(-1, 1)},
         L{C(+1, 1), P(-1, 1), P(+1, 0), C(-1, 2)}, true},
        {29, "股票修复", "持套牢标的+1买2卖购", 1, true, true, 0, 4, L{F(+1), C(+1, 0), C(-1, 1, 2)},
         L{C(+1, 0, 2), P(-1, 0), C(-1, 1, 2)}, true},
        {30, "尾部对冲", "买远月深虚沽", -1, false, true, 0, 4, none, none, false},
        {31, "铁鹰", "卖沽价差+卖购价差", 0, true, true, 0, 6, L{P(+1, 0), P(-1, 1), C(-1, 2), C(+1, 3)}, none, true},
        {7, "铁蝶式", "卖跨式+买两翼", 0, true, true, 0, 5, L{P(+1, 0), P(-1, 1), C(-1, 1), C(+1, 2)}, none, true},
        {32, "反向铁鹰", "买沽价差+买购价差", 2, true, true, 0, 6, L{P(-1, 0), P(+1, 1), C(+1, 2), C(-1, 3)}, none, true},
        {33, "反向铁蝶", "买跨式+卖两翼", 2, true, true, 0, 5, L{P(-1, 0), P(+1, 1), C(+1, 1), C(-1, 2)}, none, true},
        {5, "看涨碟式", "购1-2-1 低中高K", 0, true, true, 0, 5, L{C(+1, 0), C(-1, 1, 2), C(+1, 2)}, none, true},
        {6, "看跌碟式", "沽1-2-1 低中高K", 0, true, true, 0, 5, L{P(+1, 0), P(-1, 1, 2), P(+1, 2)}, none, true},
        {34, "断翅蝶", "蝶式一翼外移", 0, true, true, 0, 5, L{C(+1, 0), C(-1, 1, 2), C(+1, 2)}, none, true},
        {35, "玉蜥蜴", "卖沽+卖购价差", 0, true, false, 0, 5, L{P(-1, 0), C(-1, 1), C(+1, 2)}, none, true},
        {36, "买入跨式", "买购+买沽 同K", 2, false, true, 0, 3, L{C(+1, 0), P(+1, 0)}, none, true},
        {2, "跨式双卖", "卖购+卖沽 同K", 0, true, false, 3, 3, L{C(-1, 0), P(-1, 0)}, none, true},
        {37, "买入宽跨式", "买虚购+买虚沽", 2, false, true, 0, 4, L{C(+1, 1), P(+1, 0)}, none, true},
        {38, "卖出宽跨式", "卖虚购+卖虚沽", 0, true, false, 3, 4, L{C(-1, 1), P(-1, 0)}, none, true},
        {3, "比率偏跌", "买1购+卖2购高K", 0, true, false, 4, 4, L{C(+1, 0), C(-1, 1, 2)}, none, true},
        {4, "比率偏涨", "买1沽+卖2沽低K", 0, true, false, 5, 4, L{P(+1, 1), P(-1, 0, 2)}, none, true},
        {8, "双倍看涨跨式", "卖2购+卖1沽 同K", 0, true, false, 3, 3, L{C(-1, 0, 2), P(-1, 0)}, none, true},
        {9, "双倍看跌跨式", "卖1购+卖2沽 同K", 0, true, false, 3, 3, L{C(-1, 0), P(-1, 0, 2)}, none, true},
        {39, "看涨反比率", "卖1购+买2购高K", 1, false, true, 0, 4, L{C(-1, 0), C(+1, 1, 2)}, none, true},
        {40, "看跌反比率", "卖1沽+买2沽低K", -1, false, true, 0, 4, L{P(-1, 1), P(+1, 0, 2)}, none, true},
        {41, "牛市认购阶梯", "买1购+卖购中K+卖购高K", 1, true, false, 0, 5, L{C(+1, 0), C(-1, 1), C(-1, 2)}, none, true},
        {42, "熊市认购阶梯", "卖1购+买购中K+买购高K", -1, false, true, 0, 4, L{C(-1, 0), C(+1, 1), C(+1, 2)}, none, true},
        {43, "牛市认沽阶梯", "卖1沽+买沽中K+买沽低K", 1, false, true, 0, 4, L{P(-1, 2), P(+1, 1), P(+1, 0)}, none, true},
        {44, "熊市认沽阶梯", "买1沽+卖沽中K+卖沽低K", -1, true, false, 0, 5, L{P(+1, 2), P(-1, 1), P(-1, 0)}, none, true},
        {45, "认购日历", "卖近月购+买远月购 同K", 0, true, true, 0, 5, L{C(-1, 0), C(+1, 0, 1, kFar)}, none, true},
        {46, "认沽日历", "卖近月沽+买远月沽 同K", 0, true, true, 0, 5, L{P(-1, 0), P(+1, 0, 1, kFar)}, none, true},
        {47, "反向日历", "买近月+卖远月 同K", 2, true, false, 0, 3, L{C(+1, 0), C(-1, 0, 1, kFar)}, none, true},
        {48, "看涨对角", "买远月低K购+卖近月高K购", 1, true, true, 0, 4, L{C(-1, 1), C(+1, 0, 1, kFar)}, none, true},
        {49, "看跌对角", "买远月高K沽+卖近月低K沽", -1, true, true, 0, 4, L{P(-1, 0), P(+1, 1, 1, kFar)}, none, true},
        {50, "对角价差", "不同K+不同月", 0, true, true, 0, 4, none, none, false},
        {51, "双日历", "购日历+沽日历", 0, true, true, 0, 7,
         L{C(-1, 1), C(+1, 1, 1, kFar), P(-1, 0), P(+1, 0, 1, kFar)}, none, true},
        {52, "双对角", "购对角+沽对角", 0, true, true, 0, 7,
         L{C(-1, 2), C(+1, 3, 1, kFar), P(-1, 1), P(+1, 0, 1, kFar)}, none, true},
        {53, "ZEBRA", "买2实购+卖1平购", 1, false, true, 0, 3, L{C(+1, 0, 2), C(-1, 1)}, none, true},
        {54, "盒式价差", "牛市购价差+熊市沽价差", 0, true, true, 0, 2, L{C(+1, 0), C(-1, 1), P(-1, 0), P(+1, 1)}, none, true},
        {55, "Gamma动态对冲", "买跨式+动态对冲Delta", 2, false, true, 0, 3, none, none, false},
        {56, "平价套利", "标的+合成头寸对锁", 0, true, true, 0, 2, none, none, false},
        {57, "合成基差套利", "合成期货vs实际标的", 0, true, true, 0, 2, none, none, false},
        {58, "转换套利", "买标的+卖购+买沽", 0, true, true, 0, 2, none, none, false},
        {59, "逆转套利", "空标的+买购+卖沽", 0, true, true, 0, 2, none, none, false},
        {60, "内在价值套利", "买低于内在价值的期权", 0, true, true, 0, 2, none, none, false},
        {61, "时间价值低估", "买时间价值异常低的期权", 0, false, true, 0, 2, none, none, false},
    };
}

constexpr double kStrikeEpsilon = 1e-9;
// Strike and expiry ranks must stay below 255, the futures marker, and fit the 8 bits they get in
// a signature item; this limit keeps them at 119 or less.
constexpr size_t kMaxDistinctRanks = 121;

// Merging, deduplicating and ranking all compare strikes through this function, so they agree on
// which strikes are equal despite floating-point noise.
bool sameStrike(double a, double b) { return std::fabs(a - b) <= kStrikeEpsilon; }

// Leading non-digit part of an underlying code ("m" of "m2505").
std::string productLetters(const std::string& code) {
    // A code that starts with a digit gives an empty string, which sameProduct treats as having no
    // product letters.
    size_t n = 0;
    while (n < code.size() && !std::isdigit(static_cast<unsigned char>(code[n]))) ++n;
    return code.substr(0, n);
}

// Contract months may differ, products may not. Against "m2505", "m2509" passes because a digit
// follows "m", while "ma509" fails on the "a". Codes without leading letters must be identical.
bool sameProduct(const std::string& reference, const std::string& other) {
    if (other == reference) return true;
    const std::string letters = productLetters(reference);
    if (letters.empty() || other.size() <= letters.size()) return false;
    return other.compare(0, letters.size(), letters) == 0 &&
           std::isdigit(static_cast<unsigned char>(other[letters.size()]));
}

}  // namespace

const std::vector<OptionCombType>& optionCombTypes() {
    // The table is never modified after this, so the pointers findOptionCombType hands out stay
    // valid and the pattern data can be read without locking.
    static const std::vector<OptionCombType> types = buildTypes();
    return types;
}

// Searches by code because the row position is not the code: the first row has code 12.
const OptionCombType* findOptionCombType(int code) {
    for (const OptionCombType& t : optionCombTypes())
        if (t.code == code) return &t;
    return nullptr;
}

// Rows that are never matched still have a name here; -1 from the classification gives an empty
// string.
std::string combinationTypeName(int code) {
    const OptionCombType* type = findOptionCombType(code);
    return type ? utf8ToAcpString(type->name) : std::string();
}

// Works in four steps: merge equal legs, reduce lots, rank strikes and expiries, pack and sort.
// Underlying and multiplier are not looked at, so legs of different products must be turned away
// beforehand, as classifyOptionLegs does. Empty input gives an empty list, not nullopt.
std::optional<std::vector<uint64_t>> combinationSignature(const std::vector<NormalizedOptionLeg>& input) {
    std::vector<NormalizedOptionLeg> legs;
    legs.reserve(input.size());
    for (const NormalizedOptionLeg& leg : input) {
        // Legs that differ in nothing but lots are added up, so a position split into 1 and 2 lots
        // of the same contract has the shape of a single 3-lot leg.
        auto same = std::find_if(legs.begin(), legs.end(), [&](const NormalizedOptionLeg& m) {
            return m.kind == leg.kind && m.direction == leg.direction && m.expiry == leg.expiry &&
                   sameStrike(m.strike, leg.strike);
        });
        if (same != legs.end())
            same->lots += leg.lots;
        else
            legs.push_back(leg);
    }
    // Starting from 0 works because gcd(0, n) is n. Lots of 2 and 4 give a divisor of 2 and become
    // 1 and 2, so the ratio counts and the position size does not.
    int divisor = 0;
    for (const NormalizedOptionLeg& leg : legs) {
        if (leg.lots <= 0) return std::nullopt;
        divisor = std::gcd(divisor, leg.lots);
    }
    if (divisor >= 2)
        for (NormalizedOptionLeg& leg : legs) leg.lots /= divisor;

    std::vector<double> strikes;
    std::vector<int32_t> expiries;
    for (const NormalizedOptionLeg& leg : legs) {
        // Futures legs stay out of the rank lists; otherwise a futures month different from the
        // option month would shift the expiry ranks of the options.
        if (leg.kind == 'F') continue;
        strikes.push_back(leg.strike);
        expiries.push_back(leg.expiry);
    }
    // std::unique removes neighbours only, so both lists must be sorted first. The position in the
    // sorted list is the rank.
    std::sort(strikes.begin(), strikes.end());
    strikes.erase(std::unique(strikes.begin(), strikes.end(), sameStrike), strikes.end());
    std::sort(expiries.begin(), expiries.end());
    expiries.erase(std::unique(expiries.begin(), expiries.end()), expiries.end());
    if (strikes.size() >= kMaxDistinctRanks || expiries.size() >= kMaxDistinctRanks) return std::nullopt;

    std::vector<uint64_t> items;
    items.reserve(legs.size());
    for (const NormalizedOptionLeg& leg : legs) {
        uint64_t strikeRank = 255;
        uint64_t expiryRank = 0;
        if (leg.kind != 'F') {
            // With strikes 3000 and 3100 the ranks are 0 and 1. A tolerant search is needed: a
            // strike a hair above the one kept in the list would slip to the next rank with
            // lower_bound.
            strikeRank = static_cast<uint64_t>(
                std::find_if(strikes.begin(), strikes.end(), [&](double s) { return sameStrike(s, leg.strike); }) -
                strikes.begin());
            expiryRank = static_cast<uint64_t>(
                std::lower_bound(expiries.begin(), expiries.end(), leg.expiry) - expiries.begin());
        }
        // Whatever is not 1 is packed as a sell, so callers have to reject other directions first.
        const uint64_t direction = leg.direction == 1 ? 1 : 255;
        // From the top: 8 bits each for kind, direction, strike rank and expiry rank, then 32 bits
        // of lots. Two sold near-month calls at the second strike give 0x43FF010000000002.
        items.push_back(static_cast<uint64_t>(static_cast<unsigned char>(leg.kind)) << 56 | direction << 48 |
                        strikeRank << 40 | expiryRank << 32 | static_cast<uint32_t>(leg.lots));
    }
    // Sorting makes the result independent of the order in which the legs were entered.
    std::sort(items.begin(), items.end());
    return items;
}

// Feeds the ranks in as if they were strikes and expiry dates. Since ranking keeps order alone,
// pattern strikes 0 and 1 and real strikes 3000 and 3100 end up as the same items.
std::vector<uint64_t> patternSignature(const CombPatternLeg* pattern, int count) {
    std::vector<NormalizedOptionLeg> legs;
    for (int i = 0; i < count; ++i) {
        NormalizedOptionLeg leg;
        leg.kind = pattern[i].kind;
        leg.direction = pattern[i].direction;
        leg.strike = pattern[i].kind == 'F' ? 0.0 : pattern[i].strikeRank;
        leg.expiry = pattern[i].expiryRank;
        leg.lots = pattern[i].lots;
        legs.push_back(leg);
    }
    // A pattern that cannot be packed becomes an empty list, which matchCombinationType skips.
    return combinationSignature(legs).value_or(std::vector<uint64_t>{});
}

namespace {

// The pattern signatures of the matched entries, built once: general and stock-option forms.
struct PatternSignatures {
    int code;
    std::vector<uint64_t> general;
    std::vector<uint64_t> stockOption;
};

const std::vector<PatternSignatures>& patternSignatures() {
    static const std::vector<PatternSignatures> signatures = [] {
        std::vector<PatternSignatures> out;
        for (const OptionCombType& type : optionCombTypes()) {
            // Leaving these rows out keeps their codes from ever being returned; the rest keep
            // their table order, which decides between equal shapes.
            if (!type.matched) continue;
            PatternSignatures p{type.code, {}, {}};
            if (!type.legs.empty()) p.general = patternSignature(type.legs.data(), static_cast<int>(type.legs.size()));
            p.stockOption = type.stockOptLegs.empty()
                                ? p.general
                                : patternSignature(type.stockOptLegs.data(), static_cast<int>(type.stockOptLegs.size()));
            out.push_back(std::move(p));
        }
        return out;
    }();
    return signatures;
}

}  // namespace

// Equality covers the whole list, so one extra leg or another ratio is no match. Buying 2 calls at
// 3000 and selling 2 at 3100 reduces to ranks 0 and 1 with 1 lot each, which is code 0.
int matchCombinationType(const NormalizedOptionLeg* legs, int count, bool stockOptionAccount) {
    if (legs == nullptr || count <= 0) return -1;
    const auto signature = combinationSignature(std::vector<NormalizedOptionLeg>(legs, legs + count));
    if (!signature) return -1;
    for (const PatternSignatures& p : patternSignatures()) {
        const std::vector<uint64_t>& pattern = stockOptionAccount ? p.stockOption : p.general;
        if (!pattern.empty() && pattern == *signature) return p.code;
    }
    return -1;
}

int classifyOptionLegs(const NormalizedOptionLeg* legs, int count, bool stockOptionAccount) {
    if (legs == nullptr || count < 1 || count > kMaxClassifiedLegs) return -1;
    const NormalizedOptionLeg* reference = nullptr;
    const NormalizedOptionLeg* futures = nullptr;
    for (int i = 0; i < count; ++i) {
        const NormalizedOptionLeg& leg = legs[i];
        // The signature would read a direction of 0 as a sell, so it is refused here.
        if (leg.lots < 1 || (leg.direction != 1 && leg.direction != -1)) return -1;
        if (leg.kind == 'F') {
            // Futures legs skip the product and multiplier comparison; their multiplier is used
            // for the scaling below, the last one counting if there are several.
            futures = &leg;
            continue;
        }
        if (reference == nullptr) {
            reference = &leg;
        } else if (!sameProduct(reference->underlying, leg.underlying) || leg.multiplier != reference->multiplier) {
            return -1;
        }
    }
    // Scaling works on a copy because the caller's legs are const; the count check above keeps the
    // copy within the array.
    NormalizedOptionLeg scaled[kMaxClassifiedLegs];
    std::copy(legs, legs + count, scaled);
    const double d = futures ? futures->multiplier : 0.0;
    const double e = reference ? reference->multiplier : 0.0;
    // Brings option lots to the size of one futures lot. With multipliers 300 and 100, h is 3, so
    // one bought futures lot and 3 sold calls become 1 to 1 and match code 21. Zero multipliers or
    // a missing leg kind skip this step.
    if (d > 0 && e > 0 && d > e && std::fmod(d, e) < 1e-6) {
        const int h = static_cast<int>(std::llround(d / e));
        // Multipliers that differ by mere rounding give h = 1 and need no scaling. The check runs
        // over the option legs before any is changed, so either all of them are divided or none:
        // with h = 3, 2 sold calls stay at 2.
        bool divisible = h > 1;
        for (int i = 0; i < count && divisible; ++i)
            if (scaled[i].kind != 'F' && scaled[i].lots % h != 0) divisible = false;
        if (divisible)
            for (int i = 0; i < count; ++i)
                if (scaled[i].kind != 'F') scaled[i].lots /= h;
    }
    return matchCombinationType(scaled, count, stockOptionAccount);
}

NormalizedOptionLeg normalizedLegOf(const ContractTradeInfo& contract, int direction, int lots) {
    NormalizedOptionLeg leg;
    leg.kind = contract.callOrPut == 1 ? 'C' : (contract.callOrPut == -1 ? 'P' : 'F');
    leg.direction = direction == 1 ? 1 : -1;
    leg.strike = contract.strike;
    // Without a usable expiry date the field stays 0, and such legs rank as one common expiry. The
    // yyyymmdd number, for example 20250326, sorts like the date, which the near and far ranks
    // rely on.
    ZoneTime t{};
    if (contract.expireDate != 0 && breakDownAtZone(contract.expireDate, kChinaZoneOffset, &t))
        leg.expiry = t.year * 10000 + t.month * 100 + t.day;
    leg.lots = lots;
    leg.multiplier = contract.multiplier;
    // The length is bounded by the array, so a code that fills it without a terminating zero is
    // still read correctly.
    leg.underlying.assign(contract.underlying, ::strnlen(contract.underlying, sizeof contract.underlying));
    return leg;
}

int classifyStrategyLegs(FutureStrategy& strategy, const std::function<const ContractTradeInfo*(const char*)>& lookup,
                         bool stockOptionAccount) {
    // Reset before any check, so that an early return cannot leave the type of a former set of
    // legs in the strategy.
    strategy.combinationType = -1;
    if (strategy.leg_count < 1 || strategy.leg_count > kMaxClassifiedLegs || !lookup) return -1;
    NormalizedOptionLeg legs[kMaxClassifiedLegs];
    for (int i = 0; i < strategy.leg_count; ++i) {
        const auto& leg = strategy.legs[i];
        const ContractTradeInfo* contract = lookup(leg.contract);
        // The direction is tested before normalizedLegOf, which would turn a 0 into a sell.
        if (contract == nullptr || (leg.direction != 1 && leg.direction != -1)) return -1;
        legs[i] = normalizedLegOf(*contract, leg.direction, leg.num);
    }
    const int code = classifyOptionLegs(legs, strategy.leg_count, stockOptionAccount);
    if (code >= 0) strategy.combinationType = code;
    return code;
}

/*
 * Sets of option and futures legs are matched to numeric combination codes, with -1 when no type
 * fits. The class table builds its legs by hand through two helpers and passes them directly to
 * the classifier. The last test starts earlier, from contract records and a strategy: each leg's
 * contract is found through a lookup, and the resulting code is both returned and kept in the
 * strategy. The tests share no state and can run in any order.
 */
#include "strategy/option_comb_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/code_page.h"
#include "shared/records/contract_trade_info.h"
#include "shared/strategy_model/future_strategy.h"

namespace {

// The defaults describe one lot of a single series, so a case spells out only what differs. Lots
// come before expiry in the parameters but after it in the record, so the two are easy to swap.
NormalizedOptionLeg opt(char kind, int direction, double strike, int lots = 1, int32_t expiry = 20250507,
                        const char* underlying = "m2505", double multiplier = 10) {
    return {kind, direction, strike, expiry, lots, multiplier, underlying};
}

// A future has strike 0 and the expiry is fixed, so two futures legs of different months differ
// here by their underlying text and not by date.
NormalizedOptionLeg fut(int direction, int lots, double multiplier, const char* underlying = "m2505") {
    return {'F', direction, 0.0, 20250515, lots, multiplier, underlying};
}

// `stockOption` is the account kind handed to the classifier; the same legs can give another code
// under it.
struct ClassCase {
    const char* what;
    std::vector<NormalizedOptionLeg> legs;
    bool stockOption;
    int code;
};

TEST(OptionCombTypes, TableHoldsEveryCodeOnceAndNamesConvert) {
    const auto& types = optionCombTypes();
    ASSERT_EQ(types.size(), static_cast<size_t>(kOptionCombTypeCount));
    // A set drops repeats, so a size equal to the table's proves that no code occurs twice; its
    // first and last elements then bound the codes to 0 and 61.
    std::set<int> codes;
    for (const auto& t : types) codes.insert(t.code);
    EXPECT_EQ(codes.size(), static_cast<size_t>(kOptionCombTypeCount));
    EXPECT_EQ(*codes.begin(), 0);
    EXPECT_EQ(*codes.rbegin(), 61);
    // The table is not sorted by code: its first entry is 12.
    EXPECT_EQ(types.front().code, 12);
    // The name is held in the system's ANSI code page and must be converted before it is compared
    // with a UTF-8 literal.
    EXPECT_STREQ(acpToUtf8(combinationTypeName(0).c_str()), "认购价差");
    EXPECT_EQ(combinationTypeName(62), "");
}

TEST(OptionCombTypes, ClassifiesLegSets) {
    const int near = 20250507, far = 20250607;
    // Lots count as a ratio: 2 against 2 is still the plain vertical, while 2 long against 1 short
    // gives 53 and 1 against 2 gives 3. The order of the legs doesn't matter, and a middle strike
    // split over two legs is added up. The covered call compares lots times multiplier: one future
    // of 300 balances three options of 100, although the underlying texts differ.
    const std::vector<ClassCase> cases = {
        {"long call", {opt('C', 1, 3000)}, false, 12},
        {"short put is never the rotation type", {opt('P', -1, 3000)}, false, 19},
        {"call vertical", {opt('C', 1, 3000), opt('C', -1, 3100)}, false, 0},
        {"call vertical, legs in other order", {opt('C', -1, 3100), opt('C', 1, 3000)}, false, 0},
        {"call vertical of two lots each", {opt('C', 1, 3000, 2), opt('C', -1, 3100, 2)}, false, 0},
        {"two long one short is ZEBRA", {opt('C', 1, 3000, 2), opt('C', -1, 3100, 1)}, false, 53},
        {"one long two short is the call ratio", {opt('C', 1, 3000, 1), opt('C', -1, 3100, 2)}, false, 3},
        {"put ratio", {opt('P', 1, 3100, 1), opt('P', -1, 3000, 2)}, false, 4},
        {"bull put spread", {opt('P', -1, 3100), opt('P', 1, 3000)}, false, 14},
        {"bear call spread", {opt('C', -1, 3000), opt('C', 1, 3100)}, false, 15},
        {"long straddle", {opt('C', 1, 3000), opt('P', 1, 3000)}, false, 36},
        {"short straddle", {opt('C', -1, 3000), opt('P', -1, 3000)}, false, 2},
        {"long strangle", {opt('C', 1, 3100), opt('P', 1, 3000)}, false, 37},
        {"call strike below the put's", {opt('C', 1, 3000), opt('P', 1, 3100)}, false, -1},
        {"call calendar", {opt('C', -1, 3000, 1, near), opt('C', 1, 3000, 1, far, "m2506")}, false, 45},
        {"call diagonal", {opt('C', -1, 3100, 1, near), opt('C', 1, 3000, 1, far, "m2506")}, false, 48},
        {"iron condor",
         {opt('P', 1, 2800), opt('P', -1, 2900), opt('C', -1, 3100), opt('C', 1, 3200)}, false, 31},
        {"call butterfly, not the broken wing",
         {opt('C', 1, 2900), opt('C', -1, 3000, 2), opt('C', 1, 3100)}, false, 5},
        {"butterfly middle given as two legs",
         {opt('C', 1, 2900), opt('C', -1, 3000), opt('C', -1, 3000), opt('C', 1, 3100)}, false, 5},
        {"covered call, futures 300 against options 100", {fut(1, 1, 300, "IF2506"), opt('C', -1, 3800, 3, near, "IO2506", 100)},
         false, 21},
        {"the same on a stock-option account", {fut(1, 1, 300, "IF2506"), opt('C', -1, 3800, 3, near, "IO2506", 100)},
         true, -1},
        {"stock-option covered call pattern",
         {opt('C', 1, 2.5, 1, near, "510050"), opt('P', -1, 2.5, 1, near, "510050"), opt('C', -1, 2.75, 1, near, "510050")},
         true, 21},
        {"two products", {opt('C', 1, 3000), opt('C', -1, 3100, 1, near, "c2505")}, false, -1},
        {"different multipliers", {opt('C', 1, 3000), opt('C', -1, 3100, 1, near, "m2505", 20)}, false, -1},
        {"futures calendar spread", {fut(1, 1, 10, "rb2505"), fut(-1, 1, 10, "rb2510")}, false, -1},
        {"zero lots", {opt('C', 1, 3000, 0)}, false, -1},
        {"direction other than one", {opt('C', 2, 3000)}, false, -1},
        {"five legs",
         {opt('C', 1, 2800), opt('C', 1, 2900), opt('C', 1, 3000), opt('C', 1, 3100), opt('C', 1, 3200)}, false, -1},
    };
    for (const ClassCase& c : cases)
        EXPECT_EQ(classifyOptionLegs(c.legs.data(), static_cast<int>(c.legs.size()), c.stockOption), c.code) << c.what;
    // An empty set has no type, and a null array is accepted with a count of zero.
    EXPECT_EQ(classifyOptionLegs(nullptr, 0, false), -1);
}

// The limit is 120 distinct strikes: 1000 to 1120 makes 121 and gives no signature, and dropping
// the last leg makes it fit.
TEST(OptionCombTypes, SignatureRefusesTooManyDistinctStrikes) {
    std::vector<NormalizedOptionLeg> legs;
    for (int i = 0; i < 121; ++i) legs.push_back(opt('C', 1, 1000 + i));
    EXPECT_FALSE(combinationSignature(legs).has_value());
    legs.pop_back();
    EXPECT_TRUE(combinationSignature(legs).has_value());
}

TEST(OptionCombTypes, ClassifiesAStrategyFromItsContractTable) {
    ContractTradeInfo call3000{}, call3100{};
    for (ContractTradeInfo* c : {&call3000, &call3100}) {
        c->kind = 3;
        c->isOption = true;
        c->callOrPut = 1;
        c->multiplier = 10;
        // This is midnight of 7 May 2025 at UTC+8, but still 16:00 on 6 May in UTC, so the expiry
        // checked below comes out right only when the date is taken in China time.
        c->expireDate = 1746547200;
        std::strcpy(c->underlying, "m2505");
    }
    std::strcpy(call3000.contract, "m2505-C-3000");
    call3000.strike = 3000;
    std::strcpy(call3100.contract, "m2505-C-3100");
    call3100.strike = 3100;
    // Returns null for a code it doesn't hold, which is how the classifier learns that a contract
    // is unknown.
    const auto lookup = [&](const char* code) -> const ContractTradeInfo* {
        for (const ContractTradeInfo* c : {&call3000, &call3100})
            if (std::strcmp(c->contract, code) == 0) return c;
        return nullptr;
    };
    EXPECT_EQ(normalizedLegOf(call3000, 1, 1).expiry, 20250507);

    FutureStrategy s;
    s.leg_count = 2;
    std::strcpy(s.legs[0].contract, "m2505-C-3000");
    s.legs[0].direction = 1;
    s.legs[0].num = 1;
    std::strcpy(s.legs[1].contract, "m2505-C-3100");
    s.legs[1].direction = -1;
    s.legs[1].num = 1;
    // Long 3000 and short 3100 calls make the call vertical, code 0, the same as in the class
    // table.
    EXPECT_EQ(classifyStrategyLegs(s, lookup, false), 0);
    EXPECT_EQ(s.combinationType, 0);

    // One unknown contract is enough to lose the type, and the 0 stored before must be overwritten
    // by -1 so that no stale type remains.
    std::strcpy(s.legs[1].contract, "m2505-C-3200");  // not in the table
    EXPECT_EQ(classifyStrategyLegs(s, lookup, false), -1);
    EXPECT_EQ(s.combinationType, -1);
    s.leg_count = 0;
    EXPECT_EQ(classifyStrategyLegs(s, lookup, false), -1);
}

}  // namespace

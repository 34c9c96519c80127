/*
 * Checks how a set of contract legs gets its generated name, and when a change of legs may replace
 * a name already given. The fixture builds a small contract table, lets applyContractDisplayNames
 * fill in the names and hands the naming code a lookup into that table. Records hold text in the
 * ANSI code page, so Chinese literals go in through utf8ToAcp and results are turned back to UTF-8
 * before they are compared. The last test takes the byte-level cut and prefix helpers by
 * themselves.
 */
#include "strategy/combination_auto_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/code_page.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/exchange_type.h"
#include "shared/strategy_model/future_strategy.h"
#include "shared/strategy_model/multileg_contract.h"
#include "strategy/contract_display_names.h"

namespace {

// One leg of a test case: direction 1 is bought and -1 sold. A num of 0 comes out as x1, as the
// ZZ1 case shows.
struct Leg {
    const char* code;
    int direction;
    int num;
};

class CombinationAutoName : public ::testing::Test {
protected:
    void SetUp() override {
        // The records start with empty names, so the table has to be complete before
        // applyContractDisplayNames runs over it; the expected 螺纹 and 豆粕 names come from that
        // call.
        table_ = {future("rb2505", "rb", "SHFE"), future("rb2510", "rb", "SHFE"), future("m2505", "m", "DCE"),
                  option("m2505-C-3000", 1, 3000), option("m2505-C-3100", 1, 3100), option("m2505-P-3000", -1, 3000),
                  option("m2505-P-2900", -1, 2900)};
        applyContractDisplayNames(table_.data(), table_.size(), static_cast<int>(ExchangeType::CTP));
        // Null marks a contract as unknown, which the m2505-P-3100 and ZZ cases depend on. The
        // returned pointers lead into table_, so table_ must not be resized while one is in use.
        lookup_ = [this](const char* code) -> const ContractTradeInfo* {
            for (const ContractTradeInfo& c : table_)
                if (std::strcmp(c.contract, code) == 0) return &c;
            return nullptr;
        };
    }

    static ContractTradeInfo future(const char* code, const char* product, const char* exchange) {
        ContractTradeInfo c{};
        c.kind = 2;
        std::strcpy(c.contract, code);
        std::strcpy(c.product, product);
        std::strcpy(c.exchange, exchange);
        c.multiplier = 10;
        return c;
    }

    static ContractTradeInfo option(const char* code, int callOrPut, double strike) {
        ContractTradeInfo c = future(code, "m_o", "DCE");
        c.kind = 3;
        c.isOption = true;
        c.callOrPut = callOrPut;
        c.strike = strike;
        c.expireDate = 1746547200;  // 2025-05-07 China time
        std::strcpy(c.underlying, "m2505");
        return c;
    }

    // leg_count serves as write index and as sequence before it goes up, so legs are numbered from
    // 0 in the order given. Callers must pass no more legs than the array holds, and codes that
    // fit the strcpy target.
    static MultilegContract combination(const std::vector<Leg>& legs, const char* underlyingName = "") {
        MultilegContract m;
        std::strcpy(m.underlying_name, utf8ToAcp(underlyingName));
        for (const Leg& leg : legs) {
            MultilegContractLeg& l = m.legs[m.leg_count];
            l.sequence = m.leg_count++;
            std::strcpy(l.contract, leg.code);
            l.direction = leg.direction;
            l.num = leg.num;
        }
        return m;
    }

    // The temporary name lives until the returned string has been built, so the c_str pointer
    // stays valid through the conversion.
    std::string nameOf(const std::vector<Leg>& legs, const char* underlyingName = "") {
        return acpToUtf8(autoNameOfCombination(combination(legs, underlyingName), lookup_, false).c_str());
    }

    std::vector<ContractTradeInfo> table_;
    ContractLookup lookup_;
};

TEST_F(CombinationAutoName, NamesLegSets) {
    struct Case {
        std::vector<Leg> legs;
        const char* name;
    };
    // A set with a known shape is named by it, strikes ascending: buying the 3000 call and selling
    // the 3100 call gives 3000-3100 in either leg order. Other sets put the shared part in front,
    // as in 豆粕2505(...), and give each leg its sign and count. With one leg missing from the
    // table, the legs are listed by full name and the missing one by its bare code.
    const std::vector<Case> cases = {
        {{{"rb2505", 1, 1}, {"rb2510", -1, 1}}, "螺纹(2505x1-2510x1)"},
        {{{"rb2505", -1, 1}}, "-螺纹2505"},
        {{{"m2505-C-3000", -1, 1}}, "-豆粕2505-购-3000"},
        {{{"m2505-C-3000", 1, 1}, {"m2505-C-3100", -1, 1}}, "豆粕2505认购价差3000-3100"},
        {{{"m2505-C-3100", -1, 1}, {"m2505-C-3000", 1, 1}}, "豆粕2505认购价差3000-3100"},
        {{{"m2505-C-3000", 1, 1}, {"m2505-C-3100", -1, 2}}, "豆粕2505比率偏跌购3000x1-3100x2"},
        {{{"m2505-C-3000", 1, 1}, {"m2505-P-3000", 1, 1}}, "豆粕2505买入跨式3000-3000"},
        {{{"m2505-C-3100", 1, 1}, {"m2505-P-2900", 1, 1}}, "豆粕2505买入宽跨式2900-3100"},
        {{{"m2505-C-3000", 1, 1}, {"m2505-P-3000", 1, 1}, {"m2505-C-3100", -1, 1}}, "豆粕2505(购3000x1+沽3000x1-购3100x1)"},
        {{{"m2505-C-3000", 1, 1}, {"m2505-P-3100", 1, 1}, {"m2505-C-3100", -1, 1}},  // one leg not in the table
         "豆粕2505-购-3000x1+m2505-P-3100x1-豆粕2505-购-3100x1"},
        {{{"m2505", 1, 1}, {"m2505-C-3100", -1, 1}}, "豆粕2505(豆粕2505x1-购3100x1)"},
        {{{"rb2505", 1, 1}, {"m2505", -1, 2}}, "螺纹2505x1-豆粕2505x2"},
        {{{"ZZ1", 1, 0}, {"ZZ2", 1, 3}}, "ZZ1x1+ZZ2x3"},
    };
    for (const Case& c : cases) EXPECT_EQ(nameOf(c.legs), c.name);
}

TEST_F(CombinationAutoName, ContractWithoutLegsIsNamedByItsUnderlying) {
    EXPECT_EQ(nameOf({}, "豆粕"), "多腿-豆粕");
    EXPECT_EQ(nameOf({{"", 1, 1}}, "豆粕"), "多腿-豆粕");  // a leg without a contract does not count
}

// Each name is 2 + 60 = 62 bytes, so four of them joined run far past the 127 bytes that
// cutToCharBoundary keeps. The result is then the first leg's name and the number of legs.
TEST_F(CombinationAutoName, NamesTooLongFallToTheLastRule) {
    std::vector<ContractTradeInfo> longNames;
    for (const char* code : {"L1", "L2", "L3", "L4"}) {
        ContractTradeInfo c{};
        std::strcpy(c.contract, code);
        // The parentheses matter: with braces the string would hold two characters instead of
        // sixty.
        std::string name(60, 'a');
        name.insert(0, code);
        std::strcpy(c.name, name.c_str());
        // A different product for each leg leaves no common product to put in front of a bracket.
        std::strcpy(c.product, code);
        longNames.push_back(c);
    }
    const ContractLookup lookup = [&](const char* code) -> const ContractTradeInfo* {
        for (const ContractTradeInfo& c : longNames)
            if (std::strcmp(c.contract, code) == 0) return &c;
        return nullptr;
    };
    const std::string name = autoNameOfCombination(combination({{"L1", 1, 1}, {"L2", 1, 1}, {"L3", -1, 1}, {"L4", 1, 1}}),
                                                   lookup, false);
    EXPECT_EQ(std::string(acpToUtf8(name.c_str())), "L1" + std::string(60, 'a') + "等4腿");
}

// A name is replaced if it is among those generated for the legs before the change; another name
// counts as typed and stays. So the list has to be taken first, then the legs changed, then
// renameByGeneratedNames called.
TEST_F(CombinationAutoName, RenameFollowsGeneratedNamesAndKeepsTypedOnes) {
    MultilegContract m = combination({{"rb2505", 1, 1}, {"rb2510", -1, 1}});
    FutureStrategy strategy;
    const std::vector<std::string> earlier = generatedNamesOfCombination(m, lookup_, false);
    ASSERT_EQ(earlier.size(), 4u);
    EXPECT_EQ(std::string(acpToUtf8(earlier[1].c_str())), "螺纹2505x1-螺纹2510x1");
    EXPECT_EQ(std::string(acpToUtf8(earlier[2].c_str())), "螺纹2505x1-螺纹2510x1");
    EXPECT_EQ(std::string(acpToUtf8(earlier[3].c_str())), "多腿-");
    std::strcpy(m.name, earlier[1].c_str());                 // a generated name (the plain list)
    std::strcpy(strategy.strategy_name, utf8ToAcp("我的价差"));  // typed by the user

    // m.name equals earlier[1], so it follows the new count to 2510x2, while the typed strategy
    // name matches no entry and stays.
    m.legs[1].num = 2;
    renameByGeneratedNames(m, &strategy, lookup_, false, earlier);
    EXPECT_STREQ(acpToUtf8(m.name), "螺纹(2505x1-2510x2)");
    EXPECT_STREQ(acpToUtf8(strategy.strategy_name), "我的价差");

    // The list is taken again because the legs now read 1 to 2; the earlier list describes 1 to 1
    // and would not recognise the current name.
    const std::vector<std::string> before = generatedNamesOfCombination(m, lookup_, false);
    std::strcpy(strategy.strategy_name, before[0].c_str());
    m.legs[1].direction = 1;
    renameByGeneratedNames(m, &strategy, lookup_, false, before);
    EXPECT_STREQ(acpToUtf8(m.name), "螺纹(2505x1+2510x2)");
    EXPECT_STREQ(acpToUtf8(strategy.strategy_name), "螺纹(2505x1+2510x2)");
}

TEST(CombinationNameCuts, CutsKeepWholeCharacters) {
    std::string gbk;
    for (int i = 0; i < 65; ++i) gbk += "\xB6\xB9";  // 豆 × 65: 130 bytes
    // At two bytes a character, 127 would split the 64th one, so 63 remain: 126 bytes. With the
    // leading "a" the same 63 end exactly at 127.
    EXPECT_EQ(cutToCharBoundary(gbk).size(), 126u);
    EXPECT_EQ(cutToCharBoundary("a" + gbk).size(), 127u);
    EXPECT_EQ(cutToCharBoundary(std::string(127, 'x')).size(), 127u);
    EXPECT_EQ(cutToCharBoundary(std::string(200, 'x')).size(), 127u);
    // 豆粕 and 豆一 share 豆; 粕 (C6 C9) and 一 (D2 BB) differ at once, 豆 (B6 B9) and 抖 (B6 B6) in the second byte.
    EXPECT_EQ(commonPrefixOnCharBoundary({"\xB6\xB9\xC6\xC9", "\xB6\xB9\xD2\xBB"}), "\xB6\xB9");
    // Byte by byte the two share B6, but that is half a character, so the common prefix is empty.
    EXPECT_EQ(commonPrefixOnCharBoundary({"\xB6\xB9", "\xB6\xB6"}), "");
    EXPECT_EQ(commonPrefixOnCharBoundary({}), "");
}

}  // namespace

/*
 * Checks how applyContractDisplayNames fills names, trading hours and underlyings into a contract
 * table, and that the product dictionary behind such names has no duplicate codes. The account
 * type passed in decides the treatment: futures accounts get contract names built from product,
 * month and strike, while a stock option account keeps the broker's names. Test records start with
 * recognisable filler values, so an assertion can tell a field that was written from one left
 * alone.
 */
#include "strategy/contract_display_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/china_time.h"
#include "core/code_page.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/exchange_type.h"

namespace {

// The name "broker name" and the night hours of 7 are fillers: finding them after a run means the
// field was not touched.
ContractTradeInfo record(int kind, const char* code, const char* product, const char* exchange) {
    ContractTradeInfo c{};
    c.kind = kind;
    std::strcpy(c.contract, code);
    std::strcpy(c.product, product);
    std::strcpy(c.exchange, exchange);
    std::strcpy(c.name, "broker name");
    c.nightOpen = c.nightClose = 7;
    return c;
}

ContractTradeInfo option(const char* code, const char* product, const char* exchange, int callOrPut, double strike,
                         const char* underlying) {
    ContractTradeInfo c = record(3, code, product, exchange);
    c.isOption = true;
    c.callOrPut = callOrPut;
    c.strike = strike;
    std::strcpy(c.underlying, underlying);
    return c;
}

// Works on its own copy of the record, so it can wrap record() or option() inside a table literal.
// The cast to 32 bits holds seconds up to January 2038, which covers the dates used here.
ContractTradeInfo expiring(ContractTradeInfo c, const char* date) {
    c.expireDate = static_cast<int32_t>(parseCompactDate(date));
    return c;
}

std::string utf8(const char* gbk) { return acpToUtf8(gbk); }

TEST(ContractDisplayNames, DictionaryHoldsEveryProductOnce) {
    std::vector<ProductDictionaryEntry> entries;
    buildProductDictionary(entries);
    ASSERT_EQ(entries.size(), static_cast<size_t>(kProductDictionarySize));
    const ProductDictionaryIndex index = indexProductDictionary(entries);
    // The index is keyed by product code, so a code entered twice would make it smaller than the
    // list.
    EXPECT_EQ(index.size(), entries.size());
    const ProductDictionaryEntry& sc = entries[index.at("sc")];
    EXPECT_EQ(utf8(sc.name.c_str()), "原油");
    EXPECT_EQ(utf8(sc.exchangeName.c_str()), "能源中心");
    // Hours are written as HHMM numbers: 230 is 02:30, after midnight.
    EXPECT_EQ(sc.nightClose, 230);
}

TEST(ContractDisplayNames, NamesFuturesAndOptionsOfAFuturesAccount) {
    // The rows cover the ways to a name: a product found directly, an option product such as m_o
    // that is named through its underlying's product, an option without an underlying, CZCE codes
    // with a one-digit year, and products the dictionary lacks.
    std::vector<ContractTradeInfo> table = {
        record(2, "rb2505", "rb", "SHFE"),
        expiring(record(2, "SR501", "SR", "CZCE"), "20250115"),
        record(2, "m2505", "m", "DCE"),
        option("m2505-C-3000", "m_o", "DCE", 1, 3000.0, "m2505"),
        option("IO2506-P-3800", "IO", "CFFEX", -1, 3800.0, ""),
        expiring(option("SR501C5000", "SR", "CZCE", 1, 5000.0, "SR501"), "20241206"),
        option("xx2505-C-10", "xx_o", "DCE", 1, 10.0, "xx2505"),
        record(2, "zz2505", "zz", "GFEX"),
    };
    applyContractDisplayNames(table.data(), table.size(), static_cast<int>(ExchangeType::CTP));

    const ContractTradeInfo& rb = table[0];
    EXPECT_EQ(utf8(rb.name), "螺纹2505");
    EXPECT_EQ(utf8(rb.productName), "螺纹");
    EXPECT_EQ(utf8(rb.exchangeName), "上期所");
    EXPECT_EQ(rb.dayOpen, 900);
    EXPECT_EQ(rb.dayClose, 1500);
    EXPECT_EQ(rb.nightOpen, 2100);
    EXPECT_EQ(rb.nightClose, 2300);
    // A future is its own underlying, although the record came in with that field empty.
    EXPECT_STREQ(rb.underlying, "rb2505");
    EXPECT_EQ(utf8(rb.underlyingName), "螺纹2505");

    EXPECT_EQ(utf8(table[1].name), "白糖2501");
    EXPECT_EQ(utf8(table[3].name), "豆粕2505-购-3000");
    EXPECT_EQ(utf8(table[3].underlyingName), "豆粕2505");
    EXPECT_STREQ(table[3].underlying, "m2505");

    // The digits run together: 沪深300 is the product name and 2506 the month.
    EXPECT_EQ(utf8(table[4].name), "沪深3002506-沽-3800");
    // The underlying was passed in empty; it is derived from the option code by turning IO into IF
    // and keeping the month.
    EXPECT_STREQ(table[4].underlying, "IF2506");
    EXPECT_EQ(utf8(table[4].underlyingName), "沪深3002506");  // no IF2506 record in the table
    // -1 stands for no night session and has replaced the filler 7.
    EXPECT_EQ(table[4].nightOpen, -1);

    // The option expires in December 2024, yet the 5 in SR501 makes the contract year 2025, so the
    // month reads 2501 and not 2412.
    EXPECT_EQ(utf8(table[5].name), "白糖2501-购-5000");
    EXPECT_STREQ(table[5].underlying, "SR501");
    EXPECT_EQ(utf8(table[5].underlyingName), "白糖2501");

    EXPECT_STREQ(table[6].name, "broker name");  // neither product nor underlying product known
    EXPECT_STREQ(table[7].name, "broker name");
    EXPECT_EQ(utf8(table[7].exchangeName), "广期所");  // the exchange name is filled all the same
}

TEST(ContractDisplayNames, CzceDecadeComesFromTheExpiry) {
    struct Case {
        ContractTradeInfo contract;
        const char* name;
    };
    // The code carries just the last digit of the year. SR912 expiring in 2029 gives 2912, and
    // SR001 expiring in 2030 gives 3001. For SR001C6000 the expiry year 2029 does not end in 0 but
    // the next one does, so the year is 2030.
    const Case cases[] = {
        {expiring(record(2, "SR912", "SR", "CZCE"), "20291215"), "白糖2912"},
        {expiring(record(2, "SR001", "SR", "CZCE"), "20300115"), "白糖3001"},
        {expiring(record(2, "MA105", "MA", "CZCE"), "20310515"), "甲醇3105"},
        // An option expires a month before its underlying: at the decade's turn the next year's.
        {expiring(option("SR001C6000", "SR", "CZCE", 1, 6000.0, "SR001"), "20291207"), "白糖3001-购-6000"},
        {expiring(option("SR912P5800", "SR", "CZCE", -1, 5800.0, "SR912"), "20291108"), "白糖2912-沽-5800"},
    };
    for (const Case& c : cases) {
        // With a single record in the table, an option's underlying cannot be looked up, so the
        // decade has to come from the option's own expiry.
        ContractTradeInfo table[] = {c.contract};
        applyContractDisplayNames(table, 1, static_cast<int>(ExchangeType::CTP));
        EXPECT_EQ(utf8(table[0].name), c.name) << c.contract.contract;
    }
}

TEST(ContractDisplayNames, SecondRunOnTheSameTableChangesNothing) {
    std::vector<ContractTradeInfo> table = {
        record(2, "m2505", "m", "DCE"),
        option("m2505-C-3000", "m_o", "DCE", 1, 3000.0, "m2505"),
        option("IO2506-P-3800", "IO", "CFFEX", -1, 3800.0, ""),
    };
    applyContractDisplayNames(table.data(), table.size(), static_cast<int>(ExchangeType::PaperCTP));
    const std::vector<ContractTradeInfo> first = table;
    // The second run reads what the first one wrote, such as the derived underlying of the IO
    // option. Comparing whole records also catches changes in fields that have no assertion of
    // their own.
    applyContractDisplayNames(table.data(), table.size(), static_cast<int>(ExchangeType::PaperCTP));
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(std::memcmp(&first[i], &table[i], sizeof(ContractTradeInfo)), 0) << table[i].contract;
}

TEST(ContractDisplayNames, StockOptionAccountGetsHoursAndUnderlyingNamesOnly) {
    ContractTradeInfo etf = record(0, "510050", "", "SSE");
    std::strcpy(etf.name, utf8ToAcp("50ETF"));
    ContractTradeInfo opt = record(1, "10008000", "510050", "SSE");
    std::strcpy(opt.underlying, "510050");
    ContractTradeInfo orphan = record(1, "90000001", "159919", "SZSE");
    std::strcpy(orphan.underlying, "159919");
    // The vector holds copies, so results have to be read from table and not from etf, opt or
    // orphan.
    std::vector<ContractTradeInfo> table = {etf, opt, orphan};
    applyContractDisplayNames(table.data(), table.size(), static_cast<int>(ExchangeType::SOPT));

    EXPECT_STREQ(table[1].name, "broker name");
    EXPECT_EQ(table[1].dayOpen, 930);
    EXPECT_EQ(table[1].dayClose, 1500);
    EXPECT_EQ(table[1].nightOpen, -1);
    EXPECT_EQ(table[1].nightClose, -1);
    // The name comes from the 510050 record in the same table; the orphan's underlying has no
    // record there, so its code stands in.
    EXPECT_STREQ(table[1].underlyingName, "50ETF");
    EXPECT_STREQ(table[2].underlyingName, "159919");
    EXPECT_EQ(utf8(table[1].exchangeName), "上交所");
    EXPECT_EQ(utf8(table[2].exchangeName), "深交所");
    EXPECT_EQ(table[0].nightOpen, 7);  // not a stock option: hours untouched

    // The count of 3 is deliberate: the null pointer alone has to stop the work.
    applyContractDisplayNames(nullptr, 3, static_cast<int>(ExchangeType::SOPT));  // nothing for no table
}

}  // namespace

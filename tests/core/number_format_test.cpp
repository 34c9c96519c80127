/*
 * Checks how prices, signs and period codes turn into the values and texts shown to a user. One
 * buffer serves the price cases in turn, so each result is compared before the next call
 * overwrites it. A price that cannot be shown gives an empty string. Period names are GBK in
 * memory, so most are converted to UTF-8 before they are compared.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "core/code_page.h"
#include "core/number_format.h"
#include "core/period_name.h"

TEST(NumberFormat, PriceDecimalsFollowTheTick) {
    // The tick sets only the number of decimals and does not snap the price: 0.3 with tick 0.2
    // stays 0.3, and 7.125 with tick 0.25 keeps one decimal.
    struct Case {
        double price, tick;
        const char* text;
    } cases[] = {
        {3512.0, 1, "3512"},        {3512.0, 5, "3512"},        {12.346, 0.01, "12.35"},
        {0.3, 0.2, "0.3"},          {2.5, 0.5, "2.5"},          {1.2346, 0.005, "1.235"},
        {0.12346, 0.0001, "0.1235"}, {7.125, 0.25, "7.1"},      {1.0, 0.00001, "1.00000"},
        {1.0, 0.000001, "1"},       {-3.14159, 0.01, "-3.14"},  {5.0, 0, "5"},
        {5.0, std::nan(""), "5"},
    };
    // The longest result is a sign, 15 digits, a point and 5 decimals: 22 characters and the
    // terminator.
    char out[23];
    for (const auto& c : cases) EXPECT_STREQ(formatPriceByTick(c.price, c.tick, out), c.text) << c.tick;
    EXPECT_STREQ(formatPriceByTick(INFINITY, 0.01, out), "");
    EXPECT_STREQ(formatPriceByTick(std::nan(""), 0.01, out), "");
    EXPECT_STREQ(formatPriceByTick(DBL_MAX, 0.01, out), "");
    EXPECT_STREQ(formatPriceByTick(1e15, 1, out), "");
    EXPECT_STREQ(formatPriceByTick(-999999999999999.0, 0.00001, out), "-999999999999999.00000");
}

TEST(NumberFormat, SignOf) {
    EXPECT_EQ(signOf(2.5), 1.0);
    EXPECT_EQ(signOf(-0.1), -1.0);
    EXPECT_EQ(signOf(0.0), 0.0);
    EXPECT_EQ(signOf(-0.0), 0.0);
    EXPECT_TRUE(std::isnan(signOf(std::nan(""))));
}

TEST(PeriodName, TableAndGapsInTheSystemCodePage) {
    EXPECT_STREQ(periodName(0), "TICK");
    EXPECT_STREQ(periodName(6), "\x31\xB7\xD6\xD6\xD3") << "1分钟 in GBK, as every in-memory text";
    EXPECT_STREQ(acpToUtf8(periodName(6)), "1分钟");
    EXPECT_STREQ(acpToUtf8(periodName(12)), "小时");
    EXPECT_STREQ(acpToUtf8(periodName(16)), "日线");
    EXPECT_STREQ(acpToUtf8(periodName(18)), "月线");
    EXPECT_STREQ(acpToUtf8(periodName(20)), "年线");
    // 19 is a hole inside the table, while -1 and 21 lie just past its ends.
    for (int code : {19, -1, 21, 1000}) {
        EXPECT_STREQ(periodName(code), "") << code;
        EXPECT_STREQ(periodLabel(code), "") << code;
    }
    for (int code = 0; code <= 20; ++code) EXPECT_STREQ(periodLabel(code), periodName(code));
}

#include "core/autotrade_rule_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const char* kZeroText =
    "isR0=0,r0=0,isR1=0,r1=0,isR2=0,r2_1=0,r2_2=0,isQ1=0,isA0=0,a1=0,isA2=0,a2_1=0,a2_2=0,b1=0,"
    "isB2=0,b2_1=0,isB3=0,b3_1=0,b3_2=0,isB4=0,b4_1=0,b4_2=0,b4_3=0,isB5=0,b5_1=0,b5_2=0,isB6=0,"
    "b6_1=0,b6_2=0,isE=0,e0=0,e1=0,e2=0,isE3=0,e3=0,isE4=0,e4_1=0,e4_2=0";

AutotradeRuleSet everyFieldSet() {
    AutotradeRuleSet r;
    r.isR0 = true; r.r0 = 0.1; r.isR1 = true; r.r1 = -7; r.isR2 = true; r.r2_1 = 1234567.891011;
    r.r2_2 = 1e-300; r.isA0 = true; r.a1 = 2147483647; r.isA2 = true; r.a2_1 = -2147483647 - 1;
    r.a2_2 = 3; r.b1 = 4; r.isB2 = true; r.b2_1 = 5; r.isB3 = true; r.b3_1 = 6; r.b3_2 = 7;
    r.isB4 = true; r.b4_1 = 8; r.b4_2 = 9; r.b4_3 = 10; r.isB5 = true; r.b5_1 = 11; r.b5_2 = 12;
    r.isB6 = true; r.b6_1 = 13; r.b6_2 = 14; r.isE = true; r.e0 = 15; r.e1 = 16; r.e2 = 17;
    r.isE3 = true; r.e3 = 18; r.isE4 = true; r.e4_1 = 19; r.e4_2 = 20; r.isQ1 = true;
    return r;
}

TEST(AutotradeRuleSet, NewRecordWritesEveryKeyInOrder) {
    EXPECT_EQ(serializeAutotradeRuleSet(AutotradeRuleSet{}), kZeroText);
}

TEST(AutotradeRuleSet, TextRoundTripsEveryFieldExactly) {
    const AutotradeRuleSet original = everyFieldSet();
    const std::string text = serializeAutotradeRuleSet(original);
    EXPECT_NE(text.find("r0=0.1,"), std::string::npos);
    AutotradeRuleSet back;
    ASSERT_TRUE(parseAutotradeRuleSet(text, back));
    EXPECT_EQ(back, original);

    // Parsing the zero text clears every field again.
    ASSERT_TRUE(parseAutotradeRuleSet(kZeroText, back));
    EXPECT_EQ(back, AutotradeRuleSet{});
}

TEST(AutotradeRuleSet, RealsKeepAllDigitsAndSpecialValues) {
    for (double value : {1.0 / 3.0, 123456789.125, -0.000123456789, 5e300,
                         std::numeric_limits<double>::infinity()}) {
        AutotradeRuleSet r;
        r.r0 = value;
        AutotradeRuleSet back;
        ASSERT_TRUE(parseAutotradeRuleSet(serializeAutotradeRuleSet(r), back));
        EXPECT_EQ(back.r0, value);
    }
}

TEST(AutotradeRuleSet, ParseSetsOnlyNamedFieldsAndSkipsNoise) {
    AutotradeRuleSet r = everyFieldSet();
    const AutotradeRuleSet before = r;
    ASSERT_TRUE(parseAutotradeRuleSet("", r));
    ASSERT_TRUE(parseAutotradeRuleSet(",,foo=1,ISR0=0,isr0=0,b1,=5,e3=", r));
    EXPECT_EQ(r, before);

    ASSERT_TRUE(parseAutotradeRuleSet(" ,b1=1,b1=  42abc,isE=0,isQ1=2,a2_2=9=10,r0= 2.5e1x,e0==6", r));
    EXPECT_EQ(r.b1, 42);     // last value wins, leading blanks and trailing junk as stoi reads them
    EXPECT_FALSE(r.isE);
    EXPECT_TRUE(r.isQ1);     // any non-zero integer is true
    EXPECT_EQ(r.a2_2, 9);    // parts after the value are ignored
    EXPECT_EQ(r.r0, 25.0);
    EXPECT_EQ(r.e0, 6);      // empty parts between "=" do not count
    EXPECT_EQ(r.e1, before.e1);
}

TEST(AutotradeRuleSet, BadValueStopsTheReadAndReportsTheConversion) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"b1=5,a1=x,e0=1", "invalid stoi argument"},
        {"b1=5,a1=99999999999,e0=1", "stoi argument out of range"},
        {"b1=5,r0=abc,e0=1", "invalid stod argument"},
        {"b1=5,r0=1e999,e0=1", "stod argument out of range"},
        {"b1=5,isR0=-,e0=1", "invalid stoi argument"},
    };
    for (const Case& c : cases) {
        AutotradeRuleSet r;
        std::string error;
        EXPECT_FALSE(parseAutotradeRuleSet(c.text, r, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(r.b1, 5) << "pieces before the bad one stay applied";
        EXPECT_EQ(r.e0, 0) << "pieces after it are not read";
    }
}

} // namespace

#pragma once

// The automatic-trading rules of a strategy or an auto-trade: on-off flags with integer and real
// parameters. Stored as one line of comma-separated key=value pairs (future_strategy.setting_config
// and the auto-trade records). The meaning of each rule belongs to the strategy and auto-trade
// engines; this file only gives the record and its text form.

#include <cstdint>
#include <string>
#include <string_view>

struct AutotradeRuleSet {
    bool isR0 = false;
    double r0 = 0.0;
    bool isR1 = false;
    int32_t r1 = 0;
    bool isR2 = false;
    double r2_1 = 0.0;
    double r2_2 = 0.0;
    bool isA0 = false;
    int32_t a1 = 0;
    bool isA2 = false;
    int32_t a2_1 = 0;
    int32_t a2_2 = 0;
    int32_t b1 = 0;
    bool isB2 = false;
    int32_t b2_1 = 0;
    bool isB3 = false;
    int32_t b3_1 = 0;
    int32_t b3_2 = 0;
    bool isB4 = false;
    int32_t b4_1 = 0;
    int32_t b4_2 = 0;
    int32_t b4_3 = 0;
    bool isB5 = false;
    int32_t b5_1 = 0;
    int32_t b5_2 = 0;
    bool isB6 = false;
    int32_t b6_1 = 0;
    int32_t b6_2 = 0;
    bool isE = false;
    int32_t e0 = 0;
    int32_t e1 = 0;
    int32_t e2 = 0;
    bool isE3 = false;
    int32_t e3 = 0;
    bool isE4 = false;
    int32_t e4_1 = 0;
    int32_t e4_2 = 0;
    bool isQ1 = false;

    bool operator==(const AutotradeRuleSet&) const = default;
};

// The text form: the 38 keys in their fixed order ("isR0=0,r0=0,...,e4_2=0"), flags as 1 or 0,
// integers in decimal, reals in the shortest form that reads back to the same double.
std::string serializeAutotradeRuleSet(const AutotradeRuleSet& rules);

// Sets the fields named in `text` and leaves the others as they are. Empty pieces, pieces without
// "=" and unknown keys are skipped; a key given twice takes its last value. A value with no leading
// number, or out of its type's range, stops the read: the pieces before it stay applied, the result
// is false and `error` (when given) gets "invalid stoi argument", "stoi argument out of range",
// "invalid stod argument" or "stod argument out of range".
bool parseAutotradeRuleSet(std::string_view text, AutotradeRuleSet& rules, std::string* error = nullptr);

/*
 * Turns a rule record into one line of text and back, with both directions driven by one table
 * that pairs each text key with a pointer to the record's member. Writing walks the table in
 * order, so the table fixes the order of the keys. Reading cuts the text at commas and looks each
 * key up, so it accepts the keys in any order. In both directions the member type held by the
 * variant picks the conversion. The functions share nothing but the constant table.
 */
#include "core/autotrade_rule_set.h"

#include <charconv>
#include <stdexcept>
#include <variant>

namespace {

using FieldRef = std::variant<bool AutotradeRuleSet::*, int32_t AutotradeRuleSet::*, double AutotradeRuleSet::*>;

struct RuleKey {
    std::string_view key;
    FieldRef field;
};

// Text order of the keys; isQ1 follows r2_2 although it is the record's last field, as stored texts
// have it.
constexpr RuleKey kKeys[] = {
    {"isR0", &AutotradeRuleSet::isR0}, {"r0", &AutotradeRuleSet::r0},
    {"isR1", &AutotradeRuleSet::isR1}, {"r1", &AutotradeRuleSet::r1},
    {"isR2", &AutotradeRuleSet::isR2}, {"r2_1", &AutotradeRuleSet::r2_1},
    {"r2_2", &AutotradeRuleSet::r2_2}, {"isQ1", &AutotradeRuleSet::isQ1},
    {"isA0", &AutotradeRuleSet::isA0}, {"a1", &AutotradeRuleSet::a1},
    {"isA2", &AutotradeRuleSet::isA2}, {"a2_1", &AutotradeRuleSet::a2_1},
    {"a2_2", &AutotradeRuleSet::a2_2}, {"b1", &AutotradeRuleSet::b1},
    {"isB2", &AutotradeRuleSet::isB2}, {"b2_1", &AutotradeRuleSet::b2_1},
    {"isB3", &AutotradeRuleSet::isB3}, {"b3_1", &AutotradeRuleSet::b3_1},
    {"b3_2", &AutotradeRuleSet::b3_2}, {"isB4", &AutotradeRuleSet::isB4},
    {"b4_1", &AutotradeRuleSet::b4_1}, {"b4_2", &AutotradeRuleSet::b4_2},
    {"b4_3", &AutotradeRuleSet::b4_3}, {"isB5", &AutotradeRuleSet::isB5},
    {"b5_1", &AutotradeRuleSet::b5_1}, {"b5_2", &AutotradeRuleSet::b5_2},
    {"isB6", &AutotradeRuleSet::isB6}, {"b6_1", &AutotradeRuleSet::b6_1},
    {"b6_2", &AutotradeRuleSet::b6_2}, {"isE", &AutotradeRuleSet::isE},
    {"e0", &AutotradeRuleSet::e0}, {"e1", &AutotradeRuleSet::e1},
    {"e2", &AutotradeRuleSet::e2}, {"isE3", &AutotradeRuleSet::isE3},
    {"e3", &AutotradeRuleSet::e3}, {"isE4", &AutotradeRuleSet::isE4},
    {"e4_1", &AutotradeRuleSet::e4_1}, {"e4_2", &AutotradeRuleSet::e4_2},
};
// Catches a row lost or added by accident. It cannot notice a record field that has no row: such a
// field would be neither written nor read.
static_assert(std::size(kKeys) == 38);

void appendReal(std::string& out, double value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec; // 64 bytes always hold the shortest form of a double
    out.append(buffer, end);
}

// Needs one overload for each alternative of FieldRef, as FieldReader does; a new field type
// without one makes std::visit fail to compile.
struct FieldWriter {
    const AutotradeRuleSet& rules;
    std::string& out;
    void operator()(bool AutotradeRuleSet::*field) const { out += rules.*field ? '1' : '0'; }
    void operator()(int32_t AutotradeRuleSet::*field) const { out += std::to_string(rules.*field); }
    void operator()(double AutotradeRuleSet::*field) const { appendReal(out, rules.*field); }
};

// Reads the value as the standard conversions do (leading blanks, longest leading number); throws
// their std::invalid_argument / std::out_of_range.
struct FieldReader {
    AutotradeRuleSet& rules;
    const std::string& value;
    // Any nonzero integer counts as true, so "2" and "-1" set the flag. "0.9" clears it, because
    // stoi stops at the point and gives 0.
    void operator()(bool AutotradeRuleSet::*field) const { rules.*field = std::stoi(value) != 0; }
    void operator()(int32_t AutotradeRuleSet::*field) const { rules.*field = std::stoi(value); }
    void operator()(double AutotradeRuleSet::*field) const { rules.*field = std::stod(value); }
};

// The match is exact, including case and blanks, so " r0" is unknown. The result points into the
// constant table and stays valid.
const FieldRef* findKey(std::string_view key) noexcept {
    for (const RuleKey& entry : kKeys) {
        if (entry.key == key) {
            return &entry.field;
        }
    }
    return nullptr;
}

} // namespace

std::string serializeAutotradeRuleSet(const AutotradeRuleSet& rules) {
    std::string out;
    // A record of defaults takes 248 bytes: 135 for the keys, 38 each for "=" and the one-digit
    // values, and 37 commas.
    out.reserve(256);
    for (const RuleKey& entry : kKeys) {
        if (!out.empty()) {
            out += ',';
        }
        out += entry.key;
        out += '=';
        std::visit(FieldWriter{rules, out}, entry.field);
    }
    return out;
}

bool parseAutotradeRuleSet(std::string_view text, AutotradeRuleSet& rules, std::string* error) {
    size_t start = 0;
    // The last piece leaves start at size + 1, which ends the loop. A start equal to the size is
    // still valid for substr and gives the empty piece after a trailing comma.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            comma = text.size();
        }
        std::string_view piece = text.substr(start, comma - start);
        start = comma + 1;
        if (piece.empty()) {
            continue;
        }
        // The piece splits at "=" with empty parts dropped: the first part is the key, the second
        // the value, further parts are ignored.
        std::string_view parts[2];
        size_t found = 0;
        size_t from = 0;
        // "r0==5" and "=r0=5" both give r0 and 5, since a part is kept only when it has
        // characters. "r0=" yields one part and leaves the field unchanged.
        while (found < 2 && from <= piece.size()) {
            size_t equals = piece.find('=', from);
            if (equals == std::string_view::npos) {
                equals = piece.size();
            }
            if (equals > from) {
                parts[found++] = piece.substr(from, equals - from);
            }
            from = equals + 1;
        }
        if (found < 2) {
            continue;
        }
        const std::string_view key = parts[0];
        const std::string_view value = parts[1];
        const FieldRef* field = findKey(key);
        if (field == nullptr) {
            continue;
        }
        try {
            // The conversion throws before the assignment, so a bad value leaves its own field as
            // it was.
            std::visit(FieldReader{rules, std::string(value)}, *field);
        } catch (const std::invalid_argument&) {
            if (error != nullptr) {
                *error = std::holds_alternative<double AutotradeRuleSet::*>(*field) ? "invalid stod argument"
                                                                                      : "invalid stoi argument";
            }
            return false;
        } catch (const std::out_of_range&) {
            if (error != nullptr) {
                *error = std::holds_alternative<double AutotradeRuleSet::*>(*field) ? "stod argument out of range"
                                                                                      : "stoi argument out of range";
            }
            // With "r1=5,b1=x,e0=3" a failure at b1 leaves r1 at 5 and e0 unread. A caller that
            // needs all or nothing must parse into a copy.
            return false;
        }
    }
    return true;
}

#pragma once
// Option combination types: the fixed table of 62 types (codes 0 to 61) and the classification of a
// set of legs into one of them. Legs are reduced to a canonical shape (strike and expiry ranks, lots
// divided by their common divisor) and compared with each type's leg pattern in table order; the
// first enabled type with the same shape gives the code. Pure functions, safe from any thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ContractTradeInfo;
struct FutureStrategy;

// One leg as the classification sees it.
struct NormalizedOptionLeg {
    char kind = 'F';          // 'C' call, 'P' put, 'F' the underlying or a futures contract
    int direction = 1;        // +1 buy, -1 sell
    double strike = 0.0;      // ignored for 'F'
    int32_t expiry = 0;       // yyyymmdd
    int32_t lots = 1;
    double multiplier = 0.0;
    std::string underlying;   // underlying code
};

// A contract record as a classification leg: kind from its option type ('C' 1, 'P' -1, else 'F'),
// direction +1 for 1 and -1 otherwise, strike, expiry (yyyymmdd of China time), multiplier and
// underlying code from the record.
NormalizedOptionLeg normalizedLegOf(const ContractTradeInfo& contract, int direction, int lots);

// A leg of a type's pattern: kind, sign, strike rank (0 lowest), expiry rank (1 = far month), lots.
struct CombPatternLeg {
    char kind;
    int8_t direction;
    uint8_t strikeRank;
    uint8_t expiryRank;
    int32_t lots;
};

struct OptionCombType {
    int code;
    const char* name;     // UTF-8; combinationTypeName gives the system code page form
    const char* formula;  // UTF-8 short composition text
    int view;             // 1 bullish, -1 bearish, 0 neutral, 2 long volatility
    bool profitLimited;
    bool lossLimited;
    int group;            // 1 call spreads, 2 put spreads, 3 short straddles/strangles, 4 and 5 ratio spreads
    int level;            // 2 to 7
    std::vector<CombPatternLeg> legs;          // empty: no general pattern
    std::vector<CombPatternLeg> stockOptLegs;  // empty: the general pattern serves stock options too
    bool matched;         // false: never returned by the classification
};

inline constexpr int kOptionCombTypeCount = 62;
inline constexpr int kMaxClassifiedLegs = 4;

// The 62 types in matching order.
const std::vector<OptionCombType>& optionCombTypes();
// The entry of a code, or null.
const OptionCombType* findOptionCombType(int code);
// The name of a type code in the system code page (GBK); empty for an unknown code.
std::string combinationTypeName(int code);

// Sorted signature items of the legs (each item: kind, direction byte 1/255, strike rank, expiry rank
// and reduced lots packed into 64 bits); nothing when a leg has no lots or there are 121 or more
// distinct strikes or expiries.
std::optional<std::vector<uint64_t>> combinationSignature(const std::vector<NormalizedOptionLeg>& legs);
// The signature of a table pattern.
std::vector<uint64_t> patternSignature(const CombPatternLeg* pattern, int count);
// The code of the first matched type whose pattern has the legs' signature, or -1.
int matchCombinationType(const NormalizedOptionLeg* legs, int count, bool stockOptionAccount);
// Checks the legs (count, lots, directions, one product, one multiplier), scales option lots against
// a futures leg of a whole-multiple multiplier, and matches; -1 when no type fits.
int classifyOptionLegs(const NormalizedOptionLeg* legs, int count, bool stockOptionAccount);

// The type code of a strategy's legs, also stored in its combinationType (-1 when none): 1 to 4 legs,
// each in the contract table (`lookup` of a code, null when missing) with a direction of 1 or -1.
int classifyStrategyLegs(FutureStrategy& strategy, const std::function<const ContractTradeInfo*(const char*)>& lookup,
                         bool stockOptionAccount);

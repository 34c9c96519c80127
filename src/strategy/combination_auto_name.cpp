/*
 * Builds the names of multi-leg contracts in stages. The legs are first turned into descriptors
 * that join each leg's own fields with its contract record. Several name forms are then composed
 * from the descriptors, and the first that is non-empty and fits the byte limit is chosen, with a
 * cut short form as the last resort. A composer returns an empty text when its form does not suit
 * the legs, which moves the choice on. Renaming compares a stored name with the names generated
 * before and after a leg change and replaces it only on an exact match.
 */
#include "strategy/combination_auto_name.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/code_page.h"
#include "shared/records/contract_trade_info.h"
#include "shared/strategy_model/future_strategy.h"
#include "shared/strategy_model/multileg_contract.h"
#include "strategy/gbk_text.h"
#include "strategy/option_comb_types.h"

namespace {

// One non-empty leg. Without a contract record only code, name, lots and direction are filled: the
// name is then the code, isOption stays false and the underlying and product texts stay empty,
// which rules out the forms that need them.
struct LegDescriptor {
    std::string name, code, underlyingName, underlyingCode, product, productName;
    int lots = 1;
    int direction = 0;
    bool isOption = false;
    double strike = 0;
    int optionType = 0;
    NormalizedOptionLeg leg;  // the leg as the classification sees it
};

// The fixed texts of the names in the system code page.
struct NameTexts {
    std::string call = utf8ToAcpString("购");
    std::string put = utf8ToAcpString("沽");
    std::string multiLeg = utf8ToAcpString("多腿-");
    std::string andOthers = utf8ToAcpString("等");
    std::string legs = utf8ToAcpString("腿");
};

// The texts are converted once, on the first call, and shared by all later ones; the local static
// also makes that first call thread-safe.
const NameTexts& texts() {
    static const NameTexts t;
    return t;
}

std::vector<LegDescriptor> descriptorsOf(const MultilegContract& contract, const ContractLookup& lookup) {
    std::vector<LegDescriptor> out;
    // A negative count gives no legs and a too large one stops at kMultilegMaxLegs.
    const int count = std::clamp(contract.leg_count, 0, kMultilegMaxLegs);
    for (int i = 0; i < count; ++i) {
        const MultilegContractLeg& leg = contract.legs[i];
        // Empty slots are skipped, so the result can be shorter than leg_count; the composers go
        // by the number of descriptors.
        if (leg.contract[0] == '\0') continue;
        LegDescriptor d;
        // strnlen stops at the end of the field, so a text that fills it without a terminating
        // zero is still read correctly.
        d.code.assign(leg.contract, ::strnlen(leg.contract, sizeof leg.contract));
        d.name = d.code;
        d.lots = std::max(leg.num, 1);
        d.direction = leg.direction;
        // The lookup itself may be empty, and calling an empty std::function would throw, hence
        // the test before the call.
        if (const ContractTradeInfo* c = lookup ? lookup(d.code.c_str()) : nullptr) {
            if (c->name[0] != '\0') d.name.assign(c->name, ::strnlen(c->name, sizeof c->name));
            d.underlyingName.assign(c->underlyingName, ::strnlen(c->underlyingName, sizeof c->underlyingName));
            d.underlyingCode.assign(c->underlying, ::strnlen(c->underlying, sizeof c->underlying));
            d.product.assign(c->product, ::strnlen(c->product, sizeof c->product));
            d.productName.assign(c->productName, ::strnlen(c->productName, sizeof c->productName));
            d.isOption = c->callOrPut != 0;
            d.strike = c->strike;
            d.optionType = c->callOrPut;
            // Uses the corrected lot count, not leg.num, so that the classification and the
            // printed lots agree.
            d.leg = normalizedLegOf(*c, leg.direction, d.lots);
        }
        out.push_back(std::move(d));
    }
    return out;
}

// An empty text means that the form does not apply. The size is in bytes, so a two-byte character
// counts twice.
bool fits(const std::string& name) { return !name.empty() && name.size() <= kCombinationNameLimit; }

std::string withoutDashes(std::string text) {
    // '-' is never the second byte of a GBK character, so a byte-wise removal is safe.
    text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
    return text;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Whether `piece` occurs in `text` at a character boundary.
bool containsChar(const std::string& text, const std::string& piece) {
    // Steps over whole characters, because a plain find could match the second byte of one
    // character together with the first byte of the next.
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, piece.size(), piece) == 0) return true;
        const auto byte = static_cast<unsigned char>(text[i]);
        i += byte >= 0x81 && byte <= 0xFE ? 2 : 1;
    }
    return false;
}

// `text` without the occurrences of `piece` that start at character boundaries.
std::string removeChar(const std::string& text, const std::string& piece) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        // An empty piece would match at every position without moving i forward, and the loop
        // would never end.
        if (!piece.empty() && text.compare(i, piece.size(), piece) == 0) {
            i += piece.size();
            continue;
        }
        const auto byte = static_cast<unsigned char>(text[i]);
        // A lead byte at the very end of the text has no partner and is copied as a single byte.
        const std::size_t width = byte >= 0x81 && byte <= 0xFE && i + 1 < text.size() ? 2 : 1;
        out.append(text, i, width);
        i += width;
    }
    return out;
}

// The first leg has no "+", but a direction of -1 shows its "-" in any position.
std::string sign(const LegDescriptor& d, bool first) {
    if (d.direction == -1) return "-";
    return first ? "" : "+";
}

std::string lotsText(const LegDescriptor& d) { return "x" + std::to_string(d.lots); }

// Prints up to four decimals and strips the zeros: 3.1 becomes "3.1000" and then "3.1", while 3000
// becomes "3000.0000", "3000." and then "3000". The stripping needs a point in the text, otherwise
// the zeros of a whole number would go too.
std::string strikeText(double strike) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", strike);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

// Reads front(), so the list must not be empty. An empty first value gives false, so legs without
// a contract record never count as having the same underlying or product.
template <typename Field>
bool allSameNonEmpty(const std::vector<LegDescriptor>& d, Field field) {
    const std::string& first = d.front().*field;
    if (first.empty()) return false;
    return std::all_of(d.begin(), d.end(), [&](const LegDescriptor& x) { return x.*field == first; });
}

// Tries the most specific prefix first: the shared head before the first dash, then the product
// name, then the common beginning of the names. "豆粕2501-购-3000" and "豆粕2501-沽-2900" with one
// underlying give "豆粕2501". An empty result switches off prefixedList.
std::string prefixOf(const std::vector<LegDescriptor>& d) {
    if (d.size() < 2) return {};
    const bool sameUnderlying = allSameNonEmpty(d, &LegDescriptor::underlyingCode);
    if (sameUnderlying) {
        const std::size_t dash = d.front().name.find('-');
        if (dash != std::string::npos && dash > 0) {
            const std::string head = d.front().name.substr(0, dash);
            // The dash is part of the comparison so that the head must end at the same place in
            // each name; "豆粕250" would otherwise match "豆粕2501-购-3000".
            if (std::all_of(d.begin() + 1, d.end(), [&](const LegDescriptor& x) { return startsWith(x.name, head + "-"); }))
                return head;
        }
    }
    if (allSameNonEmpty(d, &LegDescriptor::product)) return d.front().productName;
    if (sameUnderlying) {
        std::vector<std::string> names;
        for (const LegDescriptor& x : d) names.push_back(x.name);
        return commonPrefixOnCharBoundary(names);
    }
    return {};
}

// Applies only when every leg is an option and the classification knows the combination. The name
// is prefix, type and strikes in ascending order, so two legs at 3000 and 3100 end in "3000-3100"
// whatever their order in the contract.
std::string optionName(const std::vector<LegDescriptor>& d, const std::string& prefixIn, bool stockOptionAccount) {
    if (d.size() < 2 || d.size() > static_cast<std::size_t>(kMaxClassifiedLegs)) return {};
    if (!std::all_of(d.begin(), d.end(), [](const LegDescriptor& x) { return x.isOption; })) return {};
    std::vector<NormalizedOptionLeg> legs;
    for (const LegDescriptor& x : d) legs.push_back(x.leg);
    const int code = classifyOptionLegs(legs.data(), static_cast<int>(legs.size()), stockOptionAccount);
    if (code < 0) return {};
    std::string type = combinationTypeName(code);
    if (type.empty()) return {};
    const std::string& call = texts().call;
    const std::string& put = texts().put;
    // The call or put mark is added only if the type name has neither and all legs are of one
    // kind; a mixed combination stays unmarked.
    const bool marked = containsChar(type, call) || containsChar(type, put);
    if (!marked && std::all_of(d.begin(), d.end(), [&](const LegDescriptor& x) { return x.optionType == d.front().optionType; }))
        type += d.front().optionType == 1 ? call : put;
    std::string prefix = prefixIn;
    // The type already tells call from put here, so the marks are taken out of the prefix to avoid
    // showing them twice.
    if (containsChar(type, call) || containsChar(type, put)) prefix = removeChar(removeChar(prefix, call), put);

    // Sorts pointers, which leaves the leg order of d as it is for the other forms; the pointers
    // stay valid because d is not changed.
    std::vector<const LegDescriptor*> byStrike;
    for (const LegDescriptor& x : d) byStrike.push_back(&x);
    std::stable_sort(byStrike.begin(), byStrike.end(), [](const LegDescriptor* a, const LegDescriptor* b) {
        if (a->strike != b->strike) return a->strike < b->strike;
        return a->optionType < b->optionType;  // puts (-1) before calls (1)
    });
    // Lots appear on all strikes or on none: lots 1 and 2 give "3000x1-3100x2", lots 1 and 1 give
    // "3000-3100".
    const bool allSingle = std::all_of(d.begin(), d.end(), [](const LegDescriptor& x) { return x.lots == 1; });
    std::string name = prefix + type;
    for (std::size_t i = 0; i < byStrike.size(); ++i) {
        if (i > 0) name += "-";
        name += strikeText(byStrike[i]->strike);
        if (!allSingle) name += lotsText(*byStrike[i]);
    }
    return name;
}

// Takes the shared prefix out of the legs and puts it in front: "豆粕2501" bought and "豆粕2505" with
// direction -1, one lot each and the prefix "豆粕", give "豆粕(2501x1-2505x1)".
std::string prefixedList(const std::vector<LegDescriptor>& d, const std::string& prefix) {
    if (d.size() < 2 || prefix.empty()) return {};
    std::string name = prefix + "(";
    for (std::size_t i = 0; i < d.size(); ++i) {
        std::string leg = d[i].name;
        // A leg whose name is just the prefix keeps it, since otherwise only its lots would
        // remain.
        if (startsWith(leg, prefix) && leg.size() > prefix.size()) leg.erase(0, prefix.size());
        if (!leg.empty() && leg.front() == '-') leg.erase(0, 1);
        // Dashes inside a leg are dropped so that a "-" within the brackets can only be the sign
        // of a leg.
        name += sign(d[i], i == 0) + withoutDashes(leg) + lotsText(d[i]);
    }
    return name + ")";
}

// A single leg is shown without lots, so its name stays the contract's own, with "-" before it
// when the direction is -1.
std::string plainList(const std::vector<LegDescriptor>& d, bool dropDashes) {
    std::string name;
    for (std::size_t i = 0; i < d.size(); ++i) {
        name += sign(d[i], i == 0) + (dropDashes ? withoutDashes(d[i].name) : d[i].name);
        if (d.size() >= 2) name += lotsText(d[i]);
    }
    return name;
}

std::string underlyingList(const std::vector<LegDescriptor>& d, bool byCode) {
    if (!allSameNonEmpty(d, &LegDescriptor::underlyingName)) return {};
    const std::string& u = d.front().underlyingName;
    // The leg names below lose their dashes before the comparison, so the underlying name must be
    // compared without dashes as well.
    const std::string bare = withoutDashes(u);
    std::string name = u + "(";
    for (std::size_t i = 0; i < d.size(); ++i) {
        std::string leg;
        if (byCode) {
            // Only options switch to their codes; other legs keep their names.
            leg = withoutDashes(d[i].isOption ? d[i].code : d[i].name);
        } else {
            leg = withoutDashes(d[i].name);
            if (startsWith(leg, bare) && leg.size() > bare.size()) leg.erase(0, bare.size());
        }
        name += sign(d[i], i == 0) + leg;
        if (d.size() >= 2) name += lotsText(d[i]);
    }
    return name + ")";
}

std::string contractUnderlyingName(const MultilegContract& contract) {
    return std::string(contract.underlying_name, ::strnlen(contract.underlying_name, sizeof contract.underlying_name));
}

std::string autoNameOf(const std::vector<LegDescriptor>& d, const MultilegContract& contract, bool stockOptionAccount) {
    // Returning here also guards the calls below, which read d.front().
    if (d.empty()) return cutToCharBoundary(texts().multiLeg + contractUnderlyingName(contract));
    const std::string prefix = prefixOf(d);
    // The order is the order of preference. All six candidates are composed before the first is
    // tested, so the order decides the choice but saves no work.
    for (std::string name : {optionName(d, prefix, stockOptionAccount), prefixedList(d, prefix), plainList(d, false),
                             plainList(d, true), underlyingList(d, false), underlyingList(d, true)})
        if (fits(name)) return name;
    // When nothing fits, the name only tells the underlying, or else the first leg, and the number
    // of legs, as in "豆粕2501等4腿".
    const std::string& head = d.front().underlyingName.empty() ? d.front().name : d.front().underlyingName;
    return cutToCharBoundary(head + texts().andOthers + std::to_string(d.size()) + texts().legs);
}

bool listed(const char* name, std::size_t capacity, const std::vector<std::string>& a, const std::vector<std::string>& b) {
    const std::string text(name, ::strnlen(name, capacity));
    return std::find(a.begin(), a.end(), text) != a.end() || std::find(b.begin(), b.end(), text) != b.end();
}

}  // namespace

std::string cutToCharBoundary(const std::string& text) {
    if (text.size() <= kCombinationNameLimit) return text;
    return std::string(gbkPrefix(text, kCombinationNameLimit));
}

std::string commonPrefixOnCharBoundary(const std::vector<std::string>& texts) {
    if (texts.empty()) return {};
    // The length starts at the whole first text and can only shrink with each further text.
    std::size_t common = texts.front().size();
    for (const std::string& t : texts) {
        std::size_t n = 0;
        while (n < common && n < t.size() && t[n] == texts.front()[n]) ++n;
        common = n;
    }
    // The comparison is by bytes, and two different characters can share their lead byte, so the
    // common length may end inside a character.
    return std::string(gbkPrefix(texts.front(), common));
}

std::string autoNameOfCombination(const MultilegContract& contract, const ContractLookup& lookup, bool stockOptionAccount) {
    return autoNameOf(descriptorsOf(contract, lookup), contract, stockOptionAccount);
}

// The automatic name must stay the first element, because renameByGeneratedNames takes the new
// name from the front.
std::vector<std::string> generatedNamesOfCombination(const MultilegContract& contract, const ContractLookup& lookup,
                                                     bool stockOptionAccount) {
    const std::vector<LegDescriptor> d = descriptorsOf(contract, lookup);
    return {autoNameOf(d, contract, stockOptionAccount), plainList(d, false), plainList(d, true),
            texts().multiLeg + contractUnderlyingName(contract)};
}

// The contract must already hold its new legs, while earlierNames must have been generated before
// the change. The contract and the strategy are judged separately, so a typed contract name does
// not keep a generated strategy name from being renewed.
void renameByGeneratedNames(MultilegContract& contract, FutureStrategy* strategy, const ContractLookup& lookup,
                            bool stockOptionAccount, const std::vector<std::string>& earlierNames) {
    const std::vector<std::string> newNames = generatedNamesOfCombination(contract, lookup, stockOptionAccount);
    const std::string& name = newNames.front();
    if (name.empty()) return;
    if (listed(contract.name, sizeof contract.name, earlierNames, newNames))
        copyGbkText(contract.name, sizeof contract.name, name);
    if (strategy != nullptr && listed(strategy->strategy_name, sizeof strategy->strategy_name, earlierNames, newNames))
        copyGbkText(strategy->strategy_name, sizeof strategy->strategy_name, name);
}

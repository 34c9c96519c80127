// Recognition of a two-leg stock-option combination from the front end's stock-option table.

#include <cstring>
#include <vector>

#include "shared/records/contract_trade_info.h"
#include "contract/frontend_contract_tables.h"
#include "contract/order_texts.h"

namespace tillerbay {

namespace {

constexpr int kSoptTable = 3;

// Splits on '&' and drops empty pieces, so "A&&B&" gives A and B; null gives an empty list.
std::vector<std::string> splitCodes(const char* text) {
    std::vector<std::string> codes;
    if (text == nullptr) {
        return codes;
    }
    const char* start = text;
    for (const char* p = text;; ++p) {
        if (*p == '&' || *p == '\0') {
            if (p > start) {
                codes.emplace_back(start, p);
            }
            if (*p == '\0') {
                break;
            }
            start = p + 1;
        }
    }
    return codes;
}

} // namespace

// Looks only at the first two codes, and their order matters. Both need a table record, the same
// underlying and the same expiry, otherwise the answer is NONE.
std::string detectOptionCombType(char direction, const char* codes) {
    const std::vector<std::string> parts = splitCodes(codes);
    if (parts.size() < 2) {
        return "NONE";
    }
    const ContractInfoRef a = findContractTradeInfo(parts[0].c_str(), kContractStockOption, kSoptTable);
    const ContractInfoRef b = findContractTradeInfo(parts[1].c_str(), kContractStockOption, kSoptTable);
    if (!a || !b) {
        return "NONE";
    }
    const bool sameSeries = std::strcmp(a->underlying, b->underlying) == 0 && a->expireDate == b->expireDate;
    if (!sameSeries) {
        return "NONE";
    }
    // The direction swaps the strikes being compared. For calls with strikes 3.0 and 3.2,
    // direction '0' gives x = 3.2 and y = 3.0, hence CNSJC; any other direction gives CXSJC. Equal
    // strikes give NONE.
    const bool buy = direction == '0';
    const double x = buy ? b->strike : a->strike;
    const double y = buy ? a->strike : b->strike;
    if (a->callOrPut == 1 && b->callOrPut == 1) {
        return x > y ? "CNSJC" : (x < y ? "CXSJC" : "NONE");
    }
    if (a->callOrPut == -1 && b->callOrPut == -1) {
        return x > y ? "PNSJC" : (x < y ? "PXSJC" : "NONE");
    }
    // Call first, put second; the reverse order falls through to NONE. Equal strikes give KS, a
    // lower put strike KKS.
    if (a->callOrPut == 1 && b->callOrPut == -1) {
        if (b->strike == a->strike) {
            return "KS";
        }
        return b->strike < a->strike ? "KKS" : "NONE";
    }
    return "NONE";
}

} // namespace tillerbay

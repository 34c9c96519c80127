/*
 * Finds the options of one side written on an underlying by scanning the contract table, and
 * returns them as owned descriptors in ascending strike order. Matches are first gathered as small
 * records, then sorted, and turned into descriptors last. An unsupported exchange kind or an
 * underlying without a chain key gives an empty list.
 */
#include "options/chain/option_filter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "contract/frontend_contract_tables.h"
#include "shared/records/contract_trade_info.h"

namespace options {

std::vector<std::unique_ptr<tillerbay::ZRContract>> optionChainFilter(int exchangeKind,
                                                                      const tillerbay::ZRContract& underlying,
                                                                      int callOrPut) {
    std::vector<std::unique_ptr<tillerbay::ZRContract>> out;
    const bool stockOptions = exchangeKind == 3;
    if (!(exchangeKind == 0 || exchangeKind == 1 || exchangeKind == 2 || exchangeKind == 3 || exchangeKind == 4)) {
        return out;
    }
    const std::string key = underlying.contractMonth;
    if (key.empty()) {
        return out;
    }
    // Only stock options use this number; atoi gives 0 for a key that does not start with digits.
    const int month = std::atoi(key.c_str());
    struct Match {
        std::string code;
        int kind;
        double strike;
    };
    std::vector<Match> matches;
    tillerbay::forEachContractTradeInfo([&](ExchangeType type, const ContractTradeInfo* info) {
        if (static_cast<int>(type) != exchangeKind || info == nullptr || info->isPlaceholder ||
            !(info->isOption || info->kind == 1 || info->kind == 3) || info->callOrPut != callOrPut) {
            return;
        }
        bool written;
        if (stockOptions) {
            written = std::strcmp(info->underlying, underlying.product) == 0 && info->deliveryMonth == month;
        } else {
            // strnlen bounds the read, as the field may fill its array without a terminator.
            // Underlying "m2501" with marker "MS" matches key "m2501" as well as key "m2501MS".
            const std::string marker(info->optionSeries, strnlen(info->optionSeries, sizeof info->optionSeries));
            written = key == info->underlying || key == std::string(info->underlying) + marker;
        }
        if (written) {
            matches.push_back({info->contract, info->kind, info->strike});
        }
    });
    // OptionChain pairs calls and puts by position, so both lists need this order; equal strikes
    // keep table order.
    std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) { return a.strike < b.strike; });
    for (const Match& m : matches) {
        auto contract = std::make_unique<tillerbay::ZRContract>(m.code.c_str(), static_cast<std::uint32_t>(m.kind));
        contract->exchange_type = static_cast<std::uint32_t>(exchangeKind);
        contract->resolve(0);
        out.push_back(std::move(contract));
    }
    return out;
}

}  // namespace options

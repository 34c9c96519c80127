/*
 * Builds contract descriptors from strategies. strategyContract finds the account's exchange kind,
 * has strategyToContract build and resolve the descriptor with its legs, then fills gaps from the
 * underlying's contract record. The account and exchange kind are bound before legs are added,
 * because each leg looks up its record by the descriptor's exchange kind. A unique_ptr holds the
 * descriptor until it is returned, so early exits free it. Callers must be on the thread that owns
 * the account list, which has no lock.
 */
#include "contract/strategy_contract.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "shared/records/wire_records.h"
#include "shared/records/contract_trade_info.h"
#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"

namespace tillerbay {

namespace {

constexpr int kStrategyResolveTimeoutSeconds = 120;
constexpr uint32_t kExchangeTypeSopt = 3;

// The exchange kind of an account of the front end's list; false when the account is not listed.
bool accountExchangeType(const std::string& accountId, uint32_t& exchangeType) {
    // An unlisted account gives false, and bindToStrategy then keeps the exchange kind the
    // constructor chose.
    if (accountId.empty()) {
        return false;
    }
    const CTPAccount* account = findAccountById(accountId.c_str());
    if (account == nullptr) {
        return false;
    }
    exchangeType = static_cast<uint32_t>(account->exchange_type);
    return true;
}

void bindToStrategy(ZRContract& c, const StrategyContractSource& strategy) {
    copyFixedText(c.userId, strategy.user_id.c_str());
    copyFixedText(c.accountId, strategy.account_id.c_str());
    uint32_t exchangeType = 0;
    if (accountExchangeType(strategy.account_id, exchangeType)) {
        c.exchange_type = exchangeType;
    }
}

} // namespace

void mapIndexOptionUnderlying(char (&underlying)[33]) {
    struct Mapping {
        const char* option;
        const char* future;
    };
    static const Mapping kMappings[] = {{"MO", "IM"}, {"IO", "IF"}, {"HO", "IH"}};
    for (const Mapping& m : kMappings) {
        // The digit test leaves alone other codes that merely begin with these letters. After a
        // mapping no option prefix matches, so a second call changes nothing.
        if (std::strncmp(underlying, m.option, 2) == 0 && std::isdigit(static_cast<unsigned char>(underlying[2]))) {
            int digits = 0;
            while (std::isdigit(static_cast<unsigned char>(underlying[2 + digits]))) {
                ++digits;
            }
            char mapped[33];
            // Only the run of digits is kept: "IO2406-C-3800" has digits = 4 and becomes "IF2406".
            // A separate buffer is used because the source text lies in the array being
            // overwritten.
            std::snprintf(mapped, sizeof mapped, "%s%.*s", m.future, digits, underlying + 2);
            copyFixedText(underlying, mapped);
            return;
        }
    }
}

void ZRContract::addLegsFromStrategy(const StrategyContractSource& strategy) {
    // Appends to the list, so callers clear it first.
    for (size_t i = 0; i < strategy.legs.size(); ++i) {
        const StrategyLegSource& source = strategy.legs[i];
        auto leg = std::make_unique<ZRContractLeg>();
        leg->sequence = static_cast<int32_t>(i);
        copyFixedText(leg->contract, source.contract.c_str());
        copyFixedText(leg->contractName, source.contract_name.c_str());
        leg->contractInfo =
            findContractTradeInfo(leg->contract, static_cast<int>(contractType), static_cast<int>(exchange_type));
        // Without a filled record the leg keeps its default contractType, cp and strike.
        if (const ContractTradeInfo* info = leg->contractInfo.get()) {
            leg->contractType = info->kind;
            leg->cp = info->callOrPut;
            leg->strike = info->strike;
        }
        leg->direction = source.direction;
        leg->num = source.num;
        leg->priceMode = source.price_mode;
        leg->minTick = source.mintick;
        leg->multiplier = source.multiplier;
        legList.push_back(std::move(leg));
    }
}

ZRContract* strategyToContract(const StrategyContractSource& strategy, uint32_t kind) {
    std::unique_ptr<ZRContract> c;
    if (strategy.legs.size() > 1) {
        c = std::make_unique<ZRContract>(strategy.underlying.c_str(), kind);
        bindToStrategy(*c, strategy);
        // The combination's id identifies it, or the strategy's own id when there is none: with
        // multileg_contract_id 0 and id 57 the GUID is "57".
        char guid[32];
        std::snprintf(guid, sizeof guid, "%lld",
                      static_cast<long long>(strategy.multileg_contract_id != 0 ? strategy.multileg_contract_id
                                                                                : strategy.id));
        copyFixedText(c->GUID, guid);
        c->isMultiLeg = true;
        c->multilegContractClass = strategy.multileg_contract_class;
        // The constructor gives some kinds a leg of their own, here for the underlying; it must go
        // before the strategy's legs come in.
        c->clearLegs();
        c->addLegsFromStrategy(strategy);
        c->resolve(kStrategyResolveTimeoutSeconds);
        // Written after resolve, so the strategy's own name stands whatever resolve put there.
        if (!strategy.strategy_name.empty()) {
            copyFixedText(c->longName, strategy.strategy_name.c_str());
        }
    } else if (strategy.legs.size() == 1) {
        if (kind > kContractFuture) {
            return nullptr;
        }
        c = std::make_unique<ZRContract>(strategy.legs.front().contract.c_str(), kind);
        bindToStrategy(*c, strategy);
        c->resolve(kStrategyResolveTimeoutSeconds);
        // The name and record held so far belong to another underlying, so they are dropped;
        // strategyContract looks them up again.
        if (!strategy.underlying.empty() && strategy.underlying != c->underlying) {
            copyFixedText(c->underlying, strategy.underlying.c_str());
            c->underlyingName[0] = '\0';
            c->underlyingInfo.reset();
        }
        c->clearLegs();
        c->addLegsFromStrategy(strategy);
    } else {
        return nullptr;
    }
    mapIndexOptionUnderlying(c->underlying);
    return c.release();
}

ZRContract* strategyContract(const StrategyContractSource* strategy) {
    if (strategy == nullptr) {
        return nullptr;
    }
    uint32_t exchangeType = 0;
    if (!accountExchangeType(strategy->account_id, exchangeType)) {
        return nullptr;
    }
    std::unique_ptr<ZRContract> c(
        strategyToContract(*strategy, exchangeType == kExchangeTypeSopt ? kContractStockOption : kContractFuture));
    if (!c) {
        return nullptr;
    }
    // Set again so that the account's kind decides the table for the lookup below, whatever
    // resolve left.
    c->exchange_type = exchangeType;
    mapIndexOptionUnderlying(c->underlying);

    if (c->underlying[0] == '\0' ||
        (c->underlyingName[0] != '\0' && c->underlyingInfo && !std::isnan(c->minTick))) {
        return c.release();
    }
    const ContractInfoRef info =
        findContractTradeInfo(c->underlying, kContractFuture, static_cast<int>(c->exchange_type));
    if (!info) {
        return c.release();
    }
    if (c->underlyingName[0] == '\0' && info->name[0] != '\0') {
        copyFixedText(c->underlyingName, info->name);
    }
    if (!c->underlyingInfo) {
        c->underlyingInfo = info;
    }
    // The record only fills gaps: a tick or multiplier that is already positive stays, while a
    // strike is replaced only when it is NaN.
    if (std::isnan(c->minTick) || !(c->minTick > 0)) {
        c->minTick = info->minTick;
    }
    if (std::isnan(c->multiplier) || !(c->multiplier > 0)) {
        c->multiplier = info->multiplier;
    }
    if (std::isnan(c->strikePrice)) {
        c->strikePrice = info->strike;
    }
    return c.release();
}

} // namespace tillerbay

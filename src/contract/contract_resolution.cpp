// Completion of descriptors from the front end's contract tables, the legs of combinations from the
// back end, the built-in ETF table and the expiry of a combination.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "shared/records/wire_records.h"
#include "shared/records/contract_trade_info.h"
#include "core/china_time.h"
#include "core/trace_print_utf8.h"
#include "contract/frontend_contract_tables.h"
#include "contract/frontend_services.h"
#include "contract/zr_contract.h"
#include "platform/os/code_page.h"

namespace tillerbay {

namespace {

// This is 5 * 365 * 86400, so leap days are not counted; expireDay adds it to the current time as
// its upper limit.
constexpr int32_t kFiveYearsSeconds = 157680000;

// fillFromEtfTable compares the first six characters of the code and cuts at index 6, so a row
// needs a six-character code followed by its exchange suffix.
struct EtfRow {
    const char* code;
    const char* utf8Name;
    const char* exchange;
};

// Names in UTF-8; converted to the system code page when copied.
constexpr EtfRow kEtfTable[] = {
    {"159901.sz", "深证100ETF", "SZSE"}, {"159915.sz", "创业板ETF", "SZSE"},
    {"159919.sz", "沪深300ETF", "SZSE"}, {"159922.sz", "中证500ETF", "SZSE"},
    {"510050.ss", "上证50ETF", "SSE"},   {"510300.ss", "沪深300ETF", "SSE"},
    {"510500.ss", "中证500ETF", "SSE"},  {"588000.ss", "科创50ETF", "SSE"},
    {"588080.ss", "科创50ETF易方达", "SSE"},
};

// The literals are already GBK bytes, like the table names after conversion, so the caller copies
// them unconverted. Another exchange gives an empty name.
const char* exchangeDisplayName(const char* exchange) {
    if (std::strcmp(exchange, "SSE") == 0) {
        return "\xc9\xcf\xbd\xbb\xcb\xf9"; // 上交所
    }
    if (std::strcmp(exchange, "SZSE") == 0) {
        return "\xc9\xee\xbd\xbb\xcb\xf9"; // 深交所
    }
    return "";
}

// Turns "510050.ss" into "510050"; a code without a suffix stays as it is.
template <size_t N>
void cutExchangeSuffix(char (&code)[N]) {
    if (hasExchangeSuffix(code)) {
        code[6] = '\0';
    }
}

template <size_t N>
void formatLongName(char (&longName)[N], const char* name, const char* code) {
    // "name-code", cut to the field.
    const std::string text = std::string(name) + "-" + code;
    copyFixedText(longName, text.c_str());
}

int64_t nowSecondsLocal() {
    LocalTimeOfDay now{};
    getLocalTimeOfDay(&now);
    return now.seconds;
}

} // namespace

// The lookup of a code and kind in the descriptor's exchange kind.
static ContractInfoRef lookup(const ZRContract& c, const char* code, int kind) {
    return findContractTradeInfo(code, kind, static_cast<int>(c.exchange_type));
}

// The long name comes last because it is built from the contractName and stockCode copied just
// before. The underlying is left alone, since only takeUnderlying replaces it.
static void takeIdentityFields(ZRContract& c, const ContractTradeInfo& info) {
    copyFixedText(c.contract, info.contract);
    copyFixedText(c.contractName, info.name);
    copyFixedText(c.stockCode, info.contract);
    copyFixedText(c.product, info.product);
    copyFixedText(c.productName, info.productName);
    copyFixedText(c.exchange, info.exchange);
    copyFixedText(c.exchangeName, info.exchangeName);
    formatLongName(c.longName, c.contractName, c.stockCode);
}

// Used for stocks and options only; a future found in the tables keeps the contractMonth it had.
static void takeMonth(ZRContract& c, const ContractTradeInfo& info) {
    std::snprintf(c.contractMonth, sizeof c.contractMonth, "%d", info.deliveryMonth);
}

static void takePriceFields(ZRContract& c, const ContractTradeInfo& info) {
    c.strikePrice = info.strike;
    c.multiplier = info.multiplier;
    c.minTick = info.minTick;
    c.callOrPut = info.callOrPut;
    c.openDate = info.openDate;
    c.expireDate = info.expireDate;
}

// The underlying is copied before the lookup, which reads it back from the descriptor. The futures
// kind is asked for whatever the descriptor's own kind is, so underlyingInfo stays empty when the
// tables have no such future.
static void takeUnderlying(ZRContract& c, const ContractTradeInfo& info) {
    copyFixedText(c.underlying, info.underlying);
    copyFixedText(c.underlyingName, info.underlyingName);
    c.underlyingInfo = lookup(c, c.underlying, kContractFuture);
}

// Fallback for a code missing from the tables: the code itself stands in for the names, and
// prices, month and exchange keep their earlier values.
static void keepCodeAsNames(ZRContract& c) {
    copyFixedText(c.underlying, c.contract);
    copyFixedText(c.underlyingName, c.contract);
    copyFixedText(c.contractName, c.contract);
}

// Works in three stages: the descriptor's own fields, from loadLegs or the tables; a leg of its
// own if it has none; then the details of the legs. The last stage relies on the legs of the first
// two, and its first leg has the final say on multiplier and minTick.
void ZRContract::resolve(int timeoutSeconds) {
    if (isMultiLeg) {
        loadLegs(timeoutSeconds);
    } else {
        switch (contractType) {
        case kContractStock: {
            const ContractInfoRef info = lookup(*this, contract, kContractStock);
            if (info) {
                // The underlying the descriptor came with is used here, because this branch does
                // not copy one from the record.
                underlyingInfo = lookup(*this, underlying, kContractFuture);
                takeIdentityFields(*this, *info);
                takeMonth(*this, *info);
                takePriceFields(*this, *info);
            } else {
                keepCodeAsNames(*this);
                // Runs after the fallback so that a matching row overwrites the code with real
                // names; without a match the code stays.
                fillFromEtfTable();
            }
            break;
        }
        case kContractStockOption:
        case kContractFutureOption: {
            const ContractInfoRef info = lookup(*this, contract, static_cast<int>(contractType));
            if (info) {
                takeUnderlying(*this, *info);
                takeIdentityFields(*this, *info);
                takeMonth(*this, *info);
                takePriceFields(*this, *info);
            } else if (contractType == kContractStockOption) {
                keepCodeAsNames(*this);
            }
            break;
        }
        case kContractFuture: {
            const ContractInfoRef info = lookup(*this, contract, kContractFuture);
            if (info) {
                // The record's kind replaces the requested one before the leg steps below, which
                // test contractType again.
                contractType = static_cast<uint32_t>(info->kind);
                takeUnderlying(*this, *info);
                takeIdentityFields(*this, *info);
                takePriceFields(*this, *info);
            } else {
                keepCodeAsNames(*this);
            }
            break;
        }
        default:
            break;
        }
    }

    // Gives a single contract one leg, bought once, so code that walks legList needs no special
    // case. A combination whose loading brought no legs gets one too, carrying its own code. The
    // kind starts as 0 and is replaced below if the lookup succeeds.
    if (legList.empty() && contractType <= kContractFutureOption) {
        auto leg = std::make_unique<ZRContractLeg>();
        leg->sequence = 0;
        leg->contractType = 0;
        copyFixedText(leg->contract, contract);
        copyFixedText(leg->contractName, contractName);
        leg->direction = 1;
        leg->num = 1;
        legList.push_back(std::move(leg));
    }

    for (auto& leg : legList) {
        // Legs of another kind are looked up only under a future or future option; otherwise they
        // keep the contractInfo they already had. A lookup that fails replaces an earlier
        // contractInfo with an empty one.
        if (leg->contractType == 0 || leg->contractType == 1 || contractType == kContractFuture ||
            contractType == kContractFutureOption) {
            leg->contractInfo = lookup(*this, leg->contract, leg->contractType);
        }
        if (const ContractTradeInfo* info = leg->contractInfo.get()) {
            copyFixedText(leg->contractName, info->name);
            leg->cp = info->callOrPut;
            leg->strike = info->strike;
            leg->multiplier = info->multiplier;
            leg->minTick = info->minTick;
            leg->contractType = info->kind;
        }
    }

    // Overrides what loadLegs or the branches above set. Without a record for the first leg, the
    // earlier values remain, such as 10000 and 0.001 from the ETF table.
    if (!legList.empty() && legList.front()->contractInfo) {
        multiplier = legList.front()->contractInfo->multiplier;
        minTick = legList.front()->contractInfo->minTick;
    }
}

// Legs already in memory are reused; a blank code in the first leg counts as having none. The
// query may hold the calling thread for up to the timeout. Afterwards strike, multiplier and
// minTick are taken from the underlying.
void ZRContract::loadLegs(int timeoutSeconds) {
    ContractClientProxy* proxy = contractClientProxy();
    if ((legList.empty() || legList.front()->contract[0] == '\0') && proxy != nullptr) {
        TracePrintUtf8("[组合腿查询] contract=%s 内存无腿 → 走 DB 查询(await %ds, 期间该线程阻塞)\n", contract,
                      timeoutSeconds);
        const auto start = std::chrono::steady_clock::now();
        proxy->loadMultilegCombination(*this, timeoutSeconds);
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        TracePrintUtf8("[组合腿查询] contract=%s 返回 腿数=%zu 耗时=%ums\n", contract, legList.size(),
                      static_cast<unsigned>(elapsed));
    }

    // A temporary descriptor of the underlying that only carries values to the end of this method.
    // Other kinds leave it null and keep their own numbers.
    std::unique_ptr<ZRContract> base;
    if (contractType == kContractStockOption) {
        base = std::make_unique<ZRContract>(underlying, kContractStock);
        copyFixedText(base->exchange, exchange);
        base->fillFromEtfTable();
    } else if (contractType == kContractFuture || contractType == kContractFutureOption) {
        base = std::make_unique<ZRContract>(underlying, kContractFuture);
        copyFixedText(base->exchange, exchange);
        // The lookup goes through this descriptor, whose exchange_type selects the tables.
        base->underlyingInfo = lookup(*this, underlying, kContractFuture);
    }

    // Stands before the early return so that kinds without a base also get an exchange from their
    // first leg.
    if (exchange[0] == '\0' && !legList.empty() && legList.front()->contract[0] != '\0') {
        const ContractInfoRef info = lookup(*this, legList.front()->contract, legList.front()->contractType);
        if (info && info->exchange[0] != '\0') {
            copyFixedText(exchange, info->exchange);
        }
    }

    if (!base) {
        return;
    }
    // NaN marks an unknown value and is not copied. A strike of 0 is accepted, but multiplier and
    // minTick must be above 0. For an option on 510050 the base brings strike 0, multiplier 10000
    // and minTick 0.001.
    if (!std::isnan(base->strikePrice)) {
        strikePrice = base->strikePrice;
    }
    if (!std::isnan(base->multiplier) && base->multiplier > 0) {
        multiplier = base->multiplier;
    }
    if (!std::isnan(base->minTick) && base->minTick > 0) {
        minTick = base->minTick;
    }
    // A record from the futures tables takes precedence over the three values above.
    if (const ContractTradeInfo* info = base->underlyingInfo.get()) {
        strikePrice = info->strike;
        multiplier = info->multiplier;
        minTick = info->minTick;
    }
}

// Without a matching row the descriptor stays unchanged, so callers can try it on any code.
void ZRContract::fillFromEtfTable() {
    if (contract[0] == '\0') {
        return;
    }
    const EtfRow* row = nullptr;
    for (const EtfRow& candidate : kEtfTable) {
        if (std::strcmp(candidate.code, contract) == 0) {
            row = &candidate;
            break;
        }
    }
    // Second pass for a bare code: "510050" fails the full comparison but matches "510050.ss" on
    // six characters.
    if (row == nullptr && std::strlen(contract) == 6) {
        for (const EtfRow& candidate : kEtfTable) {
            if (std::strncmp(candidate.code, contract, 6) == 0) {
                row = &candidate;
                break;
            }
        }
    }
    if (row == nullptr) {
        return;
    }
    const std::string name = platform::os::utf8ToGbk(row->utf8Name);
    copyFixedText(contractName, name.c_str());
    copyFixedText(underlying, row->code);
    copyFixedText(underlyingName, name.c_str());
    copyFixedText(product, row->code);
    copyFixedText(productName, name.c_str());
    copyFixedText(exchange, row->exchange);
    copyFixedText(exchangeName, exchangeDisplayName(row->exchange));
    // stockCode keeps the suffix, while contract, underlying and product lose it in the next
    // steps.
    copyFixedText(stockCode, row->code);
    cutExchangeSuffix(contract);
    cutExchangeSuffix(underlying);
    cutExchangeSuffix(product);
    contractMonth[0] = '\0';
    strikePrice = 0.0;
    copyFixedText(currency, "CNY");
    multiplier = 10000.0;
    minTick = 0.001;
    GUID[0] = '\0';
    multilegContractClass = 0;
    isMultiLeg = false;
    // Needs the code after the cut, so the result ends in "-510050" and not "-510050.ss".
    formatLongName(longName, underlyingName, contract);
}

// Returns the earliest known leg expiry, capped at five years from now: legs expiring in 30 and 60
// days give the 30-day one. Legs without a record are looked up again and keep what is found, so
// the call can change the descriptor.
int32_t ZRContract::expireDay() {
    int64_t result = nowSecondsLocal() + kFiveYearsSeconds;
    for (auto& leg : legList) {
        if (!leg->contractInfo) {
            leg->contractInfo = lookup(*this, leg->contract, leg->contractType);
            if (!leg->contractInfo) {
                TracePrintUtf8("[expireDay] leg->c 自愈失败 contract=%s type=%d ex=%d\n", leg->contract,
                              leg->contractType, static_cast<int>(exchange_type));
            }
        }
        // For kinds outside this range the five-year limit is returned, even if the legs have
        // records.
        if (contractType >= kContractStockOption && contractType <= kContractFutureOption && leg->contractInfo) {
            // An unknown (zero or negative) expiry never makes the combination count as expired.
            const int32_t expiry = leg->contractInfo->expireDate;
            if (expiry > 0 && expiry < result) {
                result = expiry;
            }
        }
    }
    return static_cast<int32_t>(result);
}

} // namespace tillerbay

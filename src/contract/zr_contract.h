#pragma once

// ZRContract: the descriptor of one tradable thing as charts, strategies, favourites and panes see it
// — a single contract (stock or ETF, stock option, futures, futures option, or a further kind) or a
// multi-leg combination with its legs. It is passed between panes when a contract is bound to a chart,
// a ladder, a multi-leg pane or an order pane, copied with clone(), saved into pane state as JSON,
// completed from the front end's contract tables (resolve) and priced from the tick maps.
//
// Texts are zero-terminated fixed fields (at most width-1 bytes); names are in the system code page
// (GBK). A descriptor owns its legs. Contract information is held through shared references into the
// front end's contract tables: a table that is replaced stays alive while a descriptor still refers
// to one of its records.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

struct ContractTradeInfo;

namespace tillerbay {

// Kinds of `ZRContract::contractType` (and of each leg).
enum ContractKind : uint32_t {
    kContractStock = 0,         // stock or ETF (the underlying of stock options)
    kContractStockOption = 1,
    kContractFuture = 2,        // also any non-option instrument of a futures exchange
    kContractFutureOption = 3,  // commodity or index option
    kContractKind4 = 4,         // exchange "SMART", currency "USD" by default
    kContractKind5 = 5,
    kContractKind6 = 6,         // exchange "SMART", currency "USD" by default
};

// A shared reference to one record of a front-end contract table; keeps the table alive.
using ContractInfoRef = std::shared_ptr<const ContractTradeInfo>;

struct StrategyContractSource;

struct ZRContractLeg {
    int32_t sequence = 0;
    int32_t contractType = 0;
    char contract[33] = {};
    char contractName[128] = {};
    int32_t direction = 0;  // 1 buy, -1 sell
    int32_t num = 0;        // volume ratio
    int32_t cp = 0;         // 1 call, -1 put, 0 neither
    int32_t priceMode = 0;  // 0 last price, 1 bid, 2 ask
    double strike = 0.0;
    double multiplier = 0.0;
    double minTick = 0.0;
    ContractInfoRef contractInfo;  // not persisted
    double prePrice = 0.0;         // pre-close price of the leg
    double price = 0.0;            // last price of the leg
    double costPrice = 0.0;        // the leg's cost price when known (0 otherwise); not persisted

    Json::Value toJson() const;
    // Fills one leg from its JSON object; missing or malformed members read as 0 or empty.
    static void fromJson(ZRContractLeg& leg, const Json::Value& object);
};

class ZRContract {
public:
    ZRContract(const char* code, uint32_t kind);
    ~ZRContract();
    ZRContract(const ZRContract&) = delete;
    ZRContract& operator=(const ZRContract&) = delete;

    // Deletes every leg and releases the list's storage.
    void clearLegs();
    // A new descriptor copying this one (legs included, their prices 0; underlying information,
    // favourite id, tick flag and underlying prices not copied). The caller owns it.
    ZRContract* clone() const;
    // Same exchange kind, kind, GUID, code, account and legs (code, direction, ratio), in that order.
    bool sameAs(const ZRContract* other) const;
    // GUID for a combination, else "underlying_contract"; per-thread buffer valid until the next call.
    const char* displayKey() const;
    bool hasExchangeSuffix() const;

    Json::Value toJson() const;
    Json::Value legsToJson() const;

    // Adds a leg at the end (the descriptor takes it over).
    ZRContractLeg* addLeg(std::unique_ptr<ZRContractLeg> leg);

    // --- resolution from the front end's contract tables ---
    // Completes names, product, exchange, prices, dates, underlying and every leg's information.
    // A multi-leg descriptor without legs asks the back end for them, blocking up to `timeoutSeconds`.
    void resolve(int timeoutSeconds);
    void loadLegs(int timeoutSeconds);
    // Fills a kind-0 descriptor from the built-in ETF table when its code is listed there.
    void fillFromEtfTable();
    // Earliest leg expiry, at most five years from now (epoch seconds).
    int32_t expireDay();
    // Appends one leg per leg record of the strategy (see strategy_contract.h).
    void addLegsFromStrategy(const StrategyContractSource& strategy);

    // --- quotes (contract_quotes.cpp) ---
    bool hasTick() const;
    double currentQuote(int32_t side, bool usePriceMode) const;
    double maxLegMultiplier() const;
    void copyQuotesFrom(const ZRContract& other);
    void downloadChartData(int32_t period, uint8_t refresh);
    void downloadUnderlyingSeries(const char* code, int32_t period, uint8_t refresh);

    uint32_t contractType = 0;
    uint32_t exchange_type = 0;
    char underlying[33] = {};
    char underlyingName[128] = {};
    ContractInfoRef underlyingInfo;  // not persisted
    char contract[33] = {};
    char contractName[128] = {};
    char stockCode[33] = {};
    char product[33] = {};
    char productName[128] = {};
    char exchange[33] = {};
    char exchangeName[33] = {};
    char longName[128] = {};
    char currency[33] = {};
    char contractMonth[33] = {};
    double strikePrice = 0.0;
    double multiplier = 0.0;
    double minTick = 0.0;
    int32_t callOrPut = 0;
    double openRatioByVolume = 0.0;
    double closeRatioByVolume = 0.0;
    double closeTodayRatioByVolume = 0.0;
    double openRatioByMoney = 0.0;
    double closeRatioByMoney = 0.0;
    double closeTodayRatioByMoney = 0.0;
    char GUID[33] = {};
    int32_t multilegContractClass = -1;
    bool isMultiLeg = false;
    int32_t openDate = 0;
    int32_t expireDate = 0;
    std::vector<std::unique_ptr<ZRContractLeg>> legList;
    char userId[33] = {};
    char accountId[33] = {};
    int32_t periodType = 6;
    char favoriteId[33] = {};
    bool tickSeen = false;
    double comboPrice = 0.0;
    double underlyingPrice = 0.0;
    double underlyingPrePrice = 0.0;
    // Analytics of an option in an option chain at the chain's last valuation time (delta, annual
    // theta, implied volatility as a fraction); run-time only, written by the chain measures.
    double chainDelta = 0.0;
    double chainTheta = 0.0;
    double chainIV = 0.0;
};

// Fills a descriptor already constructed from the object's "contract" and "contractType".
void parseContractJson(ZRContract& contract, const Json::Value& object);

// "1..." or "51..."/"58..." ending with ".ss"; false for null.
bool isFundCode(const char* code);
// Ends with ".ss" or ".sz"; false for null.
bool hasExchangeSuffix(const char* text);

// List helpers of plain owned descriptors (favourites, option chains, generated combinations).
void deleteContracts(std::vector<ZRContract*>& list);
void deleteContractLists(std::vector<std::vector<ZRContract*>*>& lists);
template <typename Entry>
void deleteContractEntries(std::vector<Entry*>& entries) {
    for (Entry* entry : entries) {
        if (entry == nullptr) {
            continue;
        }
        delete entry->contract;
        entry->contract = nullptr;
        delete entry;
    }
    std::vector<Entry*>().swap(entries);
}

// A text as the system code page wants it: a text with bytes above 127 that is valid UTF-8 is
// converted to GBK; any other text is returned unchanged.
std::string utf8ToAcpIfValid(const std::string& text);

} // namespace tillerbay

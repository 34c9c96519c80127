/*
 * Turns the contract a pane is bound to into JSON and back, together with its strategy and leg.
 * Writing leaves out what JSON cannot carry, such as numbers not yet known, and reading puts these
 * back as NaN. Reading checks the shape of the whole contract before parsing it, then compares it
 * with the accounts and strategies of the running program, so a binding whose account is logged
 * out or whose strategy is gone yields null. A separate entry point recovers the bare contract
 * when only the strategy is gone.
 */
#include "ui/docking/pane_binding_json.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>

#include "contract/frontend_account_list.h"
#include "contract/strategy_contract.h"
#include "contract/zr_contract.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "ui/docking/pane_accounts.h"

namespace ui::docking {

using tillerbay::ZRContract;

namespace {

// The three lists give the type each member must have if it is there. Other names are not refused,
// but their texts are still held to a length.
constexpr const char* kTextMembers[] = {"contract",      "underlying", "underlyingName", "contractName",
                                        "stockCode",     "product",    "productName",    "exchange",
                                        "exchangeName",  "longName",   "currency",       "contractMonth",
                                        "GUID",          "userId",     "accountId",      "openDate",
                                        "expireDate"};
constexpr const char* kIntMembers[] = {"contractType", "callOrPut", "month", "multilegContractClass",
                                       "exchange_type", "periodType", "sequence", "direction",
                                       "num", "cp", "priceMode"};
// Both spellings of the tick size are accepted, and restoreUnknownNumbers looks for both.
constexpr const char* kNumberMembers[] = {"strikePrice", "strike", "multiplier", "minTick", "mintick"};

// The longest text each member can carry into the descriptor (its field size less the terminator);
// texts the descriptor has no field for are held to the common code length.
size_t maxTextBytes(const std::string& member) {
    // Built once. The null pointers serve only inside sizeof, which does not evaluate its operand,
    // so they are never followed.
    static const std::map<std::string, size_t> sizes = [] {
        const ZRContract* c = nullptr;
        const tillerbay::ZRContractLeg* leg = nullptr;
        return std::map<std::string, size_t>{
            {"contract", sizeof(c->contract) - 1},         {"underlying", sizeof(c->underlying) - 1},
            {"underlyingName", sizeof(c->underlyingName) - 1}, {"contractName", sizeof(leg->contractName) - 1},
            {"stockCode", sizeof(c->stockCode) - 1},       {"product", sizeof(c->product) - 1},
            {"productName", sizeof(c->productName) - 1},   {"exchange", sizeof(c->exchange) - 1},
            {"exchangeName", sizeof(c->exchangeName) - 1}, {"currency", sizeof(c->currency) - 1},
            {"contractMonth", sizeof(c->contractMonth) - 1}, {"GUID", sizeof(c->GUID) - 1},
            {"userId", sizeof(c->userId) - 1},             {"accountId", sizeof(c->accountId) - 1},
            {"favoriteId", sizeof(c->favoriteId) - 1}};
    }();
    auto it = sizes.find(member);
    // A name without an entry, such as "openDate", may have up to 32 bytes.
    return it != sizes.end() ? it->second : 32;
}

bool isInt32(const Json::Value& v) { return v.isInt(); }

// A missing or null member passes; only a value of the wrong type fails. Members that must be
// there are checked by readBindingJson.
bool presentAs(const Json::Value& object, const char* name, bool (*ok)(const Json::Value&)) {
    if (!object.isMember(name)) return true;
    const Json::Value& v = object[name];
    return v.isNull() || ok(v);
}

// A number the contract does not know yet (not finite) is left out: written as null or NaN it would
// be refused, or read as 0, when the binding comes back.
void dropUnknownNumbers(Json::Value& object) {
    // getMemberNames returns a copy of the names, so members can be removed during the loop.
    for (const std::string& name : object.getMemberNames()) {
        const Json::Value& v = object[name];
        if (v.isDouble() && !std::isfinite(v.asDouble())) object.removeMember(name);
    }
}

// The numbers of the descriptor that the binding left out are unknown again (NaN), as they were.
void restoreUnknownNumbers(ZRContract& contract, const Json::Value& object, bool defaultLeg) {
    // Must run after parseContractJson, as it overwrites the numbers that the parser left for
    // absent members.
    const auto missing = [&](const char* name) { return !object.isMember(name) || object[name].isNull(); };
    const double unknown = std::numeric_limits<double>::quiet_NaN();
    if (missing("multiplier")) contract.multiplier = unknown;
    if (missing("minTick") && missing("mintick")) contract.minTick = unknown;
    // Legs read from the document keep their own numbers; only a single default leg is brought
    // into line with the contract.
    if (!defaultLeg || contract.legList.size() != 1) return;
    // The default leg carries the contract's own numbers, known or not.
    contract.legList.front()->multiplier = contract.multiplier;
    contract.legList.front()->minTick = contract.minTick;
}

}  // namespace

Json::Value writeBindingJson(const ZRContract* contract, int64_t strategyId, int32_t legIndex) {
    // Without a contract or an account there is nothing to restore later, so the binding is an
    // empty object, which readBindingJson turns down.
    if (contract == nullptr || contract->accountId[0] == '\0') return Json::Value(Json::objectValue);
    Json::Value out(Json::objectValue);
    Json::Value described = contract->toJson();
    dropUnknownNumbers(described);
    if (!contract->isMultiLeg) {
        // A plain contract's one leg is its default leg, made again from the contract when read.
        described["legList"] = Json::Value(Json::nullValue);
    } else if (described["legList"].isArray()) {
        // Each leg has numbers of its own that may be unknown.
        for (Json::Value& leg : described["legList"]) dropUnknownNumbers(leg);
    }
    out["contract"] = described;
    out["strategyId"] = Json::Int64(strategyId);
    // A leg index means something only within a strategy: strategy 0 with leg 2 is written as -1.
    out["legIndex"] = strategyId != 0 ? legIndex : -1;
    return out;
}

// The strict form is used for legs: their multiplier must be an integer and they may not have legs
// themselves, so the recursion ends one level down.
bool validateContractJson(const Json::Value& value, bool strict) {
    if (!value.isObject()) return false;
    for (const char* m : kTextMembers)
        if (!presentAs(value, m, [](const Json::Value& v) { return v.isString(); })) return false;
    for (const char* m : kIntMembers)
        if (!presentAs(value, m, isInt32)) return false;
    for (const char* m : kNumberMembers)
        if (!presentAs(value, m, [](const Json::Value& v) { return v.isNumeric() && !v.isBool(); })) return false;
    if (strict && !presentAs(value, "multiplier", isInt32)) return false;
    if (value.isMember("isMultiLeg") && !value["isMultiLeg"].isNull() && !value["isMultiLeg"].isBool()) return false;
    // Goes over all members, not just the listed ones, so that a text like "favoriteId" is held to
    // its field size as well. Sizes count bytes, not characters; "longName" alone has no limit.
    for (const std::string& name : value.getMemberNames()) {
        const Json::Value& v = value[name];
        if (!v.isString() || name == "longName") continue;
        if (v.asString().size() > maxTextBytes(name)) return false;
    }
    if (value.isMember("legList") && !value["legList"].isNull()) {
        const Json::Value& legs = value["legList"];
        if (!legs.isArray()) return false;
        if (strict && !legs.empty()) return false;
        for (const Json::Value& leg : legs)
            if (!validateContractJson(leg, true)) return false;
    }
    return true;
}

// The two outputs count only with a non-null result. They are reset at the start, but a failure in
// the strategy checks can leave the binding's own ids in them.
std::unique_ptr<ZRContract> readBindingJson(const Json::Value& binding, int64_t& strategyId, int32_t& legIndex) {
    strategyId = 0;
    legIndex = -1;
    if (clientProxy() == nullptr || !binding.isObject()) return nullptr;
    // Anything thrown while converting or parsing ends as null, like any other binding that cannot
    // be used.
    try {
        const Json::Value& c = binding["contract"];
        // The validation lets absent members through, so the four that identify the contract and
        // its account are required here, before their values are taken.
        if (!validateContractJson(c, false) || !c["contract"].isString() || !c["contractType"].isInt() ||
            !c["accountId"].isString() || c["accountId"].asString().empty() || !c["userId"].isString())
            return nullptr;
        auto contract = std::make_unique<ZRContract>(c["contract"].asString().c_str(),
                                                     static_cast<uint32_t>(c["contractType"].asInt()));
        tillerbay::parseContractJson(*contract, c);
        // A missing, null or empty "legList" means the contract has its default leg.
        restoreUnknownNumbers(*contract, c, !c["legList"].isArray() || c["legList"].empty());
        if (contract->accountId[0] == '\0' || !isTradingAccountLoggedIn(contract->accountId)) return nullptr;
        // The same account id under another user or exchange type counts as a different account,
        // and the binding is dropped.
        const CTPAccount* account = tillerbay::findAccountById(contract->accountId);
        if (account == nullptr || std::strcmp(account->user_id, contract->userId) != 0 ||
            static_cast<uint32_t>(account->exchange_type) != contract->exchange_type)
            return nullptr;
        // An absent strategy id reads as 0, a plain contract binding.
        strategyId = binding["strategyId"].isInt64() ? binding["strategyId"].asInt64() : 0;
        legIndex = binding["legIndex"].isInt() ? binding["legIndex"].asInt() : -1;
        if (strategyId == 0) {
            // Any leg index saved without a strategy is ignored.
            legIndex = -1;
            return contract;
        }
        // The shared pointer keeps the strategy alive until this function is done with it.
        std::shared_ptr<FutureStrategy> strategy = getClientFutureStrategy(strategyId);
        if (!strategy || c["accountId"].asString() != strategy->account_id ||
            c["userId"].asString() != strategy->user_id)
            return nullptr;
        const tillerbay::StrategyContractSource source = tillerbay::strategyContractSource(*strategy);
        // With two legs, -1, 0 and 1 are valid. This check must come before the index is used on
        // the legs below.
        if (legIndex < -1 || legIndex >= static_cast<int32_t>(source.legs.size())) return nullptr;
        // For the strategy as a whole the contract is built afresh from its present state; the
        // saved one has served only for the checks above. The new one may name another account, so
        // its login is tested again.
        if (legIndex == -1) {
            std::unique_ptr<ZRContract> whole(tillerbay::strategyContract(&source));
            if (!whole || whole->accountId[0] == '\0' || !isTradingAccountLoggedIn(whole->accountId)) return nullptr;
            return whole;
        }
        // The legs may have changed since the binding was saved; if another contract now stands at
        // this index, the binding no longer fits.
        if (source.legs[static_cast<size_t>(legIndex)].contract != contract->contract) return nullptr;
        return contract;
    } catch (...) {
        return nullptr;
    }
}

std::unique_ptr<ZRContract> readBindingContractWithoutStrategy(const Json::Value& binding) {
    if (!binding.isObject() || !binding["strategyId"].isInt64()) return nullptr;
    const int64_t strategyId = binding["strategyId"].asInt64();
    // Applies only while the strategy cannot be found. For a known strategy, or a binding without
    // one, the answer is null and readBindingJson is the one to ask.
    if (strategyId == 0 || getClientFutureStrategy(strategyId) != nullptr) return nullptr;
    // Works on a copy with the strategy taken out, so the contract passes the same account checks
    // as any plain binding and the caller's document stays unchanged.
    Json::Value alone = binding;
    alone["strategyId"] = Json::Int64(0);
    alone["legIndex"] = -1;
    int64_t noStrategy = 0;
    int32_t noLeg = -1;
    return readBindingJson(alone, noStrategy, noLeg);
}

}  // namespace ui::docking

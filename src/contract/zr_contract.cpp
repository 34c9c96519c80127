/*
 * Builds, copies, compares and frees contract descriptors and converts them to and from JSON. The
 * constructor derives defaults from the kind and, for stock options, futures and future options,
 * adds one leg for the contract itself, so code that brings its own legs calls clearLegs first. In
 * memory names are GBK; toJson writes the descriptor's names as UTF-8 and parseContractJson turns
 * them back. Reading takes missing or wrongly typed members as empty or zero instead of failing.
 * Legs are owned by their descriptor, while the contract records they point to are shared.
 */
#include "contract/zr_contract.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "shared/records/wire_records.h"
#include "core/china_time.h"
#include "platform/os/code_page.h"

namespace tillerbay {

namespace {

// Marks a strike, multiplier or tick as not known yet; test it with std::isnan, as NaN equals
// nothing.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t kExchangeTypeCtp = 0;
constexpr int32_t kExchangeTypeSopt = 3;
constexpr int32_t kExchangeTypeBinance = 7;

bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool endsWith(const char* text, const char* suffix) {
    const size_t n = std::strlen(text);
    const size_t m = std::strlen(suffix);
    return n >= m && std::strcmp(text + n - m, suffix) == 0;
}

// Member access that never throws: a missing member, or a value that is no object, reads as null.
const Json::Value& member(const Json::Value& object, const char* key) {
    // Static, because the function returns a reference that must outlive the call.
    static const Json::Value kNull;
    if (!object.isObject()) {
        return kNull;
    }
    const Json::Value* found = object.find(key, key + std::strlen(key));
    return found != nullptr ? *found : kNull;
}

// A number where text is expected reads as empty; it is not converted.
std::string textOf(const Json::Value& value) { return value.isString() ? value.asString() : std::string(); }

int32_t intOf(const Json::Value& value) {
    if (value.isBool()) {
        return value.asBool() ? 1 : 0;
    }
    if (value.isInt()) {
        return value.asInt();
    }
    if (value.isDouble()) {
        const double d = value.asDouble();
        // Fractions are cut toward zero, 2.9 giving 2. The range test comes first because casting
        // an out-of-range double is undefined.
        if (std::isfinite(d) && d >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
            d <= static_cast<double>(std::numeric_limits<int32_t>::max())) {
            return static_cast<int32_t>(d);
        }
        return 0;
    }
    if (value.isString()) {
        // Texts such as "2406" carry numbers in older files.
        const std::string text = value.asString();
        char* end = nullptr;
        const long long parsed = std::strtoll(text.c_str(), &end, 10);
        // An unmoved end means no digits were read: "12ab" gives 12, "ab" gives 0, and a number
        // beyond 32 bits gives 0 too.
        if (end != text.c_str() && parsed >= std::numeric_limits<int32_t>::min() &&
            parsed <= std::numeric_limits<int32_t>::max()) {
            return static_cast<int32_t>(parsed);
        }
    }
    return 0;
}

// Unlike intOf, this does not parse a number stored as text; it reads as 0.
double realOf(const Json::Value& value) {
    if (value.isNumeric()) {
        return value.asDouble();
    }
    return 0.0;
}

bool boolOf(const Json::Value& value) {
    if (value.isBool()) {
        return value.asBool();
    }
    if (value.isNumeric()) {
        return value.asDouble() != 0.0;
    }
    return false;
}

std::string toUtf8(const char* gbk) { return platform::os::gbkToUtf8(gbk); }

// A date text (year at characters 1-4, month 6-7, day 9-10) as midnight at the exchange's zone; 0 when
// missing or empty, -1 when shorter than ten characters.
int32_t dateOf(const Json::Value& value, uint32_t exchangeType) {
    const std::string text = textOf(value);
    if (text.empty()) {
        return 0;
    }
    // Binance dates count from midnight UTC, the others from midnight in China.
    const int offset = exchangeType == kExchangeTypeBinance ? 0 : kChinaZoneOffset;
    return static_cast<int32_t>(parseIsoDateAtZone(text.c_str(), offset));
}

} // namespace

std::string utf8ToAcpIfValid(const std::string& text) {
    bool wide = false;
    // Plain ASCII is the same in both encodings, so it needs no conversion.
    for (unsigned char c : text) {
        if (c > 127) {
            wide = true;
            break;
        }
    }
    if (!wide) {
        return text;
    }
    std::u16string probe;
    // A strict trial decode: text that fails it, such as a GBK name that is not valid UTF-8, is
    // returned unchanged rather than garbled.
    if (!platform::os::utf8ToUtf16(text, probe, platform::os::InvalidInput::Fail)) {
        return text;
    }
    return platform::os::utf8ToGbk(text);
}

bool isFundCode(const char* code) {
    if (code == nullptr) {
        return false;
    }
    // A leading 1 is enough with any suffix, while 51 and 58 also need .ss: "159915.sz" and
    // "510300.ss" count as funds, "510300" alone and "600000.ss" do not.
    if (startsWith(code, "1")) {
        return true;
    }
    return (startsWith(code, "51") || startsWith(code, "58")) && endsWith(code, ".ss");
}

bool hasExchangeSuffix(const char* text) {
    return text != nullptr && (endsWith(text, ".ss") || endsWith(text, ".sz"));
}

// ------------------------------------------------------------------------------------------ legs

Json::Value ZRContractLeg::toJson() const {
    // contractInfo is not stored; a leg read back needs it looked up again.
    Json::Value object(Json::objectValue);
    object["sequence"] = sequence;
    object["contractType"] = contractType;
    object["contract"] = contract;
    object["contractName"] = contractName; // kept as stored, as the stored files have it
    object["direction"] = direction;
    object["num"] = num;
    object["cp"] = cp;
    object["priceMode"] = priceMode;
    object["strike"] = strike;
    object["multiplier"] = multiplier;
    object["minTick"] = minTick;
    return object;
}

// Absent members overwrite the leg's fields with empty text or 0; contractInfo is left alone.
void ZRContractLeg::fromJson(ZRContractLeg& leg, const Json::Value& object) {
    copyFixedText(leg.contract, textOf(member(object, "contract")).c_str());
    copyFixedText(leg.contractName, textOf(member(object, "contractName")).c_str());
    leg.contractType = intOf(member(object, "contractType"));
    leg.cp = intOf(member(object, "cp"));
    leg.direction = intOf(member(object, "direction"));
    leg.minTick = realOf(member(object, "minTick"));
    leg.multiplier = static_cast<double>(intOf(member(object, "multiplier")));
    leg.num = intOf(member(object, "num"));
    leg.priceMode = intOf(member(object, "priceMode"));
    leg.sequence = intOf(member(object, "sequence"));
    leg.strike = realOf(member(object, "strike"));
}

// ------------------------------------------------------------------------------------ descriptor

ZRContract::ZRContract(const char* code, uint32_t kind) {
    copyFixedText(currency, "CNY");
    // Unknown until the kind below or a contract record supplies them.
    strikePrice = kNaN;
    multiplier = kNaN;
    minTick = kNaN;
    copyFixedText(contract, code);
    copyFixedText(underlying, code);
    contractType = kind;
    exchange_type = (kind == kContractStock || kind == kContractStockOption) ? kExchangeTypeSopt : kExchangeTypeCtp;

    switch (kind) {
    case kContractKind4:
    case kContractKind6:
        copyFixedText(exchange, "SMART");
        copyFixedText(currency, "USD");
        break;
    case kContractStock:
        copyFixedText(stockCode, code);
        multiplier = 1.0;
        // For example "510300.ss" gets 0.001 and "600000.ss" gets 0.01.
        minTick = isFundCode(code) ? 0.001 : 0.01;
        break;
    case kContractStockOption:
        multiplier = 10000.0;
        minTick = 0.0001;
        break;
    default:
        break;
    }

    // Runs after the switch because the leg copies multiplier and minTick: 10000 and 0.0001 for a
    // stock option, still NaN for futures and future options.
    if (kind == kContractStockOption || kind == kContractFuture || kind == kContractFutureOption) {
        auto leg = std::make_unique<ZRContractLeg>();
        leg->sequence = 0;
        leg->contractType = static_cast<int32_t>(kind);
        copyFixedText(leg->contract, contract);
        copyFixedText(leg->contractName, contractName);
        leg->direction = 1;
        leg->num = 1;
        leg->multiplier = multiplier;
        leg->minTick = minTick;
        legList.push_back(std::move(leg));
    }
}

ZRContract::~ZRContract() { clearLegs(); }

void ZRContract::clearLegs() {
    for (auto& leg : legList) {
        leg->contractInfo.reset();
    }
    // Swapping with an empty vector also gives back the storage, which clear() would keep.
    std::vector<std::unique_ptr<ZRContractLeg>>().swap(legList);
}

// Takes ownership. The returned pointer stays valid while the list grows, since the vector moves
// only the unique_ptrs and not the legs; clearLegs ends it.
ZRContractLeg* ZRContract::addLeg(std::unique_ptr<ZRContractLeg> leg) {
    if (!leg) {
        return nullptr; // the list never holds an empty slot
    }
    legList.push_back(std::move(leg));
    return legList.back().get();
}

// The caller owns the copy. The constructor's defaults are overwritten field by field, so a new
// field that copies should carry has to be added here as well.
ZRContract* ZRContract::clone() const {
    auto* copy = new ZRContract(contract, contractType);
    copyFixedText(copy->underlying, underlying);
    copyFixedText(copy->underlyingName, underlyingName);
    copyFixedText(copy->contract, contract);
    copyFixedText(copy->contractName, contractName);
    copyFixedText(copy->stockCode, stockCode);
    copyFixedText(copy->product, product);
    copyFixedText(copy->productName, productName);
    copyFixedText(copy->exchange, exchange);
    copyFixedText(copy->exchangeName, exchangeName);
    copyFixedText(copy->longName, longName);
    copyFixedText(copy->currency, currency);
    copyFixedText(copy->contractMonth, contractMonth);
    copy->strikePrice = strikePrice;
    copy->multiplier = multiplier;
    copy->minTick = minTick;
    copy->callOrPut = callOrPut;
    copy->openRatioByVolume = openRatioByVolume;
    copy->closeRatioByVolume = closeRatioByVolume;
    copy->closeTodayRatioByVolume = closeTodayRatioByVolume;
    copy->openRatioByMoney = openRatioByMoney;
    copy->closeRatioByMoney = closeRatioByMoney;
    copy->closeTodayRatioByMoney = closeTodayRatioByMoney;
    copyFixedText(copy->GUID, GUID);
    copy->multilegContractClass = multilegContractClass;
    copy->isMultiLeg = isMultiLeg;
    copy->openDate = openDate;
    copy->expireDate = expireDate;
    copy->comboPrice = comboPrice;
    copyFixedText(copy->userId, userId);
    copyFixedText(copy->accountId, accountId);
    copy->periodType = periodType;
    copy->exchange_type = exchange_type;

    // Removes the leg the constructor may have added, which would otherwise precede the copied
    // ones.
    copy->clearLegs();
    for (const auto& leg : legList) {
        auto legCopy = std::make_unique<ZRContractLeg>();
        legCopy->sequence = leg->sequence;
        legCopy->contractType = leg->contractType;
        copyFixedText(legCopy->contract, leg->contract);
        copyFixedText(legCopy->contractName, leg->contractName);
        legCopy->direction = leg->direction;
        legCopy->num = leg->num;
        legCopy->cp = leg->cp;
        legCopy->priceMode = leg->priceMode;
        legCopy->strike = leg->strike;
        legCopy->multiplier = leg->multiplier;
        legCopy->minTick = leg->minTick;
        // Shares the record, so the copy too keeps the contract table alive.
        legCopy->contractInfo = leg->contractInfo;
        copy->legList.push_back(std::move(legCopy));
    }
    return copy;
}

// Compares what identifies a contract, not its names, prices or rates. The leg counts are checked
// first so that the loop can index both lists with one counter.
bool ZRContract::sameAs(const ZRContract* other) const {
    if (other == nullptr || exchange_type != other->exchange_type || contractType != other->contractType ||
        std::strcmp(GUID, other->GUID) != 0 || std::strcmp(contract, other->contract) != 0 ||
        std::strcmp(accountId, other->accountId) != 0 || legList.size() != other->legList.size()) {
        return false;
    }
    for (size_t i = 0; i < legList.size(); ++i) {
        const ZRContractLeg& a = *legList[i];
        const ZRContractLeg& b = *other->legList[i];
        // Legs are compared by position: the same legs in another order make a different contract.
        if (std::strcmp(a.contract, b.contract) != 0 || a.direction != b.direction || a.num != b.num) {
            return false;
        }
    }
    return true;
}

const char* ZRContract::displayKey() const {
    // One buffer per thread: the next call on the same thread overwrites the text, so copy the
    // first key before asking for a second.
    thread_local char buffer[256];
    if (isMultiLeg) {
        std::snprintf(buffer, sizeof buffer, "%s", GUID);
    } else {
        // Underlying "IO2406" with contract "IO2406-C-3800" gives "IO2406_IO2406-C-3800".
        std::snprintf(buffer, sizeof buffer, "%s_%s", underlying, contract);
    }
    return buffer;
}

bool ZRContract::hasExchangeSuffix() const { return tillerbay::hasExchangeSuffix(contract); }

Json::Value ZRContract::legsToJson() const {
    Json::Value array(Json::arrayValue);
    for (const auto& leg : legList) {
        array.append(leg->toJson());
    }
    return array;
}

Json::Value ZRContract::toJson() const {
    Json::Value object(Json::objectValue);
    object["contractType"] = contractType;
    object["underlying"] = underlying;
    // Names are converted because JSON text is UTF-8; codes are written as stored.
    object["underlyingName"] = toUtf8(underlyingName);
    object["contract"] = contract;
    object["contractName"] = toUtf8(contractName);
    object["stockCode"] = stockCode;
    object["product"] = product;
    object["productName"] = toUtf8(productName);
    object["exchange"] = exchange;
    object["exchangeName"] = toUtf8(exchangeName);
    object["longName"] = toUtf8(longName);
    object["currency"] = currency;
    object["contractMonth"] = contractMonth;
    // NaN has no JSON form, so an unknown strike is stored as 0 and reads back as 0.
    object["strikePrice"] = std::isnan(strikePrice) ? 0.0 : strikePrice;
    object["multiplier"] = multiplier;
    object["minTick"] = minTick;
    object["callOrPut"] = callOrPut;
    object["openRatioByVolume"] = openRatioByVolume;
    object["closeRatioByVolume"] = closeRatioByVolume;
    object["closeTodayRatioByVolume"] = closeTodayRatioByVolume;
    object["openRatioByMoney"] = openRatioByMoney;
    object["closeRatioByMoney"] = closeRatioByMoney;
    object["closeTodayRatioByMoney"] = closeTodayRatioByMoney;
    object["GUID"] = GUID;
    object["multilegContractClass"] = multilegContractClass;
    object["isMultiLeg"] = isMultiLeg;
    // Skips 0 for no date and the -1 that dateOf gives for a text that is too short; a skipped
    // date reads back as 0.
    if (openDate > 0) {
        object["openDate"] = formatDate(openDate);
    }
    if (expireDate > 0) {
        object["expireDate"] = formatDate(expireDate);
    }
    // parseContractJson answers null with a default leg, so a descriptor without legs comes back
    // with one.
    object["legList"] = legList.empty() ? Json::Value(Json::nullValue) : legsToJson();
    object["userId"] = userId;
    object["accountId"] = accountId;
    object["periodType"] = periodType;
    object["exchange_type"] = exchange_type;
    return object;
}

// Overwrites an existing descriptor. contractType is not read here: it stays as the caller's
// descriptor has it and passes into the default leg below.
void parseContractJson(ZRContract& c, const Json::Value& object) {
    copyFixedText(c.underlying, textOf(member(object, "underlying")).c_str());
    copyFixedText(c.underlyingName, utf8ToAcpIfValid(textOf(member(object, "underlyingName"))).c_str());
    copyFixedText(c.contract, textOf(member(object, "contract")).c_str());
    copyFixedText(c.contractName, utf8ToAcpIfValid(textOf(member(object, "contractName"))).c_str());
    copyFixedText(c.stockCode, textOf(member(object, "stockCode")).c_str());
    copyFixedText(c.product, textOf(member(object, "product")).c_str());
    copyFixedText(c.productName, utf8ToAcpIfValid(textOf(member(object, "productName"))).c_str());
    copyFixedText(c.exchange, textOf(member(object, "exchange")).c_str());
    copyFixedText(c.exchangeName, utf8ToAcpIfValid(textOf(member(object, "exchangeName"))).c_str());
    copyFixedText(c.longName, utf8ToAcpIfValid(textOf(member(object, "longName"))).c_str());
    copyFixedText(c.currency, textOf(member(object, "currency")).c_str());
    copyFixedText(c.contractMonth, textOf(member(object, "contractMonth")).c_str());

    c.strikePrice = realOf(member(object, "strikePrice"));
    c.multiplier = realOf(member(object, "multiplier"));
    // The spelling "mintick" is used only when "minTick" is missing.
    const bool hasMinTick = object.isObject() && object.isMember("minTick");
    c.minTick = realOf(member(object, hasMinTick ? "minTick" : "mintick"));

    c.callOrPut = intOf(member(object, "callOrPut"));
    // Done before the legs are built, so the default leg's cp gets -1 too.
    if (c.callOrPut == 2) {
        c.callOrPut = -1;
    }

    const Json::Value& month = member(object, "month");
    // An empty text counts as not given. A month of 2406 or "2406" replaces both the underlying
    // and its name with "2406".
    const bool monthGiven = !month.isNull() && !(month.isString() && month.asString().empty());
    if (monthGiven) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", intOf(month));
        copyFixedText(c.underlying, text);
        copyFixedText(c.underlyingName, text);
    } else if (c.underlying[0] == '\0') {
        // With neither month nor underlying, the contract stands as its own underlying.
        copyFixedText(c.underlying, c.contract);
        copyFixedText(c.underlyingName, c.contractName);
    }

    copyFixedText(c.GUID, textOf(member(object, "GUID")).c_str());
    c.multilegContractClass = intOf(member(object, "multilegContractClass"));
    c.isMultiLeg = boolOf(member(object, "isMultiLeg"));
    const Json::Value& exchangeType = member(object, "exchange_type");
    // A missing member keeps the kind the descriptor already has. This must be settled before the
    // dates, whose time zone depends on it.
    if (!exchangeType.isNull()) {
        c.exchange_type = static_cast<uint32_t>(intOf(exchangeType));
    }

    c.openDate = dateOf(member(object, "openDate"), c.exchange_type);
    c.expireDate = dateOf(member(object, "expireDate"), c.exchange_type);

    c.clearLegs();
    const Json::Value& legs = member(object, "legList");
    // A missing, null or empty list gives one leg made from the descriptor's own fields, so the
    // list is not empty after parsing.
    if (!legs.isArray() || legs.empty()) {
        auto leg = std::make_unique<ZRContractLeg>();
        leg->sequence = 1;
        leg->contractType = static_cast<int32_t>(c.contractType);
        copyFixedText(leg->contract, c.contract);
        copyFixedText(leg->contractName, c.contractName);
        leg->direction = 1;
        leg->num = 1;
        leg->cp = c.callOrPut;
        leg->strike = c.strikePrice;
        leg->multiplier = c.multiplier;
        leg->minTick = c.minTick;
        c.legList.push_back(std::move(leg));
    } else {
        for (const Json::Value& element : legs) {
            auto leg = std::make_unique<ZRContractLeg>();
            // An element that is no object still adds a leg, with empty texts and zeros.
            ZRContractLeg::fromJson(*leg, element);
            c.legList.push_back(std::move(leg));
        }
    }

    copyFixedText(c.userId, textOf(member(object, "userId")).c_str());
    copyFixedText(c.accountId, textOf(member(object, "accountId")).c_str());
    c.periodType = intOf(member(object, "periodType"));
}

// Frees the descriptors the list owns. Null entries are harmless to delete, but a pointer listed
// twice would be freed twice.
void deleteContracts(std::vector<ZRContract*>& list) {
    for (ZRContract* contract : list) {
        delete contract;
    }
    std::vector<ZRContract*>().swap(list);
}

void deleteContractLists(std::vector<std::vector<ZRContract*>*>& lists) {
    for (std::vector<ZRContract*>* inner : lists) {
        // The check is needed because deleteContracts takes the list by reference. Inner lists
        // must come from new.
        if (inner != nullptr) {
            deleteContracts(*inner);
            delete inner;
        }
    }
    std::vector<std::vector<ZRContract*>*>().swap(lists);
}

} // namespace tillerbay

#include "contract/zr_contract.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include <json/reader.h>
#include <json/writer.h>

#include "platform/os/code_page.h"

namespace tillerbay {
namespace {

std::string gbk(const char* utf8) { return platform::os::utf8ToGbk(utf8); }

// Constructs the descriptor as the callers of parseContractJson do: from "contract" and "contractType".
std::unique_ptr<ZRContract> readBack(const Json::Value& object) {
    auto c = std::make_unique<ZRContract>(object["contract"].asCString(), object["contractType"].asUInt());
    parseContractJson(*c, object);
    return c;
}

Json::Value parse(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors;
    return value;
}

TEST(ZRContract, ConstructionDefaultsByKind) {
    struct Case {
        const char* code;
        uint32_t kind;
        double multiplier;
        double tick;
        uint32_t exchangeType;
        size_t legs;
    };
    const Case cases[] = {
        {"600000", 0, 1.0, 0.01, 3, 0},
        {"510050.ss", 0, 1.0, 0.001, 3, 0},
        {"159915", 0, 1.0, 0.001, 3, 0},
        {"510050", 0, 1.0, 0.01, 3, 0},
        {"10004567", 1, 10000.0, 0.0001, 3, 1},
    };
    for (const Case& c : cases) {
        ZRContract contract(c.code, c.kind);
        EXPECT_EQ(contract.multiplier, c.multiplier) << c.code;
        EXPECT_EQ(contract.minTick, c.tick) << c.code;
        EXPECT_EQ(contract.exchange_type, c.exchangeType) << c.code;
        EXPECT_EQ(contract.legList.size(), c.legs) << c.code;
        EXPECT_STREQ(contract.currency, "CNY");
        EXPECT_EQ(contract.periodType, 6);
        EXPECT_EQ(contract.multilegContractClass, -1);
    }

    ZRContract future("rb2410", 2);
    EXPECT_EQ(future.exchange_type, 0u);
    ASSERT_EQ(future.legList.size(), 1u);
    const ZRContractLeg& leg = *future.legList[0];
    EXPECT_STREQ(leg.contract, "rb2410");
    EXPECT_EQ(leg.direction, 1);
    EXPECT_EQ(leg.num, 1);
    EXPECT_TRUE(std::isnan(leg.multiplier));
    EXPECT_TRUE(std::isnan(leg.minTick));
    EXPECT_TRUE(std::isnan(future.strikePrice));

    ZRContract smart("AAPL", 4);
    EXPECT_STREQ(smart.exchange, "SMART");
    EXPECT_STREQ(smart.currency, "USD");
    EXPECT_TRUE(smart.legList.empty());
}

TEST(ZRContract, FundCodesAndSuffixes) {
    EXPECT_TRUE(isFundCode("159915"));
    EXPECT_TRUE(isFundCode("510050.ss"));
    EXPECT_TRUE(isFundCode("588000.ss"));
    EXPECT_FALSE(isFundCode("510050"));
    EXPECT_FALSE(isFundCode("510050.sz"));
    EXPECT_FALSE(isFundCode(nullptr));
    EXPECT_TRUE(hasExchangeSuffix("159915.sz"));
    EXPECT_FALSE(hasExchangeSuffix("159915"));
    EXPECT_FALSE(hasExchangeSuffix(nullptr));
    EXPECT_TRUE(ZRContract("510050.ss", 0).hasExchangeSuffix());
}

TEST(ZRContract, CloneCopiesTheDescriptorButNotItsWorkingState) {
    ZRContract original("IO2406-C-3800", 3);
    std::strcpy(original.underlying, "IF2406");
    std::strcpy(original.contractName, "name");
    std::strcpy(original.accountId, "A1");
    original.strikePrice = 3800;
    original.comboPrice = 12.5;
    original.underlyingPrice = 3790;
    original.tickSeen = true;
    std::strcpy(original.favoriteId, "7");
    original.legList[0]->price = 5;
    original.legList[0]->priceMode = 2;
    original.exchange_type = 2;

    std::unique_ptr<ZRContract> copy(original.clone());
    EXPECT_STREQ(copy->underlying, "IF2406");
    EXPECT_STREQ(copy->contractName, "name");
    EXPECT_EQ(copy->strikePrice, 3800);
    EXPECT_EQ(copy->comboPrice, 12.5);
    EXPECT_EQ(copy->exchange_type, 2u);
    EXPECT_EQ(copy->underlyingPrice, 0);
    EXPECT_FALSE(copy->tickSeen);
    EXPECT_STREQ(copy->favoriteId, "");
    ASSERT_EQ(copy->legList.size(), 1u);
    EXPECT_EQ(copy->legList[0]->priceMode, 2);
    EXPECT_EQ(copy->legList[0]->price, 0);
    EXPECT_TRUE(copy->sameAs(&original));
}

TEST(ZRContract, SameAsComparesIdentityNotNames) {
    ZRContract a("rb2410", 2), b("rb2410", 2);
    std::strcpy(a.accountId, "A1");
    std::strcpy(b.accountId, "A1");
    std::strcpy(b.contractName, "other");
    b.comboPrice = 99;
    EXPECT_TRUE(a.sameAs(&b));
    EXPECT_FALSE(a.sameAs(nullptr));
    std::strcpy(b.accountId, "A2");
    EXPECT_FALSE(a.sameAs(&b));
    std::strcpy(b.accountId, "A1");
    b.legList[0]->direction = -1;
    EXPECT_FALSE(a.sameAs(&b));
}

TEST(ZRContract, DisplayKey) {
    ZRContract single("rb2410", 2);
    std::strcpy(single.underlying, "rb");
    EXPECT_STREQ(single.displayKey(), "rb_rb2410");
    ZRContract combo("x", 2);
    combo.isMultiLeg = true;
    std::strcpy(combo.GUID, "123456");
    EXPECT_STREQ(combo.displayKey(), "123456");
}

TEST(ZRContract, JsonRoundTrip) {
    ZRContract original("rb2410", 2);
    std::strcpy(original.underlying, "rb");
    std::strcpy(original.contractName, gbk("螺纹钢2410").c_str());
    std::strcpy(original.longName, gbk("螺纹钢2410-rb2410").c_str());
    std::strcpy(original.exchange, "SHFE");
    std::strcpy(original.exchangeName, gbk("上期所").c_str());
    original.multiplier = 10;
    original.minTick = 1;
    original.callOrPut = 0;
    std::strcpy(original.GUID, "88");
    original.isMultiLeg = true;
    original.multilegContractClass = 3;
    original.openDate = 1717084800;   // 2024-05-31 00:00 China time
    original.expireDate = 1728921600; // 2024-10-15 00:00 China time
    std::strcpy(original.userId, "u1");
    std::strcpy(original.accountId, "A1");
    original.periodType = 9;
    original.exchange_type = 2;
    original.legList[0]->num = 2;
    original.legList[0]->direction = -1;
    original.legList[0]->priceMode = 1;
    original.legList[0]->multiplier = 10;
    original.legList[0]->minTick = 1;

    const Json::Value json = original.toJson();
    EXPECT_EQ(json["contractName"].asString(), "螺纹钢2410");
    EXPECT_EQ(json["openDate"].asString(), "2024-05-31");
    EXPECT_EQ(json["strikePrice"].asDouble(), 0.0); // NaN strike is written as 0

    // Through text, as the pane-state files carry it.
    Json::StreamWriterBuilder writer;
    writer["emitUTF8"] = true;
    auto back = readBack(parse(Json::writeString(writer, json)));
    EXPECT_STREQ(back->contractName, original.contractName);
    EXPECT_STREQ(back->longName, original.longName);
    EXPECT_STREQ(back->exchangeName, original.exchangeName);
    EXPECT_STREQ(back->underlying, "rb");
    EXPECT_EQ(back->strikePrice, 0.0);
    EXPECT_EQ(back->multiplier, 10);
    EXPECT_EQ(back->minTick, 1);
    EXPECT_STREQ(back->GUID, "88");
    EXPECT_TRUE(back->isMultiLeg);
    EXPECT_EQ(back->multilegContractClass, 3);
    EXPECT_EQ(back->openDate, original.openDate);
    EXPECT_EQ(back->expireDate, original.expireDate);
    EXPECT_STREQ(back->userId, "u1");
    EXPECT_STREQ(back->accountId, "A1");
    EXPECT_EQ(back->periodType, 9);
    EXPECT_EQ(back->exchange_type, 2u);
    EXPECT_TRUE(back->sameAs(&original));
    EXPECT_EQ(back->legList[0]->priceMode, 1);
}

TEST(ZRContract, NoLegsWriteNullAndReadBackOneLeg) {
    ZRContract stock("600000", 0);
    stock.callOrPut = 1;
    const Json::Value json = stock.toJson();
    EXPECT_TRUE(json["legList"].isNull());
    auto back = readBack(json);
    ASSERT_EQ(back->legList.size(), 1u);
    EXPECT_EQ(back->legList[0]->sequence, 1);
    EXPECT_STREQ(back->legList[0]->contract, "600000");
    EXPECT_EQ(back->legList[0]->cp, 1);
    EXPECT_EQ(back->legList[0]->direction, 1);
}

TEST(ZRContract, ParseQuirksOfStoredFiles) {
    auto fromText = [](const std::string& text) { return readBack(parse(text)); };

    EXPECT_EQ(fromText(R"({"contract":"a","contractType":2,"callOrPut":2})")->callOrPut, -1);
    EXPECT_EQ(fromText(R"({"contract":"a","contractType":2,"callOrPut":-1})")->callOrPut, -1);
    EXPECT_EQ(fromText(R"({"contract":"a","contractType":2,"mintick":0.5})")->minTick, 0.5);
    EXPECT_EQ(fromText(R"({"contract":"a","contractType":2,"mintick":0.5,"minTick":0.2})")->minTick, 0.2);

    auto month = fromText(R"({"contract":"a","contractType":2,"underlying":"x","month":2406})");
    EXPECT_STREQ(month->underlying, "2406");
    EXPECT_STREQ(month->underlyingName, "2406");

    auto noUnderlying = fromText(R"({"contract":"cu2409","contractType":2,"contractName":"n"})");
    EXPECT_STREQ(noUnderlying->underlying, "cu2409");
    EXPECT_STREQ(noUnderlying->underlyingName, "n");

    // A missing exchange_type keeps the constructed value; a short date reads -1; Binance dates are UTC.
    auto dates = fromText(R"({"contract":"a","contractType":1,"openDate":"2024-5-1","expireDate":""})");
    EXPECT_EQ(dates->exchange_type, 3u);
    EXPECT_EQ(dates->openDate, -1);
    EXPECT_EQ(dates->expireDate, 0);
    auto binance = fromText(R"({"contract":"a","contractType":5,"exchange_type":7,"openDate":"2024-05-31"})");
    EXPECT_EQ(binance->openDate, 1717113600);

    // Leg multipliers are whole numbers; priceMode defaults to 0.
    auto legs = fromText(
        R"({"contract":"a","contractType":2,"legList":[{"contract":"b","multiplier":2.5,"num":3,"direction":-1},{"contract":"c"}]})");
    ASSERT_EQ(legs->legList.size(), 2u);
    EXPECT_EQ(legs->legList[0]->multiplier, 2.0);
    EXPECT_EQ(legs->legList[0]->num, 3);
    EXPECT_EQ(legs->legList[0]->priceMode, 0);
    EXPECT_STREQ(legs->legList[1]->contract, "c");

    // Non-UTF-8 bytes (already GBK) are taken unchanged.
    Json::Value raw(Json::objectValue);
    raw["contract"] = "a";
    raw["contractType"] = 2;
    raw["contractName"] = gbk("螺纹");
    EXPECT_STREQ(readBack(raw)->contractName, gbk("螺纹").c_str());
}

TEST(ZRContract, MalformedMembersReadAsDefaultsAndLongTextsAreCut) {
    Json::Value object(Json::objectValue);
    object["contract"] = std::string(60, 'c');
    object["contractType"] = 2;
    object["underlying"] = 5;                 // not a text
    object["strikePrice"] = "abc";            // not a number
    object["legList"] = "oops";               // not an array
    object["periodType"] = Json::Value(Json::arrayValue);
    object["longName"] = std::string(300, 'n');
    object["exchange_type"] = 1e20;           // out of range
    ZRContract c("x", 2);
    parseContractJson(c, object);
    EXPECT_EQ(std::strlen(c.contract), 32u);
    EXPECT_EQ(std::strlen(c.longName), 127u);
    EXPECT_EQ(std::strlen(c.underlying), 32u); // empty underlying takes the (cut) code
    EXPECT_EQ(c.strikePrice, 0.0);
    EXPECT_EQ(c.periodType, 0);
    EXPECT_EQ(c.legList.size(), 1u);

    ZRContract fromNonObject("x", 2);
    parseContractJson(fromNonObject, Json::Value("text"));
    EXPECT_EQ(fromNonObject.legList.size(), 1u);
}

} // namespace
} // namespace tillerbay

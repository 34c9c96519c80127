#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "contract_fixture.h"
#include "core/china_time.h"
#include "contract/strategy_contract.h"
#include "contract/zr_contract.h"

namespace tillerbay {
namespace {

using testing::gbk;

class ContractResolution : public testing::ContractTablesTest {};

TEST_F(ContractResolution, LookupRegistersPlaceholdersUntilTheListFillsThem) {
    table(2);
    EXPECT_EQ(findContractTradeInfo("cu2409", 2, 2), nullptr);
    EXPECT_EQ(findContractTradeInfo("cu2409", 2, 2), nullptr);
    ContractTradeInfo* placeholder = frontendContractTable(2)->find("cu2409");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->isPlaceholder);
    EXPECT_EQ(frontendContractTable(2)->used(), 1);

    // The contract list fills the record in place.
    placeholder->isPlaceholder = false;
    placeholder->multiplier = 5;
    const ContractInfoRef info = findContractTradeInfo("cu2409", 2, 2);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->multiplier, 5);

    EXPECT_EQ(findContractTradeInfo("", 2, 2), nullptr);
    EXPECT_EQ(findContractTradeInfo(nullptr, 2, 2), nullptr);
    EXPECT_EQ(frontendContractTable(2)->used(), 1);
}

TEST_F(ContractResolution, FullTableGivesNullWithoutPlaceholder) {
    replaceFrontendContractTable(1, std::make_shared<ContractTable>(1));
    add(1, "a", 2);
    EXPECT_EQ(findContractTradeInfo("b", 2, 1), nullptr);
    EXPECT_EQ(frontendContractTable(1)->find("b"), nullptr);
}

TEST_F(ContractResolution, MissingTableIsCreatedByTheLookupAndKindsOutsideTheRangeMapToATable) {
    // Exchange kind 9 is no table: stock kinds go to the stock-option table 3.
    EXPECT_EQ(findContractTradeInfo("10004567", 1, 9), nullptr);
    const auto sopt = frontendContractTable(3);
    ASSERT_NE(sopt, nullptr);
    EXPECT_EQ(sopt->capacity(), kLookupTableCapacitySopt);
    EXPECT_NE(sopt->find("10004567"), nullptr);
}

TEST_F(ContractResolution, ForEachVisitsTablesInOrderWithPlaceholders) {
    add(5, "z", 2);
    add(0, "a", 2);
    add(0, "b", 2);
    findContractTradeInfo("p", 2, 0);
    std::vector<std::string> seen;
    forEachContractTradeInfo(
        [&](ExchangeType kind, const ContractTradeInfo* info) {
            seen.push_back(std::to_string(static_cast<int>(kind)) + info->contract);
        });
    EXPECT_EQ(seen, (std::vector<std::string>{"0a", "0b", "0p", "5z"}));
    forEachContractTradeInfo(nullptr);
}

TEST_F(ContractResolution, UnlistedEtfCodeIsFilledFromTheBuiltInTable) {
    table(3);
    ZRContract etf("510050", 0);
    etf.resolve(1);
    EXPECT_STREQ(etf.contract, "510050");
    EXPECT_STREQ(etf.underlying, "510050");
    EXPECT_STREQ(etf.product, "510050");
    EXPECT_STREQ(etf.stockCode, "510050.ss");
    EXPECT_STREQ(etf.exchange, "SSE");
    EXPECT_EQ(std::string(etf.exchangeName), gbk("上交所"));
    EXPECT_EQ(etf.multiplier, 10000);
    EXPECT_EQ(etf.minTick, 0.001);
    EXPECT_EQ(std::string(etf.longName), gbk("上证50ETF-510050"));
    ASSERT_EQ(etf.legList.size(), 1u); // a kind-0 descriptor gets its own leg
    EXPECT_STREQ(etf.legList[0]->contract, "510050");

    ZRContract full("159915.sz", 0);
    full.fillFromEtfTable();
    EXPECT_STREQ(full.contract, "159915");
    EXPECT_EQ(std::string(full.contractName), gbk("创业板ETF"));
    EXPECT_EQ(std::string(full.exchangeName), gbk("深交所"));

    ZRContract unknown("600000", 0);
    unknown.resolve(1);
    EXPECT_STREQ(unknown.contractName, "600000");
    EXPECT_EQ(unknown.multiplier, 1);
}

TEST_F(ContractResolution, FuturesCodeKnownAsOptionBecomesAnOptionWithoutMonth) {
    ContractTradeInfo& option = addOption(0, "m2409-C-3000", 3, "m2409", 1, 3000, 1725000000, 10, 0.5);
    option.deliveryMonth = 2409;
    copyFixedText(option.exchange, "DCE");
    add(0, "m2409", 2, 10, 1);

    ZRContract c("m2409-C-3000", 2);
    c.resolve(1);
    EXPECT_EQ(c.contractType, 3u);
    EXPECT_STREQ(c.contractMonth, "");
    EXPECT_STREQ(c.underlying, "m2409");
    ASSERT_NE(c.underlyingInfo, nullptr);
    EXPECT_STREQ(c.underlyingInfo->contract, "m2409");
    EXPECT_STREQ(c.exchange, "DCE");
    EXPECT_EQ(c.strikePrice, 3000);
    EXPECT_EQ(c.callOrPut, 1);
    EXPECT_EQ(c.minTick, 0.5);
    EXPECT_EQ(c.expireDate, 1725000000);
    EXPECT_EQ(std::string(c.longName), "name-m2409-C-3000-m2409-C-3000");
    ASSERT_EQ(c.legList.size(), 1u);
    EXPECT_EQ(c.legList[0]->contractType, 3);
    EXPECT_EQ(c.legList[0]->strike, 3000);
    EXPECT_EQ(c.legList[0]->multiplier, 10);

    // A kind-3 descriptor resolves its month; an unknown kind-3 code changes nothing.
    ZRContract month("m2409-C-3000", 3);
    month.resolve(1);
    EXPECT_STREQ(month.contractMonth, "2409");
    ZRContract unknown("x-C-1", 3);
    unknown.resolve(1);
    EXPECT_STREQ(unknown.contractName, "");
    EXPECT_TRUE(std::isnan(unknown.multiplier));
}

TEST_F(ContractResolution, ReplacedTableStaysAliveWhileADescriptorRefersToIt) {
    add(0, "rb2410", 2, 10, 1);
    std::weak_ptr<ContractTable> old = frontendContractTable(0);
    auto c = std::make_unique<ZRContract>("rb2410", 2);
    c->resolve(1);
    ASSERT_NE(c->legList[0]->contractInfo, nullptr);

    replaceFrontendContractTable(0, std::make_shared<ContractTable>(16));
    EXPECT_FALSE(old.expired());
    EXPECT_STREQ(c->legList[0]->contractInfo->contract, "rb2410");
    std::unique_ptr<ZRContract> copy(c->clone());
    c.reset();
    EXPECT_FALSE(old.expired()); // the clone shares the leg's reference
    copy.reset();
    EXPECT_TRUE(old.expired());
}

class FakeProxy : public ContractClientProxy {
public:
    void loadMultilegCombination(ZRContract& contract, int timeoutSeconds) override {
        ++calls;
        lastTimeout = timeoutSeconds;
        contract.clearLegs();
        for (const char* code : {"IO2406-C-3800", "IO2406-P-3800"}) {
            auto leg = std::make_unique<ZRContractLeg>();
            copyFixedText(leg->contract, code);
            leg->contractType = 3;
            leg->direction = 1;
            leg->num = 1;
            contract.addLeg(std::move(leg));
        }
    }
    bool findContract(uint32_t, const char*, QKTick&) override { return false; }
    bool hasWindow() const override { return false; }
    void postNotice(std::unique_ptr<UiNotice>) override {}

    int calls = 0;
    int lastTimeout = 0;
};

TEST_F(ContractResolution, CombinationWithoutLegsAsksTheBackEndAndTakesUnderlyingTerms) {
    ContractTradeInfo& call = addOption(0, "IO2406-C-3800", 3, "IF2406", 1, 3800, 1718900000, 100, 0.2);
    copyFixedText(call.exchange, "CFFEX");
    addOption(0, "IO2406-P-3800", 3, "IF2406", -1, 3800, 1718900000, 100, 0.2);
    add(0, "IF2406", 2, 300, 0.2);

    FakeProxy proxy;
    ZRContract combo("IF2406", 3);
    combo.isMultiLeg = true;
    combo.clearLegs();

    combo.loadLegs(5); // no proxy: nothing asked
    EXPECT_TRUE(combo.legList.empty());

    installContractClientProxy(&proxy);
    combo.resolve(7);
    EXPECT_EQ(proxy.calls, 1);
    EXPECT_EQ(proxy.lastTimeout, 7);
    ASSERT_EQ(combo.legList.size(), 2u);
    EXPECT_STREQ(combo.exchange, "CFFEX");
    EXPECT_EQ(combo.legList[1]->cp, -1);
    EXPECT_EQ(combo.legList[1]->multiplier, 100);
    EXPECT_EQ(combo.multiplier, 100); // the first leg's information wins at the end
    EXPECT_EQ(combo.minTick, 0.2);

    combo.resolve(7); // legs present: no second query
    EXPECT_EQ(proxy.calls, 1);
}

TEST_F(ContractResolution, ExpireDayTakesTheEarliestKnownExpiry) {
    LocalTimeOfDay now{};
    getLocalTimeOfDay(&now);
    const int64_t fiveYears = now.seconds + 157680000;

    add(0, "rb2410", 2);
    ZRContract future("rb2410", 2);
    EXPECT_NEAR(future.expireDay(), fiveYears, 5);

    addOption(3, "10001", 1, "510050", 1, 2.5, 1750000000);
    addOption(3, "10002", 1, "510050", 1, 2.6, 0); // unknown expiry
    ZRContract option("10001", 1);
    auto second = std::make_unique<ZRContractLeg>();
    copyFixedText(second->contract, "10002");
    second->contractType = 1;
    option.addLeg(std::move(second));
    EXPECT_EQ(option.expireDay(), 1750000000);

    ZRContract unknownOnly("10002", 1);
    EXPECT_NEAR(unknownOnly.expireDay(), fiveYears, 5);

    ZRContract missing("nope", 3);
    EXPECT_NEAR(missing.expireDay(), fiveYears, 5);
}

struct Leg {
    int64_t id = 0;
    char contract[33] = {};
    char contract_name[128] = {};
    int32_t direction = 1, num = 1, price_mode = 0;
    double mintick = 0.2, multiplier = 100;
};
struct Strategy {
    int64_t id = 0;
    char user_id[33] = "u";
    char account_id[33] = {};
    char underlying[33] = {};
    char strategy_name[128] = {};
    int64_t multileg_contract_id = 0;
    int32_t multileg_contract_class = 2;
    Leg legs[4];
    int32_t leg_count = 0;
};

TEST_F(ContractResolution, IndexOptionUnderlyingsMapToTheFuturesMonth) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {{"IO2406", "IF2406"}, {"MO2409", "IM2409"}, {"HO2412", "IH2412"},
                          {"IOX406", "IOX406"}, {"IO2406-C", "IF2406"}, {"IF2406", "IF2406"}};
    for (const Case& c : cases) {
        char underlying[33];
        copyFixedText(underlying, c.in);
        mapIndexOptionUnderlying(underlying);
        EXPECT_STREQ(underlying, c.out) << c.in;
    }
}

TEST_F(ContractResolution, StrategyDescriptors) {
    addAccount("A-CTP", 0);
    addAccount("A-SOPT", 3);
    addOption(0, "IO2406-C-3800", 3, "IF2406", 1, 3800, 1718900000, 100, 0.2);
    addOption(0, "IO2406-P-3800", 3, "IF2406", -1, 3800, 1718900000, 100, 0.2);
    add(0, "IF2406", 2, 300, 0.2);
    addOption(3, "10004567", 1, "510050", 1, 2.5, 1750000000);

    Strategy combo;
    combo.id = 42;
    copyFixedText(combo.account_id, "A-CTP");
    copyFixedText(combo.underlying, "IO2406");
    copyFixedText(combo.strategy_name, "straddle");
    copyFixedText(combo.legs[0].contract, "IO2406-C-3800");
    copyFixedText(combo.legs[1].contract, "IO2406-P-3800");
    combo.legs[1].direction = -1;
    combo.legs[1].id = 9;
    combo.leg_count = 2;
    std::unique_ptr<ZRContract> c(strategyToContract(combo, 3));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isMultiLeg);
    EXPECT_STREQ(c->GUID, "42");
    EXPECT_EQ(c->multilegContractClass, 2);
    EXPECT_STREQ(c->longName, "straddle");
    EXPECT_STREQ(c->underlying, "IF2406");
    EXPECT_STREQ(c->accountId, "A-CTP");
    ASSERT_EQ(c->legList.size(), 2u);
    EXPECT_EQ(c->legList[1]->direction, -1);
    EXPECT_EQ(c->legList[1]->cp, -1);
    EXPECT_EQ(c->legList[0]->sequence, 0);
    EXPECT_EQ(findStrategyLeg(&combo, 9), &combo.legs[1]);
    EXPECT_EQ(findStrategyLeg(&combo, 77), nullptr);
    EXPECT_EQ(findStrategyLeg(static_cast<Strategy*>(nullptr), 9), nullptr);

    Strategy single;
    copyFixedText(single.account_id, "A-SOPT");
    copyFixedText(single.legs[0].contract, "10004567");
    single.legs[0].multiplier = 10000;
    single.legs[0].mintick = 0.0001;
    single.leg_count = 1;
    std::unique_ptr<ZRContract> s(strategyContract(&single));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->contractType, 1u);
    EXPECT_EQ(s->exchange_type, 3u);
    EXPECT_STREQ(s->underlying, "510050");
    ASSERT_EQ(s->legList.size(), 1u);
    EXPECT_EQ(s->legList[0]->strike, 2.5);

    EXPECT_EQ(strategyToContract(single, 3), nullptr); // a single leg of kind 3 gives none
    Strategy empty;
    EXPECT_EQ(strategyToContract(empty, 2), nullptr);
    copyFixedText(single.account_id, "unknown");
    EXPECT_EQ(strategyContract(&single), nullptr);
    EXPECT_EQ(strategyContract(static_cast<const Strategy*>(nullptr)), nullptr);
}

} // namespace
} // namespace tillerbay

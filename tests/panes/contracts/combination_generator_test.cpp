// Generation and naming of option combinations around the at-the-money strike: strike choice and
// bounds per kind, far-month legs, futures legs with their ratio factor, the stock-option templates,
// the names on both kinds of page, and the prices from ticks with the regeneration on the first
// underlying price.

#include <gtest/gtest.h>

#include "combination_fixture.h"
#include "contract/frontend_account_list.h"
#include "panes/contracts/combination_naming.h"
#include "shared/records/ctp_account.h"

namespace combination_test {
namespace {

using panes::contracts::generatedCombinationName;
using panes::contracts::generatedLegText;
using panes::contracts::seriesInfix;

// Checks what the generator view builds once it has a page type, chains, an underlying and a kind,
// and then the functions that name the result. The views read their surroundings through
// process-wide services: a futures table, a tick proxy and an account list, set before a view is
// made and cleared after each fixture test. generate() feeds a view in a fixed order and returns
// it, and the tests read its legs, combination and prices. With no tick set, the at-the-money
// strike is the middle of the chain, so many expected strikes start from 3400. The naming tests at
// the end need no fixture.
class ComboGeneratorTest : public ::testing::Test {
 protected:
  // Both futures get a multiplier of 10, against which the futures-leg test sets the option
  // multiplier. ticks_ starts empty, so a test that sets no tick runs without an underlying price.
  void SetUp() override {
    listFutures({{"m2409", 10, 1725000000}, {"m2411", 10, 1730000000}});
    tillerbay::installContractClientProxy(&ticks_);
  }
  // The installed proxy is the address of ticks_, a member that dies with the fixture, so it has
  // to be taken out here. The table and the account list are global as well and would otherwise
  // carry over into the next test.
  void TearDown() override {
    tillerbay::installContractClientProxy(nullptr);
    tillerbay::resetFrontendContractTables();
    tillerbay::frontendAccountList.reset();
  }
  // A futures-option page of m2409 (calls at `callStrikes`, puts at `putStrikes`) and, when given,
  // the m2411 chains; generates `kind`.
  std::unique_ptr<CMultilegStrategyGenerateView> generate(int kind, const std::vector<double>& callStrikes,
                                                          const std::vector<double>& putStrikes,
                                                          const std::vector<double>& farStrikes = {},
                                                          double multiplier = 10, const char* account = "") {
    auto v = std::make_unique<CMultilegStrategyGenerateView>();
    const Month near{"m2409", "m2409", multiplier, 0, account}, far{"m2411", "m2411", multiplier, 0, account};
    v->setPageExchangeType(0);
    // Empty farStrikes give a null far underlying and two empty far chains, which is how a test
    // asks for a page without a next month.
    v->setChains(chain(near, 1, callStrikes), chain(near, -1, putStrikes),
                 farStrikes.empty() ? nullptr : underlyingOf("m2411", "豆粕2411", "m2411", 0, account),
                 chain(far, 1, farStrikes), chain(far, -1, farStrikes));
    auto u = underlyingOf("m2409", "豆粕2409", "m2409", 0, account);
    // Comes after the page type and the chains, and callers read the legs as soon as it returns. u
    // is destroyed at the end of this helper while the tests go on using the view.
    v->setUnderlyingAndKind(u.get(), kind);
    return v;
  }
  Ticks ticks_;
};

// Nine strikes make 9 / 2 = 4 the middle index. 3799 still picks 3700 at index 7, but 3800, the
// top strike itself, expects the middle, just as 2900 below the chain and a missing price of 0 do.
// An empty chain gives 0, so the result is not proof that a strike exists.
TEST_F(ComboGeneratorTest, TheAtTheMoneyStrikeIsTheLastOneAtOrBelowThePriceElseTheMiddle) {
  const ContractList calls = chain({"m2409", "m2409", 10}, 1, strikes(3000, 100, 9));
  const struct {
    double price;
    int index;
  } cases[] = {{3420, 4}, {2900, 4}, {3800, 4}, {0, 4}, {3000, 0}, {3799, 7}, {3600, 6}};
  for (const auto& c : cases)
    EXPECT_EQ(CMultilegStrategyGenerateView::atTheMoneyIndex(calls, c.price), c.index) << c.price;
  EXPECT_EQ(CMultilegStrategyGenerateView::atTheMoneyIndex({}, 3420), 0);
}

TEST_F(ComboGeneratorTest, KindsTakeTheirStrikesBoundsAndTiesFromTheTemplate) {
  // 3420 makes 3400, index 4, the at-the-money strike, and the template offsets count chain
  // positions from there: kind 31 uses -4, -2, +2 and +4, hence indexes 0, 2, 6 and 8.
  ticks_.set("m2409", 3420);
  const auto nine = strikes(3000, 100, 9);
  const struct {
    int kind;
    std::vector<double> legs;
    // Leg numbers count from 1 here, and 0 means there is no such leg. In kind 7, legs 2 and 3
    // share 3400 and name each other as linked, while both have leg 1 below and leg 4 above.
    std::vector<int> lower, upper, linked;  // per leg
  } cases[] = {
      {0, {3400, 3600}, {0, 1}, {2, 0}, {0, 0}},                                 // 认购价差
      {36, {3400, 3400}, {2, 0}, {0, 1}, {2, 1}},                                // 买入跨式
      {31, {3000, 3200, 3600, 3800}, {0, 1, 2, 3}, {2, 3, 4, 0}, {0, 0, 0, 0}},  // 铁鹰 (3000: -4 clamped)
      {7, {3200, 3400, 3400, 3600}, {0, 1, 1, 3}, {2, 4, 4, 0}, {0, 3, 2, 0}},   // 铁蝶式
      {5, {3200, 3400, 3600}, {0, 1, 2}, {2, 3, 0}, {0, 0, 0}},                  // 看涨碟式
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    auto v = generate(c.kind, nine, nine);
    ASSERT_NE(v->combination(), nullptr);
    EXPECT_EQ(legStrikes(*v), c.legs);
    for (std::size_t i = 0; i < v->legs().size(); ++i) {
      const auto& leg = v->legs()[i];
      EXPECT_EQ(leg.lowerLeg, c.lower[i]) << i;
      EXPECT_EQ(leg.upperLeg, c.upper[i]) << i;
      EXPECT_EQ(leg.linkedLeg, c.linked[i]) << i;
      EXPECT_EQ(leg.contract->strikePrice, leg.strike);
      // These are the ends of the leg's own chain, the same for each leg here, and not the tighter
      // limits that neighbouring legs impose.
      EXPECT_EQ(leg.minStrike, 3000);
      EXPECT_EQ(leg.maxStrike, 3800);
    }
  }
  // A put chain without 3100: the straddle's put is the one nearest the call's strike, not the one
  // at the call's index.
  const std::vector<double> puts{3000, 3200, 3300, 3400, 3500, 3600, 3700, 3800};
  // Index 4 of this put chain is 3500, so copying the call's index would break the shared strike;
  // 3400 sits at index 3.
  auto straddle = generate(36, nine, puts);
  ASSERT_NE(straddle->combination(), nullptr);
  EXPECT_EQ(legStrikes(*straddle), (std::vector<double>{3400, 3400}));

  auto spread = generate(0, nine, nine);
  const auto& legs = spread->legs();
  EXPECT_EQ(legs[0].direction, 1);
  EXPECT_EQ(legs[1].direction, -1);
  // With the sell leg at 3600 the buy leg can go up to 3500; the step of 1 on the other side lets
  // the sell leg come down to 3500 while the buy leg is at 3400.
  EXPECT_EQ(legs[0].upperStep, -1) << "the buy leg stays one strike below the sell leg";
  EXPECT_EQ(legs[1].lowerStep, 1);
  EXPECT_EQ(utf8(spread->combination()->longName), "认购价差-3400-3600@豆粕2409");
  EXPECT_EQ(spread->combination()->multilegContractClass, 0);
  EXPECT_TRUE(spread->combination()->isMultiLeg);
  EXPECT_EQ(std::string(spread->combination()->GUID).size(), 32u);
  EXPECT_STREQ(spread->combination()->contract, "m2409");
  ASSERT_EQ(spread->combination()->legList.size(), 2u);
  // The sequence counts from 0, unlike lowerLeg, upperLeg and linkedLeg, which count from 1.
  EXPECT_EQ(spread->combination()->legList[1]->sequence, 1);
  EXPECT_EQ(spread->combination()->legList[1]->direction, -1);
  EXPECT_EQ(spread->combination()->legList[1]->strike, 3600);
}

TEST_F(ComboGeneratorTest, FarMonthLegsTakeTheNearestStrikeOfTheNextMonthAndNeedItsChains) {
  const auto nine = strikes(3000, 100, 9);
  // The far strikes are 3000, 3150, 3300, 3450, 3600 and 3750. The near leg sits at 3400 for want
  // of a price, and 3450 is 50 away from it against 100 for 3300. The far maximum of 3750 shows
  // that the bounds come from the far chain.
  auto calendar = generate(45, nine, nine, strikes(3000, 150, 6));  // 认购日历
  ASSERT_NE(calendar->combination(), nullptr);
  EXPECT_EQ(legStrikes(*calendar), (std::vector<double>{3400, 3450}));
  EXPECT_EQ(calendar->legs()[1].farMonth, 1);
  EXPECT_EQ(calendar->legs()[1].maxStrike, 3750);
  EXPECT_STREQ(calendar->legs()[1].contract->contract, "m2411-C-3450");
  EXPECT_EQ(utf8(calendar->combination()->longName), "认购日历-3400-3450(11月)@豆粕2409");
  // A kind with a far leg is dropped as a whole when there is no next month: no combination and no
  // legs, rather than the near leg alone.
  auto noFar = generate(45, nine, nine);
  EXPECT_EQ(noFar->combination(), nullptr);
  EXPECT_TRUE(noFar->legs().empty());
}

TEST_F(ComboGeneratorTest, AFuturesLegHoldsTheUnderlyingFutureAndScalesTheOptionLots) {
  const auto nine = strikes(3000, 100, 9);
  const struct {
    // The future's multiplier is 10. Options of 10 need one lot and options of 5 need 10 / 5 = 2
    // to cover it; 3 does not divide 10, and the ratio stays at the template's 1.
    double optionMultiplier;
    int optionRatio;
  } cases[] = {{10, 1}, {5, 2}, {3, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.optionMultiplier);
    auto v = generate(21, nine, nine, {}, c.optionMultiplier);  // 备兑开仓: B1 F; S1 C+2
    ASSERT_NE(v->combination(), nullptr);
    ASSERT_EQ(v->legs().size(), 2u);
    EXPECT_EQ(v->legs()[0].contract, v->underlyingFuture());
    EXPECT_EQ(v->legs()[0].ratio, 1);
    // A futures leg has no strike, and its 0 goes into the name as well, giving "-0-3600".
    EXPECT_EQ(v->legs()[0].strike, 0);
    EXPECT_EQ(v->legs()[1].ratio, c.optionRatio);
    EXPECT_EQ(utf8(v->combination()->longName), "备兑开仓-0-3600@豆粕2409");
    EXPECT_EQ(v->combination()->contractType, tillerbay::kContractFuture);
    EXPECT_STREQ(v->combination()->contract, "m2409") << "a future without underlying names its own";
  }
}

TEST_F(ComboGeneratorTest, StockOptionPagesUseTheirTemplatesNamesAndStrikeFactor) {
  const Month month{"510050", "202409", 10000, 3};
  // Same call order as generate(), but with page type 3, no next month and one strike list for
  // both calls and puts.
  auto make = [&](int kind, const std::vector<double>& ks) {
    auto v = std::make_unique<CMultilegStrategyGenerateView>();
    v->setPageExchangeType(3);
    v->setChains(chain(month, 1, ks), chain(month, -1, ks), nullptr, {}, {});
    auto u = underlyingOf("510050", "50ETF", "202409", 3);
    v->setUnderlyingAndKind(u.get(), kind);
    return v;
  };
  // Without ticks the middle, index 5 / 2 = 2, is 2.75 and two strikes up is 2.85. Names on this
  // page multiply strikes by 1000, hence 2750 and 2850.
  const std::vector<double> ks{2.65, 2.70, 2.75, 2.80, 2.85};
  const struct {
    int kind;
    const char* name;  // empty: no combination
  } cases[] = {
      {0, "认购价差-9月-2750-2850@510050"},
      {21, "备兑开仓-9月-2750-2750-2850@510050"},  // synthetic long and a short call
      {26, ""},                                    // 合成认沽 is not for stock options
      {99, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    auto v = make(c.kind, ks);
    if (c.name[0] == '\0') {
      EXPECT_EQ(v->combination(), nullptr);
    } else {
      ASSERT_NE(v->combination(), nullptr);
      EXPECT_EQ(utf8(v->combination()->longName), c.name);
      EXPECT_EQ(v->combination()->contractType, tillerbay::kContractStockOption);
    }
  }
  // An id outside the table still leaves a usable view: it reports a placeholder name and class -1
  // instead of failing.
  auto unknown = make(99, ks);
  EXPECT_EQ(utf8(unknown->kindName()), "未知");
  EXPECT_EQ(unknown->combinationClass(), -1);
  // Strikes just below a round value are named by the value they stand for.
  auto rounding = make(0, {2.60, 2.65, 2.7499999, 2.80, 2.85});
  // 2.7499999 is at index 2 and becomes 2749.9999 after the factor; cutting off the fraction would
  // name it 2749.
  ASSERT_NE(rounding->combination(), nullptr);
  EXPECT_EQ(utf8(rounding->combination()->longName), "认购价差-9月-2750-2850@510050");
}

TEST_F(ComboGeneratorTest, WithoutAFutureTheStockOptionTemplateStandsInAndWithoutKindOrChainsNothingIsBuilt) {
  const auto nine = strikes(3000, 100, 9);
  // Drops the futures that SetUp listed. The underlying handed to the view still says m2409, but
  // without a table entry there is no future to hold as a leg.
  tillerbay::resetFrontendContractTables();
  auto covered = generate(21, nine, nine);
  ASSERT_NE(covered->combination(), nullptr);
  EXPECT_EQ(legStrikes(*covered), (std::vector<double>{3400, 3400, 3600}));
  EXPECT_EQ(covered->legs()[1].contract->callOrPut, -1);
  EXPECT_EQ(generate(25 /* 保护性认沽 */, nine, nine)->legs().size(), 3u);
  EXPECT_EQ(generate(26 /* 合成认沽, no stand-in */, nine, nine)->combination(), nullptr);
  // Kind 0 uses calls only, yet an empty put chain is enough to prevent a combination.
  EXPECT_EQ(generate(0, nine, {})->combination(), nullptr);
  EXPECT_EQ(generate(18 /* hidden */, nine, nine)->combination(), nullptr);
}

TEST_F(ComboGeneratorTest, TheCombinationCarriesTheFirstLegsAccountOrIsLeftUnstamped) {
  // SetUp creates no account list, so this test makes its own; TearDown removes it.
  tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
  auto a = std::make_unique<CTPAccount>();
  std::snprintf(a->id, sizeof a->id, "A1");
  std::snprintf(a->user_id, sizeof a->user_id, "u-A1");
  tillerbay::frontendAccountList->push_back(std::move(a));
  const auto nine = strikes(3000, 100, 9);
  // The account goes to the chains and to the underlying alike, and the list supplies the user id
  // that belongs to it.
  auto stamped = generate(0, nine, nine, {}, 10, "A1");
  ASSERT_NE(stamped->combination(), nullptr);
  EXPECT_STREQ(stamped->combination()->accountId, "A1");
  EXPECT_STREQ(stamped->combination()->userId, "u-A1");
  // B9 is not in the list. The combination is still built, but its account stays empty rather than
  // carrying an id that cannot be resolved.
  auto unknown = generate(0, nine, nine, {}, 10, "B9");
  ASSERT_NE(unknown->combination(), nullptr);
  EXPECT_STREQ(unknown->combination()->accountId, "");
}

TEST_F(ComboGeneratorTest, LegPricesFollowTheSideOfEachLegAndTheFirstUnderlyingPriceRegenerates) {
  const auto nine = strikes(3000, 100, 9);
  auto v = generate(0, nine, nine);
  ASSERT_NE(v->combination(), nullptr);
  EXPECT_TRUE(v->noUnderlyingPrice());
  EXPECT_EQ(legStrikes(*v), (std::vector<double>{3400, 3600})) << "the middle without a price";
  // Setting ticks only fills the map; the view takes them up in onTick(). At 3620 the at-the-money
  // strike is 3600, index 6, so the spread moves from 3400/3600 to 3600/3800.
  ticks_.set("m2409", 3620);
  ticks_.set("m2409-C-3600", 52, 51, 53);
  ticks_.set("m2409-C-3800", 20, 0, 0);  // no book: the last price
  v->onTick();
  EXPECT_FALSE(v->noUnderlyingPrice());
  EXPECT_EQ(legStrikes(*v), (std::vector<double>{3600, 3800}));
  EXPECT_EQ(v->underlyingPrice(), 3620);
  EXPECT_EQ(v->legPrice(0), 51) << "a buy leg takes the bid";
  EXPECT_EQ(v->legPrice(1), 20);
  ticks_.set("m2409-C-3800", 21, 20.5, 21.5);
  v->onTick();
  EXPECT_EQ(v->legPrice(1), 21.5) << "a sell leg takes the ask";
  EXPECT_EQ(legStrikes(*v), (std::vector<double>{3600, 3800})) << "later prices do not regenerate";
  v->refreshFromSnapshots();
  // By now both legs and the underlying have a price, which the payoff model needs for its two
  // legs.
  EXPECT_TRUE(v->allPricesKnown());
  EXPECT_EQ(v->payoffModel().underlyingPrice, 3620);
  EXPECT_EQ(v->payoffModel().legs.size(), 2u);
}

TEST(ComboNamingTest, LegTextsRoundStrikesAndMarkFarMonthsWithTheirSeries) {
  const struct {
    double strike;
    // The factor is applied before rounding. Products such as 1.005 * 1000 can land just below the
    // whole number in binary floating point, so truncating could give 1004.
    int factor;
    bool far;
    // Read only for far legs: "m2411" yields 11月, while a month as short as "1" yields no mark at
    // all. The series letter in 11月A comes from the code, not from here.
    const char* month;
    const char* code;
    const char* text;  // UTF-8
  } cases[] = {
      {3400, 1, false, "m2409", "m2409-C-3400", "-3400"},
      {2.01, 1000, false, "202409", "10004001", "-2010"},
      {1.005, 1000, false, "202409", "10004001", "-1005"},
      {2.7499999, 1000, false, "202409", "10004001", "-2750"},
      {0, 1, false, "", "m2409", "-0"},
      {3400, 1, true, "m2411", "m2411-C-3400", "-3400(11月)"},
      {5000, 1, true, "MO2411", "MO2411A-C-5000", "-5000(11月A)"},
      {3400, 1, true, "1", "m2411-C-3400", "-3400"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(utf8(generatedLegText(c.strike, c.factor, c.far, c.month, c.code)), c.text) << c.code << " " << c.strike;

  // The infix is what stands between the month digits and the option part, with or without a dash
  // before it, cut to seven characters. Codes without dashes, such as sc2409C500, have none.
  const struct {
    const char* code;
    const char* infix;
  } infixes[] = {{"m2409-C-3400", ""},     {"MO2406A-C-5000", "A"}, {"10004567", ""},
                 {"sc2409C500", ""},       {"IO2406-C-3500", ""},   {"m2409-X-P3400", "X"},
                 {"ab12-LONGSERIES-C-1", "LONGSER"}, {"", ""}};
  for (const auto& c : infixes) EXPECT_EQ(seriesInfix(c.code), c.infix) << c.code;
}

TEST(ComboNamingTest, NamesOnEachPageKindAndCutAtACharacterBoundary) {
  // There are four slots whatever the kind; unused ones stay empty and add nothing to the name.
  const std::string legs[4] = {"-3400", "-3600", "", ""};
  const std::string kind = gbk("认购价差");
  const struct {
    int exchangeType;
    const char* name;
  } cases[] = {{0, "认购价差-3400-3600@豆粕2409"}, {4, "认购价差-3400-3600@豆粕2409"},
               {3, "认购价差-9月-3400-3600@510050"}, {5, ""}, {7, ""}};
  // Types 0 and 4 end in the underlying's name, type 3 puts the month before the strikes and ends
  // in the underlying's code, and 5 and 7 get an empty name.
  for (const auto& c : cases)
    EXPECT_EQ(utf8(generatedCombinationName(kind, c.exchangeType, legs, "510050", gbk("豆粕2409").c_str(), "202409")),
              c.name)
        << c.exchangeType;
  std::string longName;
  // Each character takes two bytes in GBK, so these 140 bytes alone exceed the limit of 127. The
  // kind, strikes and @ take 19, which leaves room for 54 characters.
  for (int i = 0; i < 70; ++i) longName += gbk("豆");
  const std::string cut = generatedCombinationName(kind, 0, legs, "", longName.c_str(), "");
  EXPECT_LE(cut.size(), 127u);
  // The lower bound lets the cut give up one byte at most, the half of a split character.
  EXPECT_GE(cut.size(), 126u);
  // A lone lead byte would not survive the trip to UTF-8 and back, so equality shows that the last
  // character is whole.
  EXPECT_EQ(gbk(utf8(cut).c_str()), cut) << "no half character at the end";
}

}  // namespace
}  // namespace combination_test

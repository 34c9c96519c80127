/*
 * Checks the stores for message volumes, contract limits, commission and margin rates, maker
 * users, favourites, indicators and multi-leg combinations. Each test writes through the store's
 * own function, or by SQL where that is simpler, then reads back through the matching loader.
 * Return values need care, because they differ between functions: some give a row count, some a
 * found flag, and some give 0 on success. Chinese names are converted to GBK before they are put
 * in a record.
 */
#include "db_data_fixture.h"

#include "contract/zr_contract.h"
#include "db/db_write_request.h"
#include "db/favorite_indicator_data.h"
#include "db/message_volume_data.h"
#include "db/multileg_combination_data.h"
#include "db/rate_and_maker_data.h"
#include "platform/ctp/ThostFtdcUserApiStruct.h"
#include "platform/os/code_page.h"

using MessageVolumeDataTest = DbDataTest;
using RateAndMakerDataTest = DbDataTest;
using FavoriteIndicatorDataTest = DbDataTest;
using MultilegCombinationDataTest = DbDataTest;

TEST_F(MessageVolumeDataTest, LoadsAppendAndLimitsReplace) {
    std::vector<MessageVolumeRecord> volumes;
    EXPECT_EQ(loadMessageVolume(pdb, "20251215", "A1", volumes), 0);
    exec("INSERT INTO ctp_message_volume (trade_date, account_id, contract, order_count, query_count) VALUES "
         "('20251215', 'A1', 'rb2510', 7, 3), ('20251214', 'A1', 'rb2510', 1, 1)");
    // The row of 20251214 is filtered out by the trade date, so one record is added.
    EXPECT_EQ(loadMessageVolume(pdb, "20251215", "A1", volumes), 1);
    EXPECT_EQ(volumes[0].order_count, 7);
    EXPECT_EQ(volumes[0].query_count, 3);
    EXPECT_STREQ(volumes[0].contract, "rb2510");

    ContractLimitSetting s{};
    setText(s.contract, "rb2510");
    s.order_limit = 10;
    EXPECT_EQ(writeContractLimitSetting(pdb, "A1", s), 1);
    // A second write for the same account and contract replaces the first, leaving one row with
    // 20.
    s.order_limit = 20;
    writeContractLimitSetting(pdb, "A1", s);
    std::vector<ContractLimitSetting> limits;
    EXPECT_EQ(loadContractLimitSettings(pdb, "A1", limits), 1);
    EXPECT_EQ(limits[0].order_limit, 20);
    // The return value is the size of the vector after the load, not the number of rows read: one
    // stored row loaded twice gives 2.
    EXPECT_EQ(loadContractLimitSettings(pdb, "A1", limits), 2);  // appended again
    EXPECT_EQ(deleteContractLimitSettingRow(pdb, "A1", "rb2510"), 1);
    pdb.close();
    // A closed database is reported as -1 instead of an exception, and the record loaded earlier
    // stays in the vector.
    EXPECT_EQ(loadMessageVolume(pdb, "20251215", "A1", volumes), -1);
    EXPECT_EQ(volumes.size(), 1u);
}

TEST_F(RateAndMakerDataTest, RatesLoadWithinTheirRanges) {
    CThostFtdcInstrumentCommissionRateField rate{};
    rate.OpenRatioByMoney = 0.0001;
    rate.CloseTodayRatioByVolume = 3;
    EXPECT_EQ(saveCommissionRate(pdb, "u1", "A1", "rb2510", rate), 1);
    ContractTradeInfo info{};
    setText(info.contract, "rb2510");
    // Returns 0 although the row was found and copied, whereas loadMarginRate below returns 1 for
    // a found row and 0 for none. The two results cannot be tested the same way.
    EXPECT_EQ(loadCommissionRate(pdb, "u1", "A1", info), 0);
    EXPECT_EQ(info.openRatioByMoney, 0.0001);
    EXPECT_EQ(info.closeTodayRatioByVolume, 3);
    ContractTradeInfo other{};
    setText(other.contract, "ag2512");
    other.openRatioByMoney = 5;
    loadCommissionRate(pdb, "u1", "A1", other);
    EXPECT_EQ(other.openRatioByMoney, 5);  // no row: unchanged

    // Preset values make it visible which fields a later load replaces and which it leaves alone.
    info.longMarginRatio = 0.2;
    info.shortMarginRatio = 0.2;
    info.optionMarginPerLot = 9;
    EXPECT_EQ(loadMarginRate(pdb, "u1", "A1", &info), 0);
    for (double longRatio : {1.5, 0.0, 0.12}) {
        DbWriteRequest r = makeMarginRateWrite(makeMarginRateRow("u1", "A1", "rb2510", longRatio, 0, 0.13, 0, 0, 1));
        executeDbWriteRequest(pdb, r);
        // The result is 1 whenever the row exists, even with a long ratio of 1.5 or 0.0. The last
        // pass stores 0.12, the value checked after the loop.
        EXPECT_EQ(loadMarginRate(pdb, "u1", "A1", &info), 1);
    }
    EXPECT_EQ(info.longMarginRatio, 0.12);
    EXPECT_EQ(info.shortMarginRatio, 0.13);
    EXPECT_EQ(info.optionMarginPerLot, 9);  // a stored 0 leaves it
    EXPECT_EQ(loadMarginRate(pdb, "u1", "A1", nullptr), -1);
}

TEST_F(RateAndMakerDataTest, MakerUserIsStoredOncePerEmail) {
    CTPUser user{};
    setText(user.user_id, "u1");
    setText(user.email, "a@b.c");
    setText(user.password, "secret");
    setText(user.web_token, "tok");
    EXPECT_EQ(storeMakerUser(pdb, user), 1);
    // Storing the same user again succeeds and still leaves one row.
    EXPECT_EQ(storeMakerUser(pdb, user), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM fnd_user"), 1);
    auto back = queryMakerUser(pdb, "a@b.c");
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->web_token, "tok");
    EXPECT_EQ(queryMakerUser(pdb, "x@y.z"), nullptr);
    // another e-mail under the same user id fails and leaves no transaction open
    setText(user.email, "other@b.c");
    EXPECT_THROW(storeMakerUser(pdb, user), CppSQLite3Exception);
    // SQLite refuses BEGIN inside an open transaction, so this throws if the failed store did not
    // end its own.
    EXPECT_NO_THROW(exec("BEGIN; COMMIT;"));
}

TEST_F(FavoriteIndicatorDataTest, FavouritesReplaceByCodeOrCombination) {
    tillerbay::ZRContract c("rb2510", tillerbay::kContractFuture);
    setText(c.contractName, platform::os::utf8ToGbk("螺纹").c_str());
    EXPECT_EQ(saveFavoriteContract(pdb, "u1", c), 1);
    // Saving fills in favoriteId on the caller's object, which is how the caller learns the
    // generated id.
    const std::string firstId = c.favoriteId;
    EXPECT_EQ(firstId.size(), 32u);
    // With the id cleared, the second save can only find the existing row by user and contract
    // code, and the count stays 1.
    c.favoriteId[0] = '\0';
    EXPECT_EQ(saveFavoriteContract(pdb, "u1", c), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM user_favorite_contract"), 1);
    EXPECT_TRUE(scalarIsNull("SELECT account_id FROM user_favorite_contract"));

    tillerbay::ZRContract combo("x", tillerbay::kContractFuture);
    setText(combo.GUID, "777");
    setText(combo.longName, "combo");
    combo.isMultiLeg = true;
    saveFavoriteContract(pdb, "u1", combo);
    // The codes "x" and "y" differ, but the shared GUID 777 makes both saves hit one row.
    // isMultiLeg is not set on this one, so the GUID alone is enough for the match.
    tillerbay::ZRContract sameCombo("y", tillerbay::kContractFuture);
    setText(sameCombo.GUID, "777");
    saveFavoriteContract(pdb, "u1", sameCombo);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM user_favorite_contract WHERE guid = '777'"), 1);
    auto list = loadFavoriteContracts(pdb, "u1");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0]->contractName, c.contractName);
    // The NULL account checked above comes back as an empty string.
    EXPECT_STREQ(list[0]->accountId, "");
    EXPECT_EQ(deleteFavoriteContract(pdb, "u2", list[0]->favoriteId), 0);  // another user's id
    EXPECT_EQ(deleteFavoriteContract(pdb, "u1", list[0]->favoriteId), 1);
}

TEST_F(FavoriteIndicatorDataTest, IndicatorsRoundTripQuotesAndCutTheParameters) {
    EXPECT_EQ(insertSystemIndicators(pdb, "u1"), 10);
    // The user already has the ten indicators, so a repeated call adds nothing and returns 0.
    EXPECT_EQ(insertSystemIndicators(pdb, "u1"), 0);
    EXPECT_EQ(insertSystemIndicators(pdb, "o'brien"), 0);
    EXPECT_EQ(insertSystemIndicators(pdb, ""), 0);
    EXPECT_EQ(loadIndicators(pdb, "u1", 0).size(), 10u);
    // The last argument filters: 0 returned all ten, 2 returns a single one.
    EXPECT_EQ(loadIndicators(pdb, "u1", 2).size(), 1u);
    auto kama = loadIndicator(pdb, "u1", "KAMA");
    ASSERT_NE(kama, nullptr);
    EXPECT_NE(kama->paramContent().find("\"maxValue\":5}]"), std::string::npos);

    // Single quotes in the name and doubled ones in the formula must come back unchanged, which
    // fails if the text is pasted into SQL or unescaped once too often.
    ZRFormula f(platform::os::utf8ToGbk("我的'指标").c_str(), "A:='x''y';", std::string(2000, 'p').c_str());
    f.user_id = "u1";
    f.indicator_type = 1;
    EXPECT_EQ(saveIndicator(pdb, f), 1);
    auto back = loadIndicator(pdb, "u1", f.name.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->content(), "A:='x''y';");
    // The 2000 characters given are cut to 1399 without failing the save.
    EXPECT_EQ(back->paramContent().size(), 1399u);
    EXPECT_EQ(deleteIndicator(pdb, f), 1);
    EXPECT_EQ(loadIndicator(pdb, "u1", f.name.c_str()), nullptr);
}

TEST_F(MultilegCombinationDataTest, DescriptorStoresAndLoadsItsLegs) {
    tillerbay::ZRContract c("", tillerbay::kContractFuture);
    setText(c.userId, "u1");
    setText(c.accountId, "A1");
    // The GUID text doubles as the numeric row id: "4242" is found below as id 4242.
    setText(c.GUID, "4242");
    setText(c.longName, platform::os::utf8ToGbk("跨期").c_str());
    c.multilegContractClass = 2;
    for (const char* code : {"rb2510", "rb2601"}) {
        auto leg = std::make_unique<tillerbay::ZRContractLeg>();
        setText(leg->contract, code);
        setText(leg->contractName, platform::os::utf8ToGbk("螺纹").c_str());
        leg->num = 1;
        // The list takes ownership, so leg is null after the move and a new one is made on each
        // pass.
        c.legList.push_back(std::move(leg));
    }
    // Success is 0 here, not a row count.
    EXPECT_EQ(replaceMultilegContract(pdb, c), 0);
    EXPECT_EQ(scalarText("SELECT name FROM future_multileg_contract WHERE id = 4242"), "跨期");
    // Only the user, account and GUID are filled in, so the name, class and legs checked below
    // must come from the database.
    tillerbay::ZRContract back("", tillerbay::kContractFuture);
    setText(back.userId, "u1");
    setText(back.accountId, "A1");
    setText(back.GUID, "4242");
    ASSERT_TRUE(loadMultilegCombination(pdb, back));
    EXPECT_STREQ(back.longName, c.longName);
    EXPECT_EQ(back.multilegContractClass, 2);
    ASSERT_EQ(back.legList.size(), 2u);
    EXPECT_STREQ(back.legList[1]->contract, "rb2601");
    EXPECT_STREQ(back.legList[1]->contractName, c.legList[1]->contractName);
    setText(back.GUID, "4243");
    EXPECT_FALSE(loadMultilegCombination(pdb, back));
}

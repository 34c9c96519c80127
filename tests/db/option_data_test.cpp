// Node trading options and per-account options: reading stored texts, clamping, round trips.
#include "db/option_data.h"

#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"
#include "db/program_database.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Every test gets its own scratch folder and a database opened in it before the body runs. Members
// are destroyed in reverse order, so pdb goes before the folder that holds its file; keep the two
// declarations in this order.
class OptionDataTest : public testing::Test {
protected:
    void SetUp() override { openTestDatabase(pdb, folder); }

    // Writes one option row as raw text without going through NodeOption, so a test can store
    // texts that an integer field could not produce. The caller must not hold dataAccessLock; it
    // is taken here and released on return.
    void storeGlobal(const char* key, const char* value) {
        std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
        writeGlobalOption(pdb, key, value);
    }

    DbTestFolder folder;
    ProgramDatabase pdb;
};

// Overrides the defaults of NodeOption through the index accessor, so a non-zero value seen after
// a load comes from the load itself.
NodeOption zeroFilled() {
    NodeOption option;
    for (std::size_t i = 0; i < kNodeOptionCount; ++i) nodeOptionField(option, i) = 0;
    return option;
}

}  // namespace

TEST_F(OptionDataTest, AnEmptyTableLoadsAZeroFilledRecordAsItsClampedValues) {
    NodeOption option = zeroFilled();
    loadGlobalOptions(pdb, option);
    // Zero stays where the field allows it and is replaced elsewhere, for example by 20 at index 2
    // and 300 at index 7. The positions follow nodeOptionField, so reordering the fields means
    // reordering this table.
    const int expected[kNodeOptionCount] = {0, 0, 20, 1000, 10, 0, 0, 300, 5, 0, 0};
    for (std::size_t i = 0; i < kNodeOptionCount; ++i) EXPECT_EQ(nodeOptionField(option, i), expected[i]) << i;
}

TEST_F(OptionDataTest, StoredTextsAreReadAsDecimalNumbersAndClamped) {
    storeGlobal("m_ctp_order_resend_retry_count", "11");
    storeGlobal("m_follow_resend_retry_count", "0");
    storeGlobal("m_is_profit_use_last_price", "3");
    storeGlobal("m_strategy_init_stop_tick", "12.9");
    storeGlobal("m_forbid_open_minutes_before_close", "abc");
    storeGlobal("m_follow_giveup_deviation_tick", nullptr);
    storeGlobal("m_ctp_single_order_position_upepr_limit", "-7.5");
    NodeOption option;  // defaults
    // Non-zero presets tell two cases apart: a row holding unreadable text or NULL overwrites the
    // field with 0, while a missing row would leave the 9 or the 4 in place.
    option.m_forbid_open_minutes_before_close = 9;
    option.m_follow_giveup_deviation_tick = 4;
    loadGlobalOptions(pdb, option);
    EXPECT_EQ(option.m_ctp_order_resend_retry_count, 10);
    EXPECT_EQ(option.m_follow_resend_retry_count, 5);
    EXPECT_EQ(option.m_is_profit_use_last_price, 1);
    EXPECT_EQ(option.m_strategy_init_stop_tick, 12);
    EXPECT_EQ(option.m_forbid_open_minutes_before_close, 0);  // "abc" is a number: 0
    EXPECT_EQ(option.m_follow_giveup_deviation_tick, 0);      // NULL reads as 0
    EXPECT_EQ(option.m_ctp_single_order_position_upepr_limit, 20);
    EXPECT_EQ(option.m_ctp_batch_order_cancel_timeout_millsecond, 1000);  // absent: kept
}

TEST_F(OptionDataTest, SavedValuesAreStoredAsTheyAreAndLoadClamped) {
    NodeOption saved;
    // Saving does not clamp: 42 reaches the table as 42 and becomes 10 on the way back in, while
    // 77 is accepted by the load unchanged.
    saved.m_ctp_order_resend_retry_count = 42;
    saved.m_follow_cancel_timeout_millsecond = -1;
    saved.m_strategy_init_stop_tick = 77;
    saveGlobalOptions(pdb, saved);
    EXPECT_EQ(pdb.db.execScalar("SELECT count(*) FROM global_option"), 11);
    EXPECT_EQ(pdb.db.execScalar("SELECT option_value FROM global_option WHERE option_key = 'm_ctp_order_resend_retry_count'"),
              42);
    NodeOption loaded = zeroFilled();
    loadGlobalOptions(pdb, loaded);
    EXPECT_EQ(loaded.m_ctp_order_resend_retry_count, 10);
    EXPECT_EQ(loaded.m_follow_cancel_timeout_millsecond, 300);
    EXPECT_EQ(loaded.m_strategy_init_stop_tick, 77);
    // The record was zero-filled and an empty table yields no 1 for any field, so this 1 can only
    // come from the row saved with the default.
    EXPECT_EQ(loaded.m_is_strategy_auto_close_after_zero_position, 1);
}

TEST_F(OptionDataTest, AccountRiskLimitsAreReadPerUserAndAccount) {
    CTPAccount account;
    copyFixedText(account.user_id, "u1");
    copyFixedText(account.id, "A1");
    account.m_n_max_loss_per_day_to_open_position = 9;
    loadAccountRiskOptions(pdb, account);  // nothing stored: fields kept
    EXPECT_EQ(account.m_single_strategy_hold_position_upper_limit, 100);
    EXPECT_EQ(account.m_n_max_loss_per_day_to_open_position, 9);
    {
        // The block ends the lock's scope before loadAccountRiskOptions, which is called without
        // the lock held.
        std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
        saveAccountOption(pdb, "u1", "A1", kOptionSingleStrategyHoldPositionUpperLimit, "30");
        saveAccountOption(pdb, "u1", "A1", kOptionSingleStrategyHoldPositionUpperLimit, "35");  // replaces
        saveAccountOption(pdb, "u2", "A1", kOptionMaxLossPerDayToOpenPosition, "5000");      // other user
        // A missing row reads as NaN, not 0, so a caller can tell "no limit stored" from a stored
        // zero. The row of u2 for the same account is not picked up.
        EXPECT_TRUE(std::isnan(readAccountOption(pdb, "u1", "A1", kOptionMaxLossPerDayToOpenPosition)));
    }
    loadAccountRiskOptions(pdb, account);
    EXPECT_EQ(account.m_single_strategy_hold_position_upper_limit, 35);
    EXPECT_EQ(account.m_n_max_loss_per_day_to_open_position, 9);
    EXPECT_EQ(pdb.db.execScalar("SELECT count(*) FROM user_ctp_account_option"), 2);
}

TEST(OptionValue, TruncatesTowardZeroWithinThirtyTwoBits) {
    EXPECT_EQ(optionValueToInt(parseOptionValue("12.9")), 12);
    EXPECT_EQ(optionValueToInt(parseOptionValue("-12.9")), -12);
    EXPECT_EQ(optionValueToInt(parseOptionValue("7abc")), 7);
    EXPECT_EQ(optionValueToInt(parseOptionValue("")), 0);
    // A value beyond the int range is held at the largest int; a plain cast of such a double would
    // be undefined behaviour in C++.
    EXPECT_EQ(optionValueToInt(parseOptionValue("1e20")), 2147483647);
    EXPECT_EQ(optionValueToInt(parseOptionValue(nullptr)), 0);
}

TEST_F(OptionDataTest, AClosedDatabaseRaises) {
    pdb.close();
    NodeOption option;
    // A try block is used instead of EXPECT_THROW because the message is checked too; FAIL()
    // catches a load that returns normally.
    try {
        loadGlobalOptions(pdb, option);
        FAIL();
    } catch (const CppSQLite3Exception& error) {
        EXPECT_STREQ(error.errorMessage(), "CPPSQLITE_ERROR[1000]: Database not open");
    }
    // The lock was released on the way out.
    EXPECT_TRUE(pdb.dataAccessLock.try_lock());
    // The successful try_lock left the lock with this test, so it is given back before pdb is
    // destroyed.
    pdb.dataAccessLock.unlock();
}

// Every test of this program counts trading days with the closures table shipped in the source tree.
#include <gtest/gtest.h>

#include <string>

#include "options/pricing/trading_days.h"

namespace {

class HolidaysEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(options::loadMarketHolidaysFile(std::string(KS_SOURCE_DIR) + "/data/market_holidays.txt", &error))
            << error;
    }
};

[[maybe_unused]] ::testing::Environment* const kHolidays =
    ::testing::AddGlobalTestEnvironment(new HolidaysEnvironment);

}  // namespace

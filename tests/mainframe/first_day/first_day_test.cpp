// A trader's first day on the paper CTP, as a new user has it: the workstation started as scripts/run
// lays it out, over its generated sample market, driven with synthesized input through the UI layer.

#include <gtest/gtest.h>

#include "first_day_fixture.h"

namespace first_day_test {
namespace {

TEST_F(FirstDayRun, FirstDayOnThePaperCtp) {
  ASSERT_TRUE(start());
  EXPECT_TRUE(loginListSeen_);
}

}  // namespace
}  // namespace first_day_test

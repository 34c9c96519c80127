// The type the multi-leg property pane names: the legs decide when every leg is known (a strategy's
// never-set type 0 does not turn a straddle or a futures calendar spread into a call spread); the
// stored types speak only for legs the pane cannot read.

#include <gtest/gtest.h>

#include "panes/contracts/multileg/combination_type_choice.h"

namespace {

using panes::contracts::chosenCombinationType;
using panes::contracts::CombinationTypeSources;

TEST(MultiLegCombinationType, TheLegsDecideAndStoredTypesOnlySpeakForUnknownLegs) {
  const struct {
    const char* what;
    CombinationTypeSources sources;
    int expected;
  } cases[] = {
      {"a straddle with a strategy's unset type", {true, 36, {0, 0, 0}}, 36},
      {"a futures calendar spread: no option shape", {true, -1, {0, 0, 0}}, -1},
      {"a call spread by its legs", {true, 0, {5, 5, 5}}, 0},
      {"unknown legs: the strategy's classified type", {false, -1, {36, 2, 0}}, 36},
      {"unknown legs: the first known stored type", {false, -1, {-1, 9999, 2}}, 2},
      {"unknown legs, nothing known", {false, -1, {-1, 9999}}, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(chosenCombinationType(c.sources), c.expected) << c.what;
}

}  // namespace

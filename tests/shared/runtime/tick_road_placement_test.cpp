/*
 * Checks how processors are shared out among tick dispatchers, brokers, spinning run loops and the
 * loops that sleep. The first two tests call the pure function placeTickRoads with tables of
 * inputs; the last drives TickRoadProcessors, which keeps the counts of roads and loops and works
 * out the placement again as they change. Its generation number tells followers that the placement
 * has moved.
 */
#include "shared/runtime/tick_road_placement.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// Gives the processor numbers 0 to n - 1, so firstProcessors(4) is {0, 1, 2, 3}.
std::vector<int> firstProcessors(int n) {
  std::vector<int> p(static_cast<std::size_t>(n));
  std::iota(p.begin(), p.end(), 0);
  return p;
}

// Processors available, roads carrying ticks and run loops, against what binds, where, and how many
// loops spin.
TEST(TickRoadPlacement, WhatBindsAndSpinsFollowsTheProcessorsTheRoadsAndTheLoops) {
  // Expected lists are in order of place. Each road takes two processors from the top of the list,
  // dispatcher first, then broker; spinners continue downwards and the rest are shared. With no
  // road yet, one is still provided for.
  struct Case {
    const char* name;
    std::vector<int> processors;
    int roads, loops;
    std::vector<int> dispatchers, brokers, spinners, shared;
    int spinCap;
  };
  // The spinner counts fit a limit of 6 sleepers per shared processor, with at least one processor
  // kept shared. Take 8 processors and 20 loops: 6 processors are left after the road. Four
  // spinners would leave 16 sleepers on 2 processors, 8 each, which is too many; three leave 17 on
  // 3, which fits under 18. Where nothing binds, the cap is the processors less three but at least
  // one.
  const std::vector<Case> cases = {
      {"8 processors, 1 subscriber: it spins on a processor of its own", firstProcessors(8), 1, 1,
       {7}, {6}, {5}, {0, 1, 2, 3, 4}, 1},
      {"8 processors, 8 subscribers: 5 spin, 3 sleep on the one shared processor", firstProcessors(8), 1, 8,
       {7}, {6}, {5, 4, 3, 2, 1}, {0}, 5},
      {"8 processors, 12 subscribers: 4 spin, 8 sleepers need two shared processors", firstProcessors(8), 1, 12,
       {7}, {6}, {5, 4, 3, 2}, {0, 1}, 4},
      {"8 processors, 20 subscribers: 3 spin, 17 sleepers need three shared processors", firstProcessors(8), 1, 20,
       {7}, {6}, {5, 4, 3}, {0, 1, 2}, 3},
      {"8 processors, 32 subscribers: only the dispatcher spins", firstProcessors(8), 1, 32,
       {7}, {6}, {}, {0, 1, 2, 3, 4, 5}, 0},
      {"8 processors, 64 subscribers: only the dispatcher spins", firstProcessors(8), 1, 64,
       {7}, {6}, {}, {0, 1, 2, 3, 4, 5}, 0},
      {"8 processors, no loop yet: nothing spins, the dispatcher is placed", firstProcessors(8), 0, 0,
       {7}, {6}, {}, {0, 1, 2, 3, 4, 5}, 0},
      {"8 processors, two roads: each has its dispatcher's and its broker's", firstProcessors(8), 2, 8,
       {7, 5}, {6, 4}, {3, 2, 1}, {0}, 3},
      {"16 processors, 8 subscribers: all 8 spin", firstProcessors(16), 1, 8,
       {15}, {14}, {13, 12, 11, 10, 9, 8, 7, 6}, {0, 1, 2, 3, 4, 5}, 8},
      {"4 processors, 1 subscriber: it spins, one shared processor is left", firstProcessors(4), 1, 1,
       {3}, {2}, {1}, {0}, 1},
      {"4 processors, 6 subscribers: one spins, 5 sleep on the other", firstProcessors(4), 1, 6,
       {3}, {2}, {1}, {0}, 1},
      {"4 processors, 8 subscribers: the sleepers take both that are left", firstProcessors(4), 1, 8,
       {3}, {2}, {}, {0, 1}, 0},
      {"4 processors, 16 subscribers: the sleepers take both that are left", firstProcessors(4), 1, 16,
       {3}, {2}, {}, {0, 1}, 0},
      {"the processors the process may run on, not the first ones", {2, 3, 5, 8, 9, 11}, 1, 1,
       {11}, {9}, {8}, {2, 3, 5}, 1},
      {"3 processors: nothing binds, the former cap of one", firstProcessors(3), 1, 1,
       {}, {}, {}, {0, 1, 2}, 1},
      {"2 processors, 8 subscribers: nothing binds, one may spin", firstProcessors(2), 1, 8,
       {}, {}, {}, {0, 1}, 1},
      {"8 processors, four roads: too few left, nothing binds", firstProcessors(8), 4, 8,
       {}, {}, {}, firstProcessors(8), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TickRoadPlacement p = placeTickRoads(c.processors, c.roads, c.loops);
    EXPECT_EQ(p.dispatchers, c.dispatchers);
    EXPECT_EQ(p.brokers, c.brokers);
    EXPECT_EQ(p.spinners, c.spinners);
    EXPECT_EQ(p.shared, c.shared);
    EXPECT_EQ(p.spinCap, c.spinCap);
    // Dispatchers are listed just when the placement binds, so an empty list is the sign of an
    // unbound placement.
    EXPECT_EQ(p.binds(), !c.dispatchers.empty());
  }
}

// The loops without a spinning place yield only while no more of them than the rule's share each
// shared processor, and never where nothing is bound.
TEST(TickRoadPlacement, TheLoopsWithoutAPlaceYieldWhileFewEnoughShareEachSharedProcessor) {
  struct Case {
    const char* name;
    int processors, loops, yieldingPerShared;
    bool sharedYield;
  };
  // Yielding is allowed while sleepers do not exceed shared processors times the allowance. With
  // 32 loops on six shared processors, 6 allows 36 and passes, while 5 allows 30 and fails. The
  // last row has a generous allowance and still refuses, because nothing is bound.
  for (const Case& c : {Case{"8 subscribers: 3 on the one shared processor, 3 allowed", 8, 8, 3, true},
                        Case{"8 subscribers: 3 on the one shared processor, 2 allowed", 8, 8, 2, false},
                        Case{"12 subscribers: 8 on two shared processors, 4 allowed", 8, 12, 4, true},
                        Case{"12 subscribers: 8 on two shared processors, 3 allowed", 8, 12, 3, false},
                        Case{"32 subscribers: 32 on six shared processors, 6 allowed", 8, 32, 6, true},
                        Case{"32 subscribers: 32 on six shared processors, 5 allowed", 8, 32, 5, false},
                        Case{"1 subscriber: it spins, none is left on the shared ones", 8, 1, 1, true},
                        Case{"none allowed", 8, 8, 0, false},
                        Case{"3 processors: nothing binds", 3, 2, 64, false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(placeTickRoads(firstProcessors(c.processors), 1, c.loops, kSleepersPerSharedProcessor,
                             c.yieldingPerShared)
                  .sharedYield,
              c.sharedYield);
  }
}

// The process's placement follows the roads and loops as they come and go, and the switch.
TEST(TickRoadPlacement, TheProcessPlacementFollowsRoadsLoopsAndTheSwitch) {
  TickRoadProcessors roads(firstProcessors(8));
  EXPECT_EQ(roads.dispatcherProcessor(0), 7) << "placed before its first tick as road 0";
  EXPECT_EQ(roads.spinCap(), 0);
  // The number is compared only for change, not for a particular value, so a placement may raise
  // it by more than one step.
  uint32_t generation = roads.generation();
  roads.loopStarted();
  EXPECT_NE(roads.generation(), generation);
  EXPECT_EQ(roads.spinCap(), 1);
  EXPECT_EQ(roads.spinnerProcessor(0), 5);
  // With a cap of one there is only spinning place 0; a place beyond the cap has no processor and
  // answers -1.
  EXPECT_EQ(roads.spinnerProcessor(1), -1);
  EXPECT_EQ(roads.sharedProcessors(), (std::vector<int>{0, 1, 2, 3, 4}));

  EXPECT_EQ(roads.claimRoad(), 0);
  generation = roads.generation();
  EXPECT_EQ(roads.claimRoad(), 1);
  EXPECT_NE(roads.generation(), generation);
  // The second road takes the next two processors from the top, 5 and 4, which pushes the single
  // spinner from 5 down to 3.
  EXPECT_EQ(roads.dispatcherProcessor(1), 5);
  EXPECT_EQ(roads.brokerProcessor(1), 4);
  EXPECT_EQ(roads.spinnerProcessor(0), 3);
  roads.releaseRoad(0);
  EXPECT_EQ(roads.claimRoad(), 0) << "the lowest free road is given again";
  roads.releaseRoad(0);
  roads.releaseRoad(1);
  // With both roads given back the placement again provides for one road, so the spinner returns
  // to 5.
  EXPECT_EQ(roads.spinnerProcessor(0), 5);

  // One loop is already running, so the counts go 1 + 63 = 64, then 64 - 44 = 20, then 20 - 12 =
  // 8. The caps match the table's rows for 8 processors.
  for (int i = 0; i < 63; ++i) roads.loopStarted();
  EXPECT_EQ(roads.spinCap(), 0) << "64 loops: only the dispatcher spins";
  for (int i = 0; i < 44; ++i) roads.loopStopped();
  EXPECT_EQ(roads.spinCap(), 3) << "20 loops";
  for (int i = 0; i < 12; ++i) roads.loopStopped();
  EXPECT_EQ(roads.spinCap(), 5);

  generation = roads.generation();
  roads.setBinding(false);
  EXPECT_NE(roads.generation(), generation);
  // With binding off each lookup answers -1 and the shared list is empty, so a caller must read
  // these as no restriction and not as a processor number. The cap of 8 - 3 = 5 happens to equal
  // the bound cap for 8 loops.
  EXPECT_EQ(roads.dispatcherProcessor(0), -1);
  EXPECT_EQ(roads.spinnerProcessor(0), -1);
  EXPECT_TRUE(roads.sharedProcessors().empty()) << "unbound threads run on every processor";
  EXPECT_EQ(roads.spinCap(), 5) << "the former cap: the processors less three";
  roads.setBinding(true);
  EXPECT_EQ(roads.spinnerProcessor(0), 5);
  generation = roads.generation();
  // Setting the switch to the value it has must leave the generation alone, or threads following
  // it would redo their binding for nothing.
  roads.setBinding(true);
  EXPECT_EQ(roads.generation(), generation) << "nothing changed, nothing to follow";

  roads.setYieldingLoopsPerSharedProcessor(3);  // 8 loops: 3 on the one shared processor
  EXPECT_TRUE(roads.sharedYield());
  roads.setYieldingLoopsPerSharedProcessor(-1);
  EXPECT_FALSE(roads.sharedYield()) << "none yield";
  roads.setYieldingLoopsPerSharedProcessor(3);
  roads.setBinding(false);
  EXPECT_FALSE(roads.sharedYield()) << "nothing bound: no processor is shared apart";
  roads.setBinding(true);
  // Zero selects the built-in allowance, while a negative value switches yielding off. Three loops
  // share one processor here, so the expected answer depends on whether the constant reaches 3,
  // and the test survives a change of that constant.
  roads.setYieldingLoopsPerSharedProcessor(0);
  EXPECT_EQ(roads.sharedYield(), kYieldingLoopsPerSharedProcessor >= 3) << "the default rule";
}

}  // namespace

#include "shared/runtime/spin_admission.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int64_t kRegrow = SpinAdmission::kRegrowNs;

// One step of a loop population's life: a loop asks for a place (expecting the answer), gives one
// back, leaves after finding it was off its processor, or a new budget is set; then the limit (-1:
// not looked at).
struct Step {
  enum Kind { Take, Release, Preempted, Reset } kind;
  int64_t atNs;
  bool granted;  // Take: the answer expected
  int limitAfter;
};

struct Case {
  const char* name;
  int cap;
  bool adaptive;
  std::vector<Step> steps;
};

TEST(SpinAdmission, PlacesFollowTheCapAndTheLimitThePreemptedLoopsLeave) {
  const std::vector<Case> cases = {
      {"the cap is the limit; a place given back is taken again", 2, true,
       {{Step::Take, 0, true, 2}, {Step::Take, 0, true, 2}, {Step::Take, 0, false, 2},
        {Step::Release, 0, false, 2}, {Step::Take, 0, true, 2}}},
      {"a preempted loop leaves and the limit falls to the loops still spinning", 4, true,
       {{Step::Take, 0, true, 4}, {Step::Take, 0, true, 4}, {Step::Take, 0, true, 4},
        {Step::Release, 100, false, 4}, {Step::Preempted, 100, false, 2}, {Step::Take, 200, false, 2}}},
      {"the limit rises by one per quiet interval, never two at once, back to the cap", 3, true,
       {{Step::Take, 0, true, 3}, {Step::Release, 0, false, 3}, {Step::Preempted, 0, false, 0},
        {Step::Take, kRegrow - 1, false, 0}, {Step::Take, kRegrow, true, 1}, {Step::Take, kRegrow + 1, false, 1},
        {Step::Take, 3 * kRegrow, true, 2}, {Step::Take, 4 * kRegrow, true, 3},
        {Step::Take, 9 * kRegrow, false, 3}}},
      {"each further finding lowers the limit again and restarts the interval", 4, true,
       {{Step::Take, 0, true, 4}, {Step::Take, 0, true, 4}, {Step::Release, 0, false, 4},
        {Step::Preempted, 0, false, 1}, {Step::Release, kRegrow / 2, false, 1},
        {Step::Preempted, kRegrow / 2, false, 0}, {Step::Take, kRegrow, false, 0},
        {Step::Take, kRegrow / 2 + kRegrow, true, 1}}},
      {"a set budget holds whatever the loops find", 2, false,
       {{Step::Take, 0, true, 2}, {Step::Release, 0, false, 2}, {Step::Preempted, 0, false, -1},
        {Step::Take, 1, true, -1}, {Step::Take, 1, true, -1}, {Step::Take, 1, false, -1}}},
      {"a new budget undoes the lowering at once", 3, true,
       {{Step::Take, 0, true, 3}, {Step::Release, 0, false, 3}, {Step::Preempted, 0, false, 0},
        {Step::Reset, 1, false, 3}, {Step::Take, 1, true, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpinAdmission admission;
    std::vector<int> held;  // the places given, the latest last (given back first)
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step& s = c.steps[i];
      switch (s.kind) {
        case Step::Take: {
          const int place = admission.take(c.cap, c.adaptive, s.atNs);
          EXPECT_EQ(place >= 0, s.granted);
          if (place >= 0) held.push_back(place);
          break;
        }
        case Step::Release:
          admission.release(held.back());
          held.pop_back();
          break;
        case Step::Preempted: admission.preempted(s.atNs); break;
        case Step::Reset: admission.reset(); break;
      }
      if (s.limitAfter >= 0) {
        EXPECT_EQ(admission.limit(c.cap), s.limitAfter);
        EXPECT_EQ(admission.lowered(), s.limitAfter < c.cap);
      }
    }
  }
}

// Places are numbered: the lowest free one is given, so that each can have a processor of its own.
TEST(SpinAdmission, TheLowestFreePlaceIsGiven) {
  SpinAdmission admission;
  EXPECT_EQ(admission.take(3, false, 0), 0);
  EXPECT_EQ(admission.take(3, false, 0), 1);
  EXPECT_EQ(admission.take(3, false, 0), 2);
  EXPECT_EQ(admission.take(3, false, 0), -1);
  admission.release(1);
  EXPECT_EQ(admission.spinning(), 2);
  EXPECT_EQ(admission.take(3, false, 0), 1);
  admission.release(0);
  admission.release(2);
  EXPECT_EQ(admission.take(1, false, 0), -1) << "place 1 is held: a cap of one is full";
  EXPECT_EQ(admission.take(2, false, 0), 0);
  EXPECT_EQ(admission.take(kSpinAdmissionPlaces + 10, false, 0), 2);
}

// Which pauses make a spinning loop leave its place: none under a set budget; on a processor of its
// own only those as long as another busy thread's turn, since no loop of the process is woken there.
TEST(SpinAdmission, ALoopLeavesAfterAPauseThatTookItsProcessor) {
  struct Case {
    bool adaptive, ownProcessor;
    int64_t pauseNs;
    bool leaves;
  };
  const Case cases[] = {
      {true, false, SpinAdmission::kPreemptedNs, false},
      {true, false, SpinAdmission::kPreemptedNs + 1, true},
      {true, true, SpinAdmission::kPreemptedNs + 1, false},
      {true, true, SpinAdmission::kBoundPreemptedNs - 1, false},
      {true, true, SpinAdmission::kBoundPreemptedNs, true},
      {false, false, 100 * SpinAdmission::kBoundPreemptedNs, false},
      {false, true, 100 * SpinAdmission::kBoundPreemptedNs, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.adaptive << c.ownProcessor << " " << c.pauseNs);
    EXPECT_EQ(SpinAdmission::leaves(c.adaptive, c.ownProcessor, c.pauseNs), c.leaves);
  }
}

}  // namespace

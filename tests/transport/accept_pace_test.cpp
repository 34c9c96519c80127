// A listener's pace after failed accepts and its cap of connections under a descriptor limit.

#include "transport/accept_pace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(AcceptPace, FailuresInARowPauseLongerAndAreLoggedAtMostOnceASecondWithTheirCount) {
  AcceptPace pace;
  std::vector<int64_t> pauses;
  int lines = 0;
  uint64_t logged = 0;
  // A thousand failures within 25 s, as a listener out of descriptors sees them.
  for (int i = 0; i < 1000; ++i) {
    const AcceptPace::Step step = pace.failed(i * 25);
    pauses.push_back(step.pauseMs);
    if (step.log) {
      ++lines;
      logged += step.failures;
    }
  }
  EXPECT_EQ(pauses[0], AcceptPace::kFirstPauseMs);
  EXPECT_EQ(pauses[1], 2 * AcceptPace::kFirstPauseMs);
  EXPECT_EQ(pauses.back(), AcceptPace::kLongestPauseMs);
  for (std::size_t i = 1; i < pauses.size(); ++i) EXPECT_GE(pauses[i], pauses[i - 1]);
  EXPECT_EQ(lines, 25) << "one line a second";
  EXPECT_EQ(logged + 39, 1000u) << "every failure counted in a line but those of the last second";
  EXPECT_EQ(pace.totalFailures(), 1000u);

  pace.succeeded();
  EXPECT_EQ(pace.failed(100'000).pauseMs, AcceptPace::kFirstPauseMs) << "a success starts over";
}

TEST(AcceptPace, TheCapStaysWellBelowTheDescriptorLimit) {
  struct Case {
    long long limit;
    int cap;
  };
  for (const Case c : {Case{1024, 128}, Case{256, 32}, Case{4, 1}, Case{1, 1}, Case{1'048'576, kMaxConnectionsPerListener},
                       Case{0, kMaxConnectionsPerListener}})
    EXPECT_EQ(connectionCapFor(c.limit), c.cap) << c.limit;
}

}  // namespace

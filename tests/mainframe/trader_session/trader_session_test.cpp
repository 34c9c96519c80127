// A trader's session drawn at random: the workstation started as scripts/run lays it out over its
// sample market on the paper CTP, driven through the UI layer's synthesized input, with actions drawn
// from what a trader does there (periods and indicators on the chart, strategies made from it, ladder
// clicks that rest, fill, move and cancel, cancels in the order pane, direct orders that go and that
// are refused, option orders from the direct pane with the option picked on the T-quote of its
// contract box, auto-trades made, started, stopped and deleted, waiting for the market, the replay
// pane's 全速 through a settlement and its 重新开始, a log-out and log-in, an exit and restart). After
// each action, once the views agree or the wait runs out, the views are checked against the paper
// CTP's books: working orders, positions and funds (实时资金 against the counter's live funds, the
// options held at the counter's marks, the premiums against its trades of the day) tell one truth,
// the auto-trade list is the back end's, and every pane the action opened is painted in
// front on its contract. A cancel waits until the pressed order left the counter or a refusal names
// it; a settlement is told once in the operation log and its statement lists every trade of the day.
//
// The suite runs three seeds of 200 actions. KS_SESSION_SEEDS ("4,5,6") and KS_SESSION_ACTIONS (a
// count) run others and longer ones; KS_SESSION_SCRIPT replays a printed action list
// ("挂买/6;成交买/0;...") as a case of its own; KS_SESSION_RESTART draws restarts more often and more log-outs. A failing
// session prints every action drawn so far, the skipped ones too (one may have acted before it found
// that it did not apply).

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "session_driver.h"

namespace first_day_test {
namespace {

// The seeds of the suite, or those KS_SESSION_SEEDS names.
std::vector<uint32_t> seedsToRun(std::vector<uint32_t> seeds) {
  if (const char* text = std::getenv("KS_SESSION_SEEDS"); text != nullptr && *text != '\0') {
    seeds.clear();
    std::stringstream in(text);
    for (std::string one; std::getline(in, one, ',');)
      if (!one.empty()) seeds.push_back(static_cast<uint32_t>(std::strtoul(one.c_str(), nullptr, 10)));
  }
  return seeds;
}

int actionsPerSession() {
  const char* text = std::getenv("KS_SESSION_ACTIONS");
  return text != nullptr && *text != '\0' ? std::atoi(text) : 200;
}

class TraderSession : public SessionDriver, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(TraderSession, ViewsTellOneTruth) {
  ASSERT_TRUE(openSession()) << "the session's start: " << failure();
  if (const char* script = std::getenv("KS_SESSION_SCRIPT"); script != nullptr && *script != '\0') {
    runScript(script);
  } else {
    std::mt19937 random(GetParam());
    runRandom(random, actionsPerSession());
  }
  EXPECT_TRUE(failure().empty()) << failure() << "\nactions (KS_SESSION_SCRIPT replays them):\n" << script();
  std::printf("[session] seed %u: %zu actions, %zu skipped; %s\n", GetParam(), done().size(), skipped(),
              counts().c_str());
  for (const std::string& n : notes()) std::printf("[session] seen: %s\n", n.c_str());
}

INSTANTIATE_TEST_SUITE_P(Seeds, TraderSession, ::testing::ValuesIn(seedsToRun({11, 22, 33})));

}  // namespace
}  // namespace first_day_test

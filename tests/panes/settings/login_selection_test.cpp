// The login list's ticks and market-data anchors without a back end: the simulated accounts log in
// together but never with a real account, every kind with ticked rows has one anchor among them, and a pick on an unticked row is
// ignored.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "panes/settings/login/login_selection.h"
#include "shared/records/ctp_account.h"

namespace {

struct Rows {
  // One account per kind given, ids "a0", "a1", ...; remembered ticks as given.
  Rows(const std::vector<int>& kinds, const std::vector<int>& remembered) {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      auto a = std::make_unique<CTPAccount>();
      std::snprintf(a->id, sizeof a->id, "a%zu", i);
      a->exchange_type = kinds[i];
      a->is_login = remembered[i];
      pointers.push_back(a.get());
      owned.push_back(std::move(a));
    }
  }
  std::string ticks(const LoginSelection& s) const {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) out += s.ticked(i) ? (s.anchor(i) ? 'A' : 'x') : '.';
    return out;
  }
  std::string remembered() const {
    std::string out;
    for (const CTPAccount* a : pointers) out += a->is_login ? '1' : '0';
    return out;
  }
  std::vector<std::unique_ptr<CTPAccount>> owned;
  std::vector<CTPAccount*> pointers;
};

// Rows: 'A' ticked anchor, 'x' ticked, '.' not ticked.
TEST(LoginListSelection, RememberedTicksKeepOnlyTheSimulatedAccounts) {
  struct Case {
    std::vector<int> kinds, remembered;
    const char* expected;
  } cases[] = {
      {{0, 4, 4, 0}, {1, 1, 1, 1}, ".Ax."},  // two simulated accounts and others: the simulated ones only
      {{0, 0, 3}, {1, 1, 1}, "AxA"},         // without a simulated account nothing changes
      {{0, 4}, {0, 0}, ".."},
  };
  for (const Case& c : cases) {
    Rows rows(c.kinds, c.remembered);
    LoginSelection s(rows.pointers, nullptr);
    EXPECT_EQ(rows.ticks(s), c.expected);
  }
}

TEST(LoginListSelection, TickingMovesTheSimulatedExclusionAndTheAnchors) {
  struct Case {
    std::vector<int> kinds, remembered;
    std::vector<std::size_t> clicks;
    const char* expected;
    const char* rememberedAfter;
  } cases[] = {
      {{0, 0, 4}, {1, 1, 0}, {2}, "..A", "001"},      // the simulated account unticks every other
      {{0, 0, 4}, {0, 0, 1}, {0}, "A..", "100"},      // another account unticks the simulated one
      {{4, 0, 4}, {1, 0, 0}, {2}, "A.x", "101"},      // a second simulated account joins the first
      {{4, 0, 4}, {1, 0, 1}, {1}, ".A.", "010"},      // a real account unticks both
      {{0, 0, 3}, {1, 1, 0}, {0}, ".A.", "010"},      // unticking the anchor moves it to the next ticked row
      {{0, 0}, {1, 0}, {0}, "..", "00"},              // the last ticked row of a kind leaves no anchor
      {{0, 3, 0}, {0, 0, 0}, {2, 0, 1}, "xAA", "111"},  // a kind's first ticked row anchors it
  };
  for (const Case& c : cases) {
    Rows rows(c.kinds, c.remembered);
    LoginSelection s(rows.pointers, nullptr);
    for (std::size_t row : c.clicks) s.toggle(row);
    EXPECT_EQ(rows.ticks(s), c.expected);
    EXPECT_EQ(rows.remembered(), c.rememberedAfter);
  }
}

TEST(LoginListSelection, AnAnchorPickNeedsATickedRow) {
  Rows rows({0, 0, 0}, {1, 1, 0});
  LoginSelection s(rows.pointers, nullptr);
  s.pickAnchor(2);
  EXPECT_EQ(rows.ticks(s), "Ax.");
  s.pickAnchor(1);
  EXPECT_EQ(rows.ticks(s), "xA.");
  s.toggle(2);
  EXPECT_EQ(rows.ticks(s), "xAx") << "a new tick keeps the kind's anchor";
}

}  // namespace

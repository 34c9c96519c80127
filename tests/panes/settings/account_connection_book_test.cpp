// The account connection pane's bookkeeping without a window: the row order, the market-data source
// test, what connection events and run states leave per account, and which log-in clicks are refused
// (the local simulated account alone, one log-in at a time).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "backend/account_commands.h"
#include "panes/settings/accounts/account_connection_book.h"
#include "panes/settings/accounts/account_connection_rows.h"

namespace {

using panes::settings::AccountConnectionBook;
using panes::settings::MarketDataSourceInfo;
using panes::settings::StartRefusal;

// Exercises the pane's account ordering, the market-data test and the per-account book without a
// window or a back end. The helper builds account records, which go straight to the sort and
// source functions. The book is instead driven by calls in the order a session makes them: a
// start, connection events or run states, then queries of pending, state and text. The refusal
// tests bring a fresh book into a given condition and ask it about one click, with the proxy's
// log-in reports replaced by small predicates.
QKAccountConfig row(const char* id, int32_t kind, const char* nameUtf8, const char* investor = "") {
  // Zeroing the record first leaves the unset fields empty, and snprintf cuts an over-long text at
  // the field size while still terminating it.
  QKAccountConfig r{};
  std::snprintf(r.accountId, sizeof r.accountId, "%s", id);
  r.exchangeType = kind;
  std::snprintf(r.accountName, sizeof r.accountName, "%s", nameUtf8);
  std::snprintf(r.investorId, sizeof r.investorId, "%s", investor);
  return r;
}

// The names go in as UTF-8, yet the expected order is that of their GBK codes. The pair 阿 and 中
// tells the two apart: in UTF-8 阿 (E9 98 BF) would come after 中 (E4 B8 AD), so comparing the raw
// bytes would swap them.
TEST(AccountConnectionPane, AccountConnectionPaneRowsByKindRankThenGbkName) {
  std::vector<QKAccountConfig> rows = {
      row("unknown", 9, "a"),  row("paper", 4, "a"),     row("zhong", 0, "中"),  row("a1", 1, "x"),
      row("sopt", 3, "z"),     row("ctpB", 0, "B"),      row("a", 0, "阿"),      row("ctpa", 0, "a"),
      row("twin2", 0, "TWIN"), row("ctpz", 0, "z"),      row("twin1", 0, "twin"),
  };
  // The sort has to be stable: twin2 (TWIN) stands before twin1 (twin) in the input and must stay
  // there, because the names are equal once case is ignored.
  panes::settings::sortAccountRows(rows);
  std::string order;
  // Joining the ids into one string makes a failure print the whole order at once.
  for (const QKAccountConfig& r : rows) order += std::string(r.accountId) + " ";
  // ASCII sorts before double-byte codes; 阿 (B0A2) before 中 (D6D0); letters without case, equal names
  // in the reply's order; then SOPT, then the other kinds by value + 10 (1, 4, 9).
  EXPECT_EQ(order, "ctpa ctpB twin2 twin1 ctpz a zhong sopt a1 paper unknown ");
}

// A match on either the account id or the investor id can make a row the source. With no live user
// the configured id decides; once a live user is given, it is compared with the row's investor id,
// so "other" with "inv1" still selects this row.
TEST(AccountConnectionPane, AccountConnectionPaneMarketDataSource) {
  const QKAccountConfig r = row("acct1", 0, "n", "inv1");
  const struct {
    MarketDataSourceInfo kind;
    bool source;
  } cases[] = {
      {{"", "", false}, false},
      {{"acct1", "", false}, true},
      {{"other", "", false}, false},
      {{"other", "inv1", false}, true},
      {{"acct1", "inv2", true}, false},  // the live user decides over the configured account
  };
  for (const auto& c : cases)
    EXPECT_EQ(panes::settings::isMarketDataSource(r, c.kind), c.source) << c.kind.accountId << "/" << c.kind.liveUser;
}

// One book lives through the whole test, so each step depends on the state left by the one before.
// Events use 1 for connecting, 2 for connected and 3 for disconnected, and the last of these reads
// back as state 0.
TEST(AccountConnectionPane, AccountConnectionPaneEventsAndRunStates) {
  AccountConnectionBook book;
  book.beginStart("a");
  EXPECT_TRUE(book.pending("a"));
  book.onConnectionEvent("a", 1, "正在连接");
  EXPECT_TRUE(book.pending("a")) << "connecting does not answer the start";
  EXPECT_EQ(book.connectionState("a"), 1);
  book.onConnectionEvent("a", 1, "");
  EXPECT_EQ(book.statusText("a"), "正在连接") << "an empty message keeps the status";
  // A disconnect answers the start just as a connection does: pending ends here although the
  // log-in failed, and the message stays as the reason.
  book.onConnectionEvent("a", 3, "密码错");
  EXPECT_FALSE(book.pending("a"));
  EXPECT_EQ(book.connectionState("a"), 0);
  EXPECT_EQ(book.statusText("a"), "密码错");
  book.onConnectionEvent("a", 3, "");
  EXPECT_EQ(book.statusText("a"), "密码错") << "a disconnect without a message keeps the old text";
  book.beginStart("a");
  EXPECT_EQ(book.statusText("a"), "") << "a new start erases the status";
  // The text of a successful connection is dropped: "ok" goes in and the status stays empty.
  book.onConnectionEvent("a", 2, "ok");
  EXPECT_EQ(book.connectionState("a"), 2);
  EXPECT_EQ(book.statusText("a"), "");
  EXPECT_FALSE(book.pending("a"));

  book.beginStart("b");
  // Account c gets a text from a refusal alone. It is read again at the end to show that the run
  // states and starts of b leave it untouched.
  book.startRefused("c", "refused");
  // Run states are a second route to the same result as events: 1 reads as connecting and 2 as
  // connected, and 2 alone of these answers the start.
  AccountRunStateRecord s{};
  std::snprintf(s.accountId, sizeof s.accountId, "b");
  s.runState = 1;
  book.applyRunStates({s});
  EXPECT_EQ(book.connectionState("b"), 1);
  EXPECT_TRUE(book.pending("b")) << "a run state of 1 leaves the start pending";
  EXPECT_EQ(book.connectionState("a"), 2) << "accounts the run states do not name keep theirs";
  s.runState = 2;
  book.applyRunStates({s});
  EXPECT_FALSE(book.pending("b")) << "a running account answers its start";
  // Account b is already in state 2 here. Starting and then forgetting the start touches the
  // pending mark, while the connection state still reads 2 afterwards.
  book.beginStart("b");
  book.forgetPending("b");
  EXPECT_FALSE(book.pending("b"));
  EXPECT_EQ(book.connectionState("b"), 2);
  EXPECT_EQ(book.statusText("c"), "refused");

  book.loggedOut("a");
  EXPECT_EQ(book.connectionState("a"), 0);
}

// The cases also fix which refusal wins. Paper beside a pending account would fit both rules, and
// the expected answer is kPaperExclusive, so exclusivity comes before the one-at-a-time rule. An
// ordinary account that is merely logged in blocks no other ordinary one.
TEST(AccountConnectionPane, AccountConnectionPaneStartRefusals) {
  // Per listed account: its book state ('.' none, 'p' pending, 'c' connecting, 'C' connected), and
  // whether the proxy reports it logged in or logging in.
  struct Other {
    const char* id;
    char state;
    bool loggedIn;
    bool loggingIn;
  };
  const struct {
    const char* name;
    const char* clicked;
    std::vector<Other> others;
    StartRefusal expected;
  } cases[] = {
      {"nothing else busy", "ctp1", {{"ctp2", '.', false, false}, {"PAPERCTP", '.', false, false}}, StartRefusal::kNone},
      {"two ordinary accounts", "ctp1", {{"ctp2", '.', true, false}}, StartRefusal::kNone},
      {"clicked is pending", "ctp1", {{"ctp1", 'p', false, false}}, StartRefusal::kIgnored},
      {"clicked is connecting", "ctp1", {{"ctp1", 'c', false, false}}, StartRefusal::kIgnored},
      {"paper beside a logged-in one", "PAPERCTP", {{"ctp2", '.', true, false}}, StartRefusal::kPaperExclusive},
      {"paper beside a pending one", "PAPERCTP", {{"ctp2", 'p', false, false}}, StartRefusal::kPaperExclusive},
      {"paper beside a connected one", "PAPERCTP", {{"ctp2", 'C', false, false}}, StartRefusal::kPaperExclusive},
      {"ordinary beside paper connecting", "ctp1", {{"PAPERCTP", 'c', false, false}}, StartRefusal::kPaperExclusive},
      {"another pending", "ctp1", {{"ctp2", 'p', false, false}}, StartRefusal::kOneAtATime},
      {"another connecting", "ctp1", {{"ctp2", 'c', false, false}}, StartRefusal::kOneAtATime},
      {"proxy reports a log-in", "ctp1", {{"ctp2", '.', false, true}}, StartRefusal::kOneAtATime},
  };
  for (const auto& c : cases) {
    // A new book for each case keeps pending marks and states from leaking into the next one.
    AccountConnectionBook book;
    std::vector<std::string> listed = {c.clicked};
    std::set<std::string> loggedIn, loggingIn;
    for (const Other& o : c.others) {
      // A case may describe the clicked account itself, as "clicked is pending" does. It is
      // already at the front of the list, so it is not added a second time; the comparison is by
      // content, since one side is a std::string.
      if (o.id != listed.front()) listed.push_back(o.id);
      if (o.state == 'p') book.beginStart(o.id);
      if (o.state == 'c') book.onConnectionEvent(o.id, 1, "");
      if (o.state == 'C') book.onConnectionEvent(o.id, 2, "");
      if (o.loggedIn) loggedIn.insert(o.id);
      if (o.loggingIn) loggingIn.insert(o.id);
    }
    // The book is given the log-in reports as callbacks, so its own pending and connection states
    // and the proxy's view are separate inputs that either can cause a refusal.
    const StartRefusal got = book.checkStart(
        c.clicked, listed, [&](const std::string& id) { return loggedIn.count(id) != 0; },
        [&](const std::string& id) { return loggingIn.count(id) != 0; });
    EXPECT_EQ(static_cast<int>(got), static_cast<int>(c.expected)) << c.name;
  }
}

}  // namespace

// Passing a predicate as the last argument widens the paper rule from one account to a group.
// Members of the group may run side by side, while a simulated and an ordinary account still
// exclude each other whichever of them is clicked.
TEST(AccountConnectionPane, AccountConnectionPaneSimulatedAccountsRunTogether) {
  // The pane names the simulated accounts (kind 4); here every id beginning with "PAPER".
  const auto simulated = [](const std::string& id) { return id.rfind("PAPER", 0) == 0; };
  const struct {
    const char* clicked;
    const char* loggedInOther;
    StartRefusal expected;
  } cases[] = {
      {"PAPERCTP2", "PAPERCTP", StartRefusal::kNone},
      {"PAPERCTP", "PAPERCTP2", StartRefusal::kNone},
      {"ctp1", "PAPERCTP2", StartRefusal::kPaperExclusive},
      {"PAPERCTP2", "ctp1", StartRefusal::kPaperExclusive},
  };
  for (const auto& c : cases) {
    AccountConnectionBook book;
    const std::vector<std::string> listed = {c.clicked, c.loggedInOther};
    // Exactly one other account is reported as logged in and none as logging in, so a refusal here
    // can come from the exclusivity rule alone.
    const StartRefusal got = book.checkStart(
        c.clicked, listed, [&](const std::string& id) { return id == c.loggedInOther; },
        [](const std::string&) { return false; }, simulated);
    EXPECT_EQ(static_cast<int>(got), static_cast<int>(c.expected)) << c.clicked << " beside " << c.loggedInOther;
  }
}

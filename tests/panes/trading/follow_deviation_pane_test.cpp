// The follow deviation pane offscreen, on a proxy whose command transport answers 904 with rows the
// test scripts and whose answers run when the test empties the UI queue: the cells and their
// colours (a deviation is the target less the lots the shadow holds), rows ordered by account then master strategy, one query in flight per account, a failed
// answer keeping the rows, a logged-out account's rows going at the next poll, and the pictures.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/code_page.h"
#include "panes/trading/deviations/follow_deviation_pane.h"
#include "proxy_test_support.h"
#include "trading_pane_fixture.h"

namespace {

using namespace trading_pane_test;
using panes::trading::CDockingFollowDeviationWnd;
using panes::trading::QKFollowDeviationRow;
namespace pt = panes::trading;

// A pair as the worker reports it: the shadow's buy target, its filled lots and the lots it holds.
QKFollowDeviationRow pair(int64_t master, const char* shadow, int target, int filled, int held) {
  // Value-initialising leaves every sell-side figure at 0, which the tests use twice: as the grey
  // zero of the sell target, and as the empty side the buy figures are swapped into.
  QKFollowDeviationRow r{};
  r.masterStrategyId = master;
  r.followerStrategyId = master + 1000;
  // The row carries its text in the ANSI code page while the literals here are UTF-8, so the name
  // is converted on the way in and the tests convert the cell back before comparing. snprintf cuts
  // a name that is too long instead of running past the field.
  std::snprintf(r.followerName, sizeof r.followerName, "%s", utf8ToAcpString(shadow).c_str());
  std::snprintf(r.followerContract, sizeof r.followerContract, "rb2410");
  r.ratio = 0.5;
  r.expectedLongLots = target;
  r.filledLongLots = filled;
  r.longPosition = held;
  r.followerStatus = 1;
  return r;
}

// The third case tells the two lot counts apart: with a target of 5, 5 filled and 3 held, target
// less filled would give 0, but the cell must read 5 - 3 = 2. The fourth shows that the sign is
// kept and that being over the target is as red as being under it: 5 - 6 = -1.
TEST(FollowDeviationPaneCells, TheDeviationIsTheTargetLessTheHeldLotsRedWhenOpen) {
  const struct {
    int target, filled, held;
    const char* deviation;
    platform::ui::COLORREF colour;
  } cases[] = {{5, 5, 5, "0", pt::kDeviationZero},   // caught up
               {5, 3, 3, "2", pt::kDeviationOpen},   // 2 lots behind
               {5, 5, 3, "2", pt::kDeviationOpen},   // filled, but 2 of them closed again
               {5, 6, 6, "-1", pt::kDeviationOpen},  // beyond the target
               {0, 0, 0, "0", pt::kDeviationZero}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.target << "/" << c.filled << "/" << c.held);
    pt::FollowDeviationEntry e{"8001", pair(42, "影子", c.target, c.filled, c.held)};
    const pt::DeviationCell buy = pt::deviationCell(e, pt::kDevBuyDeviation, "");
    EXPECT_EQ(buy.text, c.deviation);
    EXPECT_EQ(buy.colour, c.colour);
    // Target and held lots move to the sell side and the zeros come back to the buy side, so the
    // sell cell must reach the same text from its own fields. The filled lots stay on the buy
    // side, as the deviation doesn't read them.
    std::swap(e.row.expectedLongLots, e.row.expectedShortLots);
    std::swap(e.row.longPosition, e.row.shortPosition);
    EXPECT_EQ(pt::deviationCell(e, pt::kDevSellDeviation, "").text, c.deviation) << "the sell side alike";
  }
  // The row carries no lots in flight: those columns stay empty, the filled ones show what was sent.
  const pt::FollowDeviationEntry held{"8001", pair(42, "影子", 5, 4, 3)};
  EXPECT_EQ(pt::deviationCell(held, pt::kDevPendingBuy, "").text, "");
  EXPECT_EQ(pt::deviationCell(held, pt::kDevPendingSell, "").text, "");
  // Target 5, filled 4 and held 3 all differ, so a "4" can come from the filled lots alone.
  EXPECT_EQ(pt::deviationCell(held, pt::kDevFilledBuy, "").text, "4");
}

TEST(FollowDeviationPaneCells, AZeroIsGreyAndADeletedShadowSaysSo) {
  pt::FollowDeviationEntry e{"8001", pair(42, "影子", 5, 3, 3)};
  // The last argument is the account's display name; when it is empty the cell falls back to the
  // account id.
  EXPECT_EQ(pt::deviationCell(e, pt::kDevAccount, "").text, "8001");
  EXPECT_EQ(acpToUtf8(pt::deviationCell(e, pt::kDevAccount, utf8ToAcpString("主账户")).text.c_str()), std::string("主账户"));
  EXPECT_EQ(pt::deviationCell(e, pt::kDevMaster, "").text, "42");
  EXPECT_EQ(pt::deviationCell(e, pt::kDevRatio, "").text, "0.50");
  EXPECT_EQ(pt::deviationCell(e, pt::kDevTargetSell, "").colour, pt::kDeviationZero) << "a plain 0 is grey too";
  EXPECT_EQ(pt::deviationCell(e, pt::kDevTargetBuy, "").colour, pt::kDeviationText);
  // A status of -1 replaces the shadow's name alone. The row keeps its place and its figures, so
  // the lots of a deleted shadow can still be read.
  e.row.followerStatus = -1;
  EXPECT_EQ(acpToUtf8(pt::deviationCell(e, pt::kDevShadow, "").text.c_str()), std::string("(已删除)"));
  EXPECT_EQ(pt::deviationCell(e, pt::kDevContract, "").text, "rb2410") << "the other cells keep what was sent";
}

// Tests script rows per account, open a pane, then call answer() to let the replies through. Until
// then a query stays in flight, which is how the tests hold the pane between asking and being
// answered.
class FollowDeviationPaneTest : public TradingPaneTest {
 protected:
  void SetUp() override {
    TradingPaneTest::SetUp();
    pt::registerFollowDeviationPaneType();
    // Gives one of three replies to a 904: the scripted rows, an empty list, or error code 1.
    // Other commands succeed with no body. It must be set before a pane is made, because opening
    // one already sends queries.
    command_->responder = [this](const QKCommand& c) {
      std::lock_guard<std::mutex> guard(scriptMutex_);
      if (c.code != 904) return proxy_test::AnsweringCommandTransport::response(0);
      const auto it = script_.find(c.accountId);
      // An account scripted with an empty list counts the same as one never scripted, so
      // script("8001", {}) makes its next query fail unless answerEmpty_ is set.
      const bool none = it == script_.end() || it->second.empty();
      if (none && !answerEmpty_) return proxy_test::AnsweringCommandTransport::response(1);
      static const std::vector<QKFollowDeviationRow> kNoRows;
      const std::vector<QKFollowDeviationRow>& rows = none ? kNoRows : it->second;
      // The body is a header of six 32-bit integers, 24 bytes, with the rows packed straight after
      // it; two rows take 24 + 2 x sizeof(QKFollowDeviationRow). The header repeats its own length
      // and the row size, so both must change together with the layout.
      std::vector<unsigned char> body(24 + sizeof(QKFollowDeviationRow) * rows.size());
      const auto n = static_cast<int32_t>(rows.size());
      const int32_t header[6] = {24, static_cast<int32_t>(sizeof(QKFollowDeviationRow)), n, n, 0, 0};
      std::memcpy(body.data(), header, sizeof header);
      // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
      // bytes.
      if (!rows.empty()) std::memcpy(body.data() + 24, rows.data(), sizeof(QKFollowDeviationRow) * rows.size());
      return proxy_test::AnsweringCommandTransport::response(0, "", body.data(), static_cast<int32_t>(body.size()));
    };
  }
  void script(const char* account, std::vector<QKFollowDeviationRow> rows) {
    std::lock_guard<std::mutex> guard(scriptMutex_);
    script_[account] = std::move(rows);
  }
  // Counts every 904 sent since the fixture was set up, answered or not, so the expected figures
  // grow through a test and are not reset by a new pane.
  std::size_t asked() {
    std::lock_guard<std::mutex> guard(command_->mutex);
    std::size_t n = 0;
    for (const QKCommand& c : command_->sent) n += c.code == 904 ? 1 : 0;
    return n;
  }
  // Runs the answers waiting in the UI queue.
  void answer(CDockingFollowDeviationWnd* p, uint64_t answers) {
    // The count is the pane's running total, not the number still to come: answer(p, 4) after
    // answer(p, 2) waits for two more. A failed assertion only leaves this helper, hence the
    // ASSERT_NO_FATAL_FAILURE around its calls.
    ASSERT_TRUE(PumpUntil([&] {
      proxy_test::QueuePoster::discard(ui_.drain());
      return p->answersTaken() >= answers;
    }, 30000));
  }
  // Keeps the order of the pane's rows, so comparing the list checks the sorting as well as the
  // content.
  static std::vector<std::string> keys(CDockingFollowDeviationWnd* p) {
    std::vector<std::string> out;
    for (const pt::FollowDeviationEntry& e : p->rows()) out.push_back(e.accountId + ":" + std::to_string(e.row.masterStrategyId));
    return out;
  }
  void logOut(const char* account) {
    QKAccountListUpdate u{};
    std::snprintf(u.accountId, sizeof u.accountId, "%s", account);
    u.kind = 2;
    proxy_->onAccountListUpdate(u);
  }
  proxy_test::QueuePoster ui_;
  std::mutex scriptMutex_;
  std::map<std::string, std::vector<QKFollowDeviationRow>> script_;
  bool answerEmpty_ = false;  // an account without scripted rows is answered with none, not refused
};

// The accounts log in as 8002 then 8001 and master 30 is scripted before 10, so the expected order
// can't come from arrival order.
TEST_F(FollowDeviationPaneTest, RowsInterleaveByAccountOneQueryPerAccountAndLoggedOutRowsGo) {
  logIn("8002");
  logIn("8001");
  script("8001", {pair(30, "b", 5, 3, 1), pair(10, "a", 2, 2, 0)});
  script("8002", {pair(20, "c", 1, 0, 0)});
  auto* p = make<CDockingFollowDeviationWnd>(pt::kFollowDeviationPaneType, RECT{0, 0, 1100, 200});
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(asked(), 2u) << "one query per logged-in account when it opens";
  p->poll();
  EXPECT_EQ(asked(), 2u) << "none while the last one is unanswered";
  ASSERT_NO_FATAL_FAILURE(answer(p, 2));
  EXPECT_EQ(keys(p), (std::vector<std::string>{"8001:10", "8001:30", "8002:20"}));
  EXPECT_EQ(p->table().rowCount, 3);

  // A failed answer keeps what is shown; the next round asks again.
  script("8001", {});
  // Only 8001 fails in this round, as 8002 still has its row. Two more queries make 4, and the
  // count of 3 rows shows that 8001's two were kept.
  p->poll();
  EXPECT_EQ(asked(), 4u);
  ASSERT_NO_FATAL_FAILURE(answer(p, 4));
  EXPECT_EQ(keys(p).size(), 3u);

  logOut("8002");
  // The poll itself drops the rows of 8002 and asks for 8001 alone, so the fifth query is the
  // last: 2 + 2 + 1.
  p->poll();
  EXPECT_EQ(keys(p), (std::vector<std::string>{"8001:10", "8001:30"})) << "no answer needed";
  ASSERT_NO_FATAL_FAILURE(answer(p, 5));
}

// Walks one pane through its four states: no account, a refused query, an answer without rows, and
// rows. The table is hidden while there is a hint and comes back once the hint is empty.
TEST_F(FollowDeviationPaneTest, AnEmptyPaneSaysWhyAndWhatToDo) {
  auto* p = make<CDockingFollowDeviationWnd>(pt::kFollowDeviationPaneType, RECT{0, 0, 1100, 200});
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->emptyHint(), "没有已登录的账户: 账户登录后, 这里每 2 秒显示其跟单策略的偏离");
  EXPECT_FALSE(IsWindowVisible(p->table().hwnd())) << "the hint takes the table's place";

  logIn("8001");
  p->poll();
  ASSERT_NO_FATAL_FAILURE(answer(p, 1));
  EXPECT_EQ(p->emptyHint(), "跟单偏离查询失败(错误码 1), 2 秒后再查");

  {
    std::lock_guard<std::mutex> guard(scriptMutex_);
    answerEmpty_ = true;
  }
  p->poll();
  ASSERT_NO_FATAL_FAILURE(answer(p, 2));
  EXPECT_EQ(p->emptyHint(),
            "没有跟单中的策略: 在系统菜单的[多账户下单]设好账号组并让策略跟单后, 这里显示主策略与影子策略的目标、成交与偏离");
  EXPECT_FALSE(IsWindowVisible(p->table().hwnd()));

  script("8001", {pair(10, "a", 2, 1, 0)});
  p->poll();
  ASSERT_NO_FATAL_FAILURE(answer(p, 3));
  EXPECT_EQ(p->emptyHint(), "");
  EXPECT_TRUE(IsWindowVisible(p->table().hwnd()));
}

TEST_F(FollowDeviationPaneTest, AnAnswerToAClosedPaneIsDropped) {
  logIn("8001");
  script("8001", {pair(10, "a", 2, 1, 0)});
  auto* p = make<CDockingFollowDeviationWnd>(pt::kFollowDeviationPaneType, RECT{0, 0, 1100, 200});
  ASSERT_NE(p, nullptr);
  // Makes sure a query really is in flight; without one, the drain below would have nothing to
  // prove.
  ASSERT_EQ(asked(), 1u);
  DestroyWindow(p->hwnd());
  proxy_test::QueuePoster::discard(ui_.drain());  // runs the answer, which finds no pane
}

TEST_F(FollowDeviationPaneTest, PicturesAtBothScales) {
  listAccount("8001", "主账户");
  logIn("8001");
  logIn("8002");
  // One picture covers a named and an unnamed account, an open deviation, a closed one and a
  // deleted shadow.
  QKFollowDeviationRow deleted = pair(11, "gone", 2, 0, 0);
  deleted.followerStatus = -1;
  script("8001", {pair(10, "影子一", 5, 3, 3), deleted});
  script("8002", {pair(20, "影子二", 4, 4, 4)});
  struct Case {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 1100, 160}, "follow_deviation_pane"}, {{1400, 100, 2500, 340}, "follow_deviation_pane_150"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    // Parks the cursor outside both rectangles so that no hover state gets into the picture.
    SetCursorPos(3000, 3000);
    auto* p = make<CDockingFollowDeviationWnd>(pt::kFollowDeviationPaneType, c.where);
    ASSERT_NE(p, nullptr);
    ASSERT_NO_FATAL_FAILURE(answer(p, 2));
    InvalidateRect(p->hwnd(), nullptr, false);
    UpdateWindow(p->hwnd());
    expectPicture(c.where, c.picture, 40, 800);
    DestroyWindow(p->hwnd());
  }
}

}  // namespace

// The notice pane, offscreen, on a proxy whose pieces the test feeds as the stream would: a joined
// text becomes pages at every 0x01, pieces join only in order, for the account asked for and of the
// pane's own kind, the footer pages with "‹" and "›", a refused query shows its code, a saved account
// is queried at once; the pictures at scales 1.0 and 1.5.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "backend/worker/account_query_records.h"
#include "core/code_page.h"
#include "panes/trading/statements/notice_pane.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing.h"
#include "trading_pane_fixture.h"

namespace {

using namespace trading_pane_test;
using panes::trading::CDockingNoticeWnd;

// One piece of a text as the stream sends it. The index counts from 0. A count of 0 with last set
// means the query found nothing, and kFailedQueryChunkCount in the same place means that it
// failed.
struct Piece {
  const char* account;
  uint8_t kind;
  int32_t index, count;
  bool last;
  std::string bytes;
};

class NoticePaneTest : public TradingPaneTest {
 protected:
  void SetUp() override {
    TradingPaneTest::SetUp();
    panes::trading::registerNoticePaneTypes();
  }
  // This overload hides the fixture's template of the same name, so the base has to be named in
  // the call. Type 64 is the broker's notices and 65 the trading notices.
  CDockingNoticeWnd* make(int type, RECT r = RECT{0, 0, 520, 280}) { return TradingPaneTest::make<CDockingNoticeWnd>(type, r); }
  // Returns once the command is answered, which only says that the query was accepted. The text
  // itself comes later as pieces, through feed().
  void query(CDockingNoticeWnd* p) { pressAndAwaitAnswer(p, p->queryButton().hwnd()); }
  // Only pieces of the pane's kind reach it: the test waits for those.
  void feed(CDockingNoticeWnd* p, const std::vector<Piece>& pieces) {
    // Pieces of the other kind are sent at once and the pane's own are gathered and sent last, so
    // order is kept only within the pane's kind. A piece for another account but of the right kind
    // is among those waited for: it reaches the pane, which has to drop it itself.
    std::vector<QKNoticeChunk> mine;
    for (const Piece& piece : pieces) {
      QKNoticeChunk c{};
      std::strcpy(c.accountId, piece.account);
      c.kind = piece.kind;
      c.chunkIndex = piece.index;
      c.chunkCount = piece.count;
      c.last = piece.last ? 1 : 0;
      c.bytes = static_cast<int32_t>(piece.bytes.size());
      // The bytes go without a terminator and their number is in c.bytes. Nothing here checks the
      // length, so a test must cut a long text itself, as the 8065-byte case does at 8064.
      std::memcpy(c.data, piece.bytes.data(), piece.bytes.size());
      if (piece.kind == p->mode()) mine.push_back(c);
      else proxy_->onCodedEvent(341, reinterpret_cast<const unsigned char*>(&c), static_cast<int>(sizeof c));
    }
    push(p, 341, mine);
  }
  static void click(CDockingNoticeWnd* p, const RECT& box) {
    // Presses the middle of the box. SendMessage returns after the pane has handled the click, so
    // the page can be checked on the next line.
    SendMessage(p->hwnd(), WM_LBUTTONDOWN, 0x0001, MAKELPARAM((box.left + box.right) / 2, (box.top + box.bottom) / 2));
    UpdateWindow(p->hwnd());
  }
};

// Each case opens a new pane, asks, feeds one list of pieces and compares the pages. The separator
// sits between pages, so n of them make n + 1 pages: two around an "x" give an empty page, "x" and
// another empty page.
TEST_F(NoticePaneTest, JoinedTextsBecomePagesOnlyForTheAccountAndKindAskedFor) {
  logIn("A1");
  logIn("A2");
  // One byte more than the first piece takes, so the second carries a single byte. With no
  // separator inside, the two must join into one page.
  const std::string big(8065, 'n');
  struct Case {
    const char* name;
    int type;
    std::vector<Piece> pieces;
    std::vector<std::string> pages;
    const char* shownUtf8;  // null: the first page
  } cases[] = {
      {"three separators, four pages", 64, {{"A1", 0, 0, 1, true, "a\x01" "b\x01" "c\x01" "d"}}, {"a", "b", "c", "d"}, nullptr},
      {"empty items are pages", 64, {{"A1", 0, 0, 1, true, "\x01x\x01"}}, {"", "x", ""}, nullptr},
      {"8065 bytes in two", 64, {{"A1", 0, 0, 2, false, big.substr(0, 8064)}, {"A1", 0, 1, 2, true, big.substr(8064)}},
       {big}, nullptr},
      {"trading notices and another account are not ours", 64,
       {{"A1", 1, 0, 1, true, "trade"}, {"A2", 0, 0, 1, true, "other"}, {"A1", 0, 0, 1, true, "mine"}}, {"mine"}, nullptr},
      {"no broker notices", 64, {{"A1", 0, 0, 0, true, ""}}, {}, "无经纪商通知"},
      {"no trading notices", 65, {{"A1", 1, 0, 0, true, ""}}, {}, "无交易通知"},
      {"the broker's query failed", 64, {{"A1", 0, 0, kFailedQueryChunkCount, true, ""}}, {},
       "经纪商通知查询失败: 柜台未应答或拒绝了查询, 请重试"},
      {"the trading notices' query failed", 65, {{"A1", 1, 0, kFailedQueryChunkCount, true, ""}}, {},
       "交易通知查询失败: 柜台未应答或拒绝了查询, 请重试"},
      {"a second piece first", 64, {{"A1", 0, 1, 2, true, "y"}, {"A1", 0, 0, 2, false, "x"}}, {}, "通知分块乱序, 请重试"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDockingNoticeWnd* p = make(c.type);
    ASSERT_NE(p, nullptr);
    // A1 logged in first and is the one chosen without a saved filter, which makes the pieces for
    // A2 foreign.
    EXPECT_EQ(p->accounts().selectedId(), "A1");
    ASSERT_NO_FATAL_FAILURE(query(p));
    EXPECT_EQ(command_->last().code, c.type == 64 ? 326 : 327);
    // An accepted query shows this text until its pieces arrive.
    EXPECT_EQ(shownGbk(p->textView()), utf8ToAcpString("查询中…"));
    ASSERT_NO_FATAL_FAILURE(feed(p, c.pieces));
    EXPECT_EQ(p->pages(), c.pages);
    // A case without a text of its own must expect at least one page, as front() of an empty list
    // is undefined.
    EXPECT_EQ(shownGbk(p->textView()), c.shownUtf8 ? utf8ToAcpString(c.shownUtf8) : c.pages.front());
    EXPECT_EQ(p->counterText(), c.pages.empty() ? "0/0" : "1/" + std::to_string(c.pages.size()));
    // This holds for the out-of-order case too: piece 1 coming first ends the series, and piece 0
    // after it must not start a new one.
    EXPECT_TRUE(p->assembly().pending().empty()) << "every series ends the query";
    DestroyWindow(p->hwnd());
  }
}

TEST_F(NoticePaneTest, TheFooterPagesAndARefusalShowsItsCode) {
  logIn("A1");
  CDockingNoticeWnd* p = make(64);
  ASSERT_NE(p, nullptr);
  ASSERT_NO_FATAL_FAILURE(query(p));
  // The literal is split before "four" because a hex escape takes every hex digit that follows:
  // \x01f would be read as the single character 0x1f.
  ASSERT_NO_FATAL_FAILURE(feed(p, {{"A1", 0, 0, 1, true, "one\x01two\x01three\x01" "four"}}));
  UpdateWindow(p->hwnd());
  click(p, p->previousBox());
  EXPECT_EQ(p->currentPage(), 0) << "nothing before the first page";
  // Three steps lead from page index 0 to 3, the last of four; the counter text counts from 1 and
  // so reads 4/4.
  for (int i = 1; i < 4; ++i) click(p, p->nextBox());
  EXPECT_EQ(p->currentPage(), 3);
  EXPECT_EQ(p->counterText(), "4/4");
  EXPECT_EQ(shownGbk(p->textView()), "four");
  click(p, p->nextBox());
  EXPECT_EQ(p->currentPage(), 3) << "nothing after the last page";
  click(p, p->previousBox());
  EXPECT_EQ(shownGbk(p->textView()), "three");

  // A later series after a finished one starts from an empty text only with a new query.
  ASSERT_NO_FATAL_FAILURE(feed(p, {{"A1", 0, 0, 1, true, "stray"}}));
  // The stray piece is complete and for the right account and kind, but no query is open, so the
  // four pages stay.
  EXPECT_EQ(p->pages().size(), 4u);

  // Replaced only now, so that the first query could succeed. The refusal must take the place of
  // the pages already shown, with the code and not the "not ready" message.
  command_->responder = [](const QKCommand& c) {
    return proxy_test::AnsweringCommandTransport::response(c.code == 326 ? 1010 : 0, "not ready");
  };
  ASSERT_NO_FATAL_FAILURE(query(p));
  EXPECT_EQ(shownGbk(p->textView()), utf8ToAcpString("通知查询失败(错误码 1010)"));
}

TEST_F(NoticePaneTest, ASavedAccountIsQueriedAtOnceOrShownAsNotLoggedIn) {
  logIn("A1");
  logIn("A2");
  CDockingNoticeWnd* p = make(65);
  ASSERT_NE(p, nullptr);
  // Made with no saved filter, the pane asked for the first account's notices; that query's job and
  // its answer end first, so they cannot pass for the ones the cases ask.
  ASSERT_TRUE(PumpUntil([&] { return p->answersTaken() > 0; }, 30000));
  struct Case {
    const char* filter;
    const char* selected;
    const char* choice;
    const char* shown;
  } cases[] = {
      {"A2", "A2", "A2", "查询中…"},
      {"B9", "", "B9 (未登录)", "没有已登录账户"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    // Both counters are read before loadState(), which may start the query at once.
    const std::size_t sent = command_->codes().size();
    const uint64_t answers = p->answersTaken();
    Json::Value state;
    state["accountFilter"] = c.filter;
    p->loadState(state);
    // For B9, which isn't logged in, no account is selected, yet the selector still names it and
    // marks it as not logged in.
    EXPECT_EQ(p->accounts().selectedId(), c.selected);
    EXPECT_EQ(p->accounts().selector.shownText(), utf8ToAcpString(c.choice));
    EXPECT_EQ(shownGbk(p->textView()), utf8ToAcpString(c.shown));
    if (*c.selected) {
      // The pane has to have its answer before last() is read, or the command found there could be
      // an earlier one.
      ASSERT_TRUE(PumpUntil([&] { return p->answersTaken() > answers; }, 30000));
      EXPECT_EQ(command_->last().code, 327);
      EXPECT_STREQ(command_->last().accountId, c.selected);
    } else {
      EXPECT_EQ(command_->codes().size(), sent);
    }
    Json::Value saved;
    p->saveState(saved);
    // The filter is saved as it was loaded, not as the current selection, so B9 isn't lost by
    // saving while it is logged out.
    EXPECT_EQ(saved["accountFilter"].asString(), c.filter);
  }
}

TEST_F(NoticePaneTest, PicturesAtBothScales) {
  logIn("A1");
  struct Case {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 520, 260}, "notice_pane"}, {{1400, 100, 2180, 490}, "notice_pane_150"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    SetCursorPos(3000, 3000);
    CDockingNoticeWnd* p = make(64, c.where);
    ASSERT_NE(p, nullptr);
    ASSERT_NO_FATAL_FAILURE(query(p));
    // The line break stays inside the first page and only 0x01 starts the second, so the footer
    // has two pages to move between.
    ASSERT_NO_FATAL_FAILURE(feed(p, {{"A1", 0, 0, 1, true, utf8ToAcpString("系统维护通知\r\n周六停机\x01第二条")}}));
    // Going forward and back ends on the first page again, so the picture is of a pane that has
    // been paged.
    click(p, p->nextBox());
    click(p, p->previousBox());
    // Takes the focus away so that no focus mark or caret can make the picture differ between
    // runs.
    SetFocus(nullptr);
    InvalidateRect(p->hwnd(), nullptr, false);
    expectPicture(c.where, c.picture, 40, 800);
    DestroyWindow(p->hwnd());
  }
}

}  // namespace

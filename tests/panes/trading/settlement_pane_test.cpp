// The settlement statement pane, offscreen, on a proxy whose command transport answers at once and
// whose pieces the test feeds as the stream would: pieces join only in order and only for the account
// and day asked for, a finished statement takes no further series, a refused query shows its code,
// "保存" writes the bytes of a whole statement as received, the saved day and account come back; the
// pictures at scales 1.0 and 1.5.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/worker/account_query_records.h"
#include "core/code_page.h"
#include "panes/trading/statements/settlement_pane.h"
#include "platform/os/code_page.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing.h"
#include "trading_pane_fixture.h"

namespace {

using namespace trading_pane_test;
using panes::trading::CDockingCTPSettlementWnd;

struct Piece {
  const char* account;
  int32_t index, count;
  bool last;
  std::string bytes;
  const char* day = "20240229";
};

std::string filler(std::size_t n) {
  std::string s;
  const std::string line = utf8ToAcpString("客户号 A1 权益 12345.67\r\n");
  while (s.size() < n) s += line;
  s.resize(n);
  return s;
}

class SettlementPaneTest : public trading_pane_test::TradingPaneTest {
 protected:
  void SetUp() override {
    TradingPaneTest::SetUp();
    panes::trading::registerSettlementPaneType();
  }
  void TearDown() override {
    SetDialogTestResponder(nullptr);
    TradingPaneTest::TearDown();
  }
  CDockingCTPSettlementWnd* make(RECT r = RECT{0, 0, 640, 300}) {
    return TradingPaneTest::make<CDockingCTPSettlementWnd>(panes::trading::kSettlementPaneType, r);
  }
  static void setDay(CDockingCTPSettlementWnd* p, WORD y, WORD m, WORD d) {
    SYSTEMTIME t;
    t.wYear = y;
    t.wMonth = m;
    t.wDay = d;
    ASSERT_EQ(SendMessage(p->dateControl(), DTM_SETSYSTEMTIME, static_cast<WPARAM>(GDT_VALID),
                          reinterpret_cast<LPARAM>(&t)),
              TRUE);
  }
  // The text view's text back in GBK; the view keeps line ends as bare line feeds.
  static std::string shown(CDockingCTPSettlementWnd* p) { return shownGbk(p->textView()); }
  static std::string asShown(const std::string& gbk) {
    std::string s = platform::os::utf16ToGbk(platform::os::gbkToUtf16(gbk));
    std::erase(s, '\r');
    return s;
  }
  void query(CDockingCTPSettlementWnd* p) { pressAndAwaitAnswer(p, p->queryButton().hwnd()); }
  // The pieces as the stream delivers them; then waits until the pane has handled the last one.
  void feed(CDockingCTPSettlementWnd* p, const std::vector<Piece>& pieces) {
    std::vector<QKSettlementChunk> chunks;
    for (const Piece& piece : pieces) {
      QKSettlementChunk c{};
      std::strcpy(c.accountId, piece.account);
      std::snprintf(c.tradingDay, sizeof c.tradingDay, "%s", piece.day);
      c.chunkIndex = piece.index;
      c.chunkCount = piece.count;
      c.last = piece.last ? 1 : 0;
      c.bytes = static_cast<int32_t>(piece.bytes.size());
      std::memcpy(c.data, piece.bytes.data(), piece.bytes.size());
      chunks.push_back(c);
    }
    push(p, 340, chunks);
  }
};

TEST_F(SettlementPaneTest, PiecesJoinInOrderForTheAccountAskedForOnly) {
  logIn("A2");
  logIn("A1");
  const std::string full = filler(8065);
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
    std::string shownText;  // GBK
    std::string kept;       // what "保存" would write
  } cases[] = {
      {"8064 bytes in one piece", {{"A1", 0, 1, true, full.substr(0, 8064)}}, full.substr(0, 8064), full.substr(0, 8064)},
      {"8065 bytes in two", {{"A1", 0, 2, false, full.substr(0, 8064)}, {"A1", 1, 2, true, full.substr(8064)}}, full, full},
      {"another account's pieces are ignored",
       {{"A2", 0, 1, true, "other"}, {"A1", 0, 1, true, "mine"}}, "mine", "mine"},
      {"a repeated piece is out of order and ends the answer",
       {{"A1", 0, 2, false, "x"}, {"A1", 0, 2, false, "x"}, {"A1", 1, 2, true, "y"}},
       utf8ToAcpString("结算单分块乱序(期望 1, 收到 0), 请重试"), ""},
      {"a second piece first", {{"A1", 1, 2, true, "y"}, {"A1", 0, 2, false, "x"}},
       utf8ToAcpString("结算单分块乱序(期望 0, 收到 1), 请重试"), ""},
      {"no statement", {{"A1", 0, 0, true, ""}}, utf8ToAcpString("未取到结算单(该交易日无数据)"), ""},
      {"the broker's query failed", {{"A1", 0, kFailedQueryChunkCount, true, ""}},
       utf8ToAcpString("结算单查询失败: 柜台未应答或拒绝了查询, 请重试"), ""},
  };
  CDockingCTPSettlementWnd* p = make();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->accounts().ids, (std::vector<std::string>{"A1", "A2"}));
  EXPECT_EQ(p->accounts().selectedId(), "A1") << "with an empty filter the smallest id";
  setDay(p, 2024, 2, 29);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(query(p));
    EXPECT_EQ(shown(p), utf8ToAcpString("查询中…"));
    const QKCommand sent = command_->last();
    EXPECT_EQ(sent.code, 324);
    EXPECT_STREQ(sent.accountId, "A1");
    ASSERT_NO_FATAL_FAILURE(feed(p, c.pieces));
    EXPECT_EQ(shown(p), asShown(c.shownText));
    EXPECT_EQ(p->assembly().text(), c.kept);
  }
}

TEST_F(SettlementPaneTest, AFinishedStatementTakesNoSeriesNobodyAskedForAndAnotherDaysPiecesAreIgnored) {
  logIn("A1");
  CDockingCTPSettlementWnd* p = make();
  ASSERT_NE(p, nullptr);
  setDay(p, 2024, 2, 29);
  ASSERT_NO_FATAL_FAILURE(query(p));
  ASSERT_NO_FATAL_FAILURE(feed(p, {{"A1", 0, 1, true, "statement", "20240228"}}));
  EXPECT_EQ(shown(p), utf8ToAcpString("查询中…")) << "a piece of another day's statement";
  EXPECT_EQ(p->assembly().text(), "");
  ASSERT_NO_FATAL_FAILURE(feed(p, {{"A1", 0, 2, false, "first "}, {"A1", 1, 2, true, "second"}}));
  EXPECT_EQ(p->assembly().text(), "first second");
  EXPECT_TRUE(p->saveButton().enabled);

  // A series that another query of the account started, and one saying there is no statement.
  ASSERT_NO_FATAL_FAILURE(feed(p, {{"A1", 0, 2, false, "first "}, {"A1", 1, 2, true, "second"}}));
  ASSERT_NO_FATAL_FAILURE(feed(p, {{"A1", 0, 0, true, ""}}));
  EXPECT_EQ(p->assembly().text(), "first second");
  EXPECT_EQ(shown(p), "first second");
  EXPECT_TRUE(p->saveButton().enabled);
}

TEST_F(SettlementPaneTest, ARefusedQueryShowsItsCodeAndNoAccountSaysSo) {
  CDockingCTPSettlementWnd* p = make();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->accounts().selector.shownText(), utf8ToAcpString("(无已登录账户)"));
  p->query();
  EXPECT_EQ(shown(p), utf8ToAcpString("没有已登录账户"));
  EXPECT_TRUE(command_->codes().empty());

  // The pane hears of the log-in (which also outdates what it asked before).
  ASSERT_NO_FATAL_FAILURE(logInWhileOpen(p, "A1"));
  EXPECT_EQ(p->accounts().selectedId(), "A1");
  command_->responder = [](const QKCommand& c) {
    return proxy_test::AnsweringCommandTransport::response(c.code == 324 ? 1010 : 0, "not ready");
  };
  ASSERT_NO_FATAL_FAILURE(query(p));
  EXPECT_EQ(shown(p), utf8ToAcpString("结算单查询失败(错误码 1010)"));
  ASSERT_NO_FATAL_FAILURE(feed(p, {{"A1", 0, 1, true, "late"}}));
  EXPECT_EQ(shown(p), utf8ToAcpString("结算单查询失败(错误码 1010)")) << "the refused query ended the answer";
}

TEST_F(SettlementPaneTest, SaveWritesTheBytesAsReceived) {
  logIn("A1");
  CDockingCTPSettlementWnd* p = make();
  ASSERT_NE(p, nullptr);
  setDay(p, 2024, 2, 29);
  const std::filesystem::path dir = std::filesystem::path(OutputPath("settlement_save"));
  std::filesystem::create_directories(dir);
  std::vector<std::string> asked;
  std::optional<std::u16string> answer;
  SetDialogTestResponder([&](std::u16string_view q) {
    asked.push_back(platform::os::utf16ToUtf8(q));
    return answer;
  });

  // Nothing joined yet: no dialog.
  p->save();
  EXPECT_TRUE(asked.empty());

  // Bytes of every kind, line ends of both kinds and no final one: written exactly.
  std::string statement = filler(8064) + std::string("\n\x01\x80\xff", 4) + "tail";
  ASSERT_NO_FATAL_FAILURE(query(p));
  ASSERT_NO_FATAL_FAILURE(feed(p, {{"A1", 0, 2, false, statement.substr(0, 8064)}, {"A1", 1, 2, true, statement.substr(8064)}}));
  const std::filesystem::path file = dir / "statement.txt";
  answer = file.u16string();
  p->save();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "save:结算单_A1_20240229.txt");
  std::ifstream in(file, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, statement);

  // A file that cannot be created loses nothing: the statement stays for another try.
  answer = (dir / "missing" / "statement.txt").u16string();
  p->save();
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  EXPECT_EQ(p->assembly().text(), statement);

  // An answer still waiting for its last piece is not offered: nothing asked, nothing written.
  EXPECT_TRUE(p->saveButton().enabled);
  ASSERT_NO_FATAL_FAILURE(query(p));
  EXPECT_FALSE(p->saveButton().enabled);
  ASSERT_NO_FATAL_FAILURE(feed(p, {{"A1", 0, 3, false, "part"}}));
  EXPECT_FALSE(p->saveButton().enabled);
  answer = (dir / "partial.txt").u16string();
  p->save();
  EXPECT_EQ(takeBox(), "提示|没有可保存的结算单内容");
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(dir / "partial.txt"));
  std::filesystem::remove_all(dir);
}

TEST_F(SettlementPaneTest, SavedStateBringsBackTheAccountAndAValidDayOnly) {
  logIn("A1");
  logIn("A2");
  CDockingCTPSettlementWnd* p = make();
  ASSERT_NE(p, nullptr);
  setDay(p, 2023, 7, 1);
  struct Case {
    const char* filter;
    const char* day;
    const char* expectedDay;
    const char* selected;
    const char* shownChoice;
  } cases[] = {
      {"A2", "20240229", "20240229", "A2", "A2"},
      {"A2", "2024022", "20230701", "A2", "A2"},
      {"A2", "2024a229", "20230701", "A2", "A2"},
      {"A2", "20230230", "20230701", "A2", "A2"},
      {"B9", "20240101", "20240101", "", "B9 (未登录)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    setDay(p, 2023, 7, 1);
    Json::Value state;
    state["accountFilter"] = c.filter;
    state["settlement"]["tradingDay"] = c.day;
    p->loadState(state);
    EXPECT_EQ(p->tradingDay(), c.expectedDay);
    EXPECT_EQ(p->accounts().selectedId(), c.selected);
    EXPECT_EQ(p->accounts().selector.shownText(), utf8ToAcpString(c.shownChoice));
    Json::Value saved;
    p->saveState(saved);
    EXPECT_EQ(saved["accountFilter"].asString(), c.filter);
    EXPECT_EQ(saved["settlement"]["tradingDay"].asString(), c.expectedDay);
  }
  // Without a filter the chosen account is what is kept; a file name never takes a path or a
  // control character from it.
  Json::Value state;
  state["accountFilter"] = "";
  p->loadState(state);
  Json::Value saved;
  p->saveState(saved);
  EXPECT_EQ(saved["accountFilter"].asString(), "A1");
  logIn("..\\a/b\tc");
  p->applyAccountFilter("..\\a/b\tc");
  setDay(p, 2024, 2, 29);
  EXPECT_EQ(p->defaultFileName(), "结算单_..abc_20240229.txt");
}

TEST_F(SettlementPaneTest, PicturesAtBothScales) {
  logIn("A1");
  struct Case {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 640, 260}, "settlement_pane"}, {{1400, 100, 2360, 490}, "settlement_pane_150"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    SetCursorPos(3000, 3000);
    CDockingCTPSettlementWnd* p = make(c.where);
    ASSERT_NE(p, nullptr);
    setDay(p, 2024, 2, 29);
    ASSERT_NO_FATAL_FAILURE(query(p));
    ASSERT_NO_FATAL_FAILURE(feed(p, {{"A1", 0, 1, true, utf8ToAcpString("交易日: 20240229\r\n期初结存 100000.00\r\n")}}));
    SetFocus(nullptr);
    InvalidateRect(p->hwnd(), nullptr, false);
    expectPicture(c.where, c.picture, 40, 800);
    p->destroyWindow();
  }
}

}  // namespace

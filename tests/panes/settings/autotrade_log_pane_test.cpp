// The auto-trade log pane offscreen: the line texts, only the shown auto-trade's lines (in every pane
// that shows it), the title, the oldest lines giving way at the text limit, copying the whole log and
// a read-only view; the pictures at 1.0 and 1.5 with a line of each colour.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "autotrade_list_fixture.h"
#include "panes/settings/autotrade/autotrade_log_pane.h"
#include "platform/ui/clipboard.h"
#include "transport/proxy/proxy_messages.h"

namespace {

using namespace autotrade_list_test;
namespace ps = panes::settings;
using ps::CDockingCTPAutotradeLogWnd;

// Feeds hand-built line messages to log panes and compares the text their views then hold. The
// line format is checked first without a window, because formatAutotradeLogLine only turns a
// message into GBK text. The window tests share one path: open() creates a pane and gives it a
// record, hand() sends it a message, and textOf() reads the view back as UTF-8. The record has to
// come first, since a line is matched against the id of the auto-trade shown.
constexpr int32_t kAt093005 = 1704418205;  // 2024-01-05 09:30:05 China time

// The zeroed message and the copy limit of one byte less than the field keep the text terminated;
// a longer string is cut silently.
ProxyLogMessage lineOf(int64_t id, int32_t level, const std::string& utf8, int32_t time = kAt093005) {
  ProxyLogMessage m;
  std::memset(&m, 0, sizeof m);
  m.autotradeId = id;
  m.word0 = time;
  m.level = level;
  std::memcpy(m.text, utf8.data(), std::min(utf8.size(), sizeof m.text - 1));  // the back end's UTF-8
  return m;
}

TEST(AutotradeLogPaneLines, TimeLevelAndTextMakeTheLine) {
  // An unlabelled level such as 7 still gives a line: the label is empty, but the space and colon
  // around it stay.
  struct Case {
    int32_t level;
    const char* text;
    const char* shown;
  } cases[] = {
      {2, "T", "09:30:05 警告: T\r\n"},
      {3, "下单失败", "09:30:05 错误: 下单失败\r\n"},
      {0, "x", "09:30:05 调试: x\r\n"},
      {7, "T", "09:30:05 : T\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::os::gbkToUtf8(ps::formatAutotradeLogLine(lineOf(1, c.level, c.text))), c.shown);
  // In GBK bytes: 8 for the time, 1 space, 4 for the label, 2 for the colon and space, 1023 of
  // text and 2 for CR LF make 1040.
  EXPECT_EQ(ps::formatAutotradeLogLine(lineOf(1, 1, std::string(1023, 'a'))).size(), 1040u) << "a full text is kept";
}

class AutotradeLogPaneTest : public AutotradeListTest {
 protected:
  void SetUp() override {
    AutotradeListTest::SetUp();
    ps::registerAutotradeLogPaneType();
  }
  CDockingCTPAutotradeLogWnd* open(int64_t id, RECT r = RECT{0, 0, 520, 200}) {
    auto& host = top(r);
    auto* p = static_cast<CDockingCTPAutotradeLogWnd*>(
        createPaneByType(ps::kAutotradeLogPaneType, u"log", 3200 + static_cast<int>(made_.size()), host.hwnd()));
    if (p == nullptr) return nullptr;
    made_.push_back(p->hwnd());
    MoveWindow(p->hwnd(), 0, 0, r.right - r.left, r.bottom - r.top, false);
    ShowWindow(p->hwnd(), SW_SHOW);
    // The title is built from these values: sequence 7, the contract name set below, period 8
    // (5分钟) and type 1 (公式交易).
    AutotradeRow record = rowOf({id, 7, "8001", "rb2410", 1, 1, 1, 0, 0});
    std::strcpy(record.contractName, platform::os::utf8ToGbk("螺纹2410").c_str());
    p->showAutotrade(nullptr, &record);
    return p;
  }
  // The main frame's hand-over: every log pane is sent the line.
  void hand(const std::vector<CDockingCTPAutotradeLogWnd*>& panes, const ProxyLogMessage& line) {
    // SendMessage returns once the pane has handled the line, so passing the address of a caller's
    // temporary works; a posted message would outlive it.
    for (auto* p : panes) SendMessage(p->hwnd(), 0xC01, 0, reinterpret_cast<LPARAM>(&line));
  }
  static std::string textOf(const CDockingCTPAutotradeLogWnd* p) {
    return platform::os::utf16ToUtf8(GetWindowText(p->view()));
  }
};

TEST_F(AutotradeLogPaneTest, OnlyTheShownAutotradesLinesAppearInEveryPaneShowingIt) {
  CDockingCTPAutotradeLogWnd* a = open(77);
  CDockingCTPAutotradeLogWnd* b = open(77, RECT{0, 220, 520, 420});
  CDockingCTPAutotradeLogWnd* other = open(78, RECT{0, 440, 520, 640});
  ASSERT_TRUE(a && b && other);
  EXPECT_EQ(platform::os::utf16ToUtf8(GetWindowText(a->hwnd())), "算法交易日志-7-螺纹2410-5分钟-公式交易");
  hand({a, b, other}, lineOf(77, 2, "第一行"));
  hand({a, b, other}, lineOf(79, 1, "别人的"));
  hand({a, b, other}, lineOf(77, 1, "第二行"));
  for (auto* p : {a, b}) EXPECT_EQ(textOf(p), "09:30:05 警告: 第一行\n09:30:05 信息: 第二行\n");
  EXPECT_EQ(textOf(other), "");
  // Without a record no line is taken.
  other->showAutotrade(nullptr, nullptr);
  EXPECT_EQ(platform::os::utf16ToUtf8(GetWindowText(other->hwnd())), "算法交易日志");
  // Id 78 is the one this pane showed a moment ago, so a pane that still remembered it would take
  // the line.
  hand({other}, lineOf(78, 1, "x"));
  EXPECT_EQ(textOf(other), "");
}

TEST_F(AutotradeLogPaneTest, AtTheTextLimitTheOldestLinesGiveWayToTheNewest) {
  CDockingCTPAutotradeLogWnd* p = open(77);
  ASSERT_NE(p, nullptr);
  // Time 8, space 1, label 2, colon and space 2, text 5 and CR LF 2 make 20. The text read back
  // has a bare line feed, so there each line counts 19.
  p->setTextLimit(60);  // three lines of 20 characters
  for (int k = 1; k <= 5; ++k) hand({p}, lineOf(77, 1, "line" + std::to_string(k)));
  EXPECT_EQ(textOf(p), "09:30:05 信息: line3\n09:30:05 信息: line4\n09:30:05 信息: line5\n");
  // This line alone is longer than the limit of 60, so dropping older lines is not enough and its
  // own start must go too.
  hand({p}, lineOf(77, 1, std::string(80, 'z')));
  const std::string shown = textOf(p);
  EXPECT_LE(shown.size(), 60u);
  EXPECT_EQ(shown.back(), '\n') << "the newest line's end shows";
}

TEST_F(AutotradeLogPaneTest, CtrlAAndCtrlCCopyTheWholeLogAndTypingChangesNothing) {
  CDockingCTPAutotradeLogWnd* p = open(77);
  ASSERT_NE(p, nullptr);
  hand({p}, lineOf(77, 1, "一"));
  hand({p}, lineOf(77, 3, "二"));
  SetFocus(p->view());
  // The typed letter goes to the focused view before the copy, so an editable view would show it
  // in the final text.
  uit::KeyPress('Q');
  uit::KeyPress('A', uit::Ctrl);
  uit::KeyPress('C', uit::Ctrl);
  EXPECT_EQ(platform::os::utf16ToUtf8(GetClipboardText(CF_UNICODETEXT).value_or(u"")), textOf(p));
  EXPECT_EQ(textOf(p), "09:30:05 信息: 一\n09:30:05 错误: 二\n");
}

TEST_F(AutotradeLogPaneTest, PicturesAtBothScales) {
  struct Case {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 520, 200}, "autotrade_log_pane"}, {{1400, 100, 2180, 400}, "autotrade_log_pane_150"}};
  // The second rectangle is 780 by 300, which is 520 by 200 at scale 1.5, so both pictures have
  // the same layout.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    SetCursorPos(3000, 3000);
    CDockingCTPAutotradeLogWnd* p = open(77, c.where);
    ASSERT_NE(p, nullptr);
    for (int level : {1, 2, 3, 7}) hand({p}, lineOf(77, level, "开仓信号 rb2410 第" + std::to_string(level) + "条"));
    expectPicture(c.where, c.picture, 40, 800);
    DestroyWindow(p->hwnd());
  }
}

}  // namespace

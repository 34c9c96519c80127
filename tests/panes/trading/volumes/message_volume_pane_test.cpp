// The message volume pane offscreen, on a proxy with scripted 902 answers and pushes fed as the stream
// would: rows in account, volume and contract order, a failed query keeping what is shown, rows of a
// logged-out account dropped, the account column following the logins, pushes merged at the redraw
// and reordered by the sort tick, the gear opening the risk-control pane; the pictures at 1.0 and 1.5.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/command_result_notice.h"
#include "backend/worker/message_volume.h"
#include "core/code_page.h"
#include "panes/trading/volumes/message_volume_pane.h"
#include "panes/trading/volumes/risk_limit_opener.h"
#include "platform/ui/input.h"
#include "trading_pane_fixture.h"

namespace {

using namespace trading_pane_test;
using panes::trading::CDockingMessageVolumeWnd;
using panes::trading::MessageVolumeRow;

struct Counts {
  const char* contract;
  int32_t orders, cancels, trades, fak, volume, over;
};

QKResponse volumeAnswer(const std::vector<Counts>& rows) {
  std::vector<unsigned char> body(24 + sizeof(QKMessageVolumeRow) * rows.size());
  const int32_t n = static_cast<int32_t>(rows.size());
  const int32_t header[6] = {24, static_cast<int32_t>(sizeof(QKMessageVolumeRow)), n, n, 0, 0};
  std::memcpy(body.data(), header, sizeof header);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    QKMessageVolumeRow r{};
    std::strncpy(r.contract, rows[i].contract, sizeof r.contract - 1);
    r.orderCount = rows[i].orders;
    r.cancels = rows[i].cancels;
    r.filledCount = rows[i].trades;
    r.fakCancelCount = rows[i].fak;
    r.total = rows[i].volume;
    r.limitReached = rows[i].over;
    std::memcpy(body.data() + 24 + i * sizeof r, &r, sizeof r);
  }
  return proxy_test::AnsweringCommandTransport::response(0, "", body.data(), static_cast<int32_t>(body.size()));
}

QKContractMessageVolumeUpdate pushOf(const char* account, const Counts& c) {
  QKContractMessageVolumeUpdate u{};
  std::strncpy(u.accountId, account, sizeof u.accountId - 1);
  std::strncpy(u.contract, c.contract, sizeof u.contract - 1);
  u.orderCount = c.orders;
  u.cancels = c.cancels;
  u.filledCount = c.trades;
  u.fakCancelCount = c.fak;
  u.total = c.volume;
  u.limitReached = c.over;
  return u;
}

std::vector<std::string> keysOf(const std::vector<MessageVolumeRow>& rows) {
  std::vector<std::string> keys;
  for (const MessageVolumeRow& r : rows) keys.push_back(r.accountId + "/" + r.contract + "/" + std::to_string(r.messageVolume));
  return keys;
}

class MessageVolumePaneTest : public TradingPaneTest {
 protected:
  void SetUp() override {
    TradingPaneTest::SetUp();
    panes::trading::registerMessageVolumePaneType();
    panes::trading::installRiskLimitPaneOpener([this] { ++opened_; });
    kept_ = noticeServices();
    NoticeServices capture = kept_;
    capture.postToMainWindow = [this](std::unique_ptr<UiNotice>& n) {
      notices_.push_back(acpToUtf8(n->text));
      n.reset();
      return true;
    };
    installNoticeServices(capture);
    answers_["8001"] = volumeAnswer({{"rb2405", 3, 1, 2, 0, 4, 0}, {"ag2406", 9, 3, 1, 1, 12, 1}, {"al2405", 2, 2, 0, 0, 4, 0}});
    answers_["7001"] = volumeAnswer({{"IF2403", 1, 0, 1, 0, 1, 0}});
    command_->responder = [this](const QKCommand& c) {
      const std::string account(c.accountId, strnlen(c.accountId, sizeof c.accountId));
      std::lock_guard<std::mutex> guard(answersLock_);
      const auto it = answers_.find(account);
      return c.code == 902 && it != answers_.end() ? it->second : proxy_test::AnsweringCommandTransport::response(1);
    };
  }
  void TearDown() override {
    panes::trading::installRiskLimitPaneOpener({});
    installNoticeServices(kept_);
    TradingPaneTest::TearDown();
  }
  void answer(const char* account, QKResponse r) {
    std::lock_guard<std::mutex> guard(answersLock_);
    answers_[account] = r;
  }
  // Opens the pane and waits until every logged-in account's query came back.
  CDockingMessageVolumeWnd* open(std::size_t accounts, RECT r = RECT{0, 0, 520, 220}) {
    auto* p = make<CDockingMessageVolumeWnd>(panes::trading::kMessageVolumePaneType, r);
    if (p == nullptr) return nullptr;
    EXPECT_TRUE(PumpUntil([&] { return p->answersTaken() >= accounts; }, 30000));
    return p;
  }
  void feed(CDockingMessageVolumeWnd* p, const std::vector<QKContractMessageVolumeUpdate>& pushes) {
    const uint64_t before = p->pushesMerged();
    for (const auto& u : pushes)
      proxy_->onCodedEvent(230, reinterpret_cast<const unsigned char*>(&u), static_cast<int>(sizeof u));
    ASSERT_TRUE(PumpUntil([&] { return p->pushesMerged() >= before + pushes.size(); }, 30000));
  }
  std::mutex answersLock_;
  std::map<std::string, QKResponse> answers_;
  int opened_ = 0;
  NoticeServices kept_;
  std::vector<std::string> notices_;
};

TEST_F(MessageVolumePaneTest, RowsFollowQueriesAndLogins) {
  logIn("8001");
  logIn("7001");
  CDockingMessageVolumeWnd* p = open(2);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(notices_.empty());
  EXPECT_TRUE(p->multiAccount());
  EXPECT_EQ(p->table().columns.size(), 8u);
  EXPECT_EQ(keysOf(p->rows()),
            (std::vector<std::string>{"7001/IF2403/1", "8001/ag2406/12", "8001/al2405/4", "8001/rb2405/4"}));
  EXPECT_EQ(p->table().rowCount, 4);

  // A failed query keeps the account's rows; the other account's answer still applies.
  answer("8001", proxy_test::AnsweringCommandTransport::response(1004));
  answer("7001", volumeAnswer({{"IF2403", 5, 1, 2, 0, 6, 1}}));
  uint64_t before = p->answersTaken();
  p->onDataChanged();
  ASSERT_TRUE(PumpUntil([&] { return p->answersTaken() >= before + 2; }, 30000));
  EXPECT_EQ(keysOf(p->rows()),
            (std::vector<std::string>{"7001/IF2403/6", "8001/ag2406/12", "8001/al2405/4", "8001/rb2405/4"}));
  ASSERT_EQ(notices_.size(), 1u) << "the failed query is said, the answered one is not";
  EXPECT_EQ(notices_[0], "信息量监控: 账户 8001 查询失败(错误码 1004), 表中仍是上次收到的数, 账户重新登录后再查");

  // Logging 7001 out drops its rows and the account column.
  QKAccountListUpdate out{};
  std::strcpy(out.accountId, "7001");
  out.kind = 2;
  proxy_->onAccountListUpdate(out);
  before = p->answersTaken();
  p->onDataChanged();
  ASSERT_TRUE(PumpUntil([&] { return p->answersTaken() >= before + 1; }, 30000));
  EXPECT_FALSE(p->multiAccount());
  EXPECT_EQ(p->table().columns.size(), 7u);
  EXPECT_EQ(keysOf(p->rows()), (std::vector<std::string>{"8001/ag2406/12", "8001/al2405/4", "8001/rb2405/4"}));
  EXPECT_EQ(p->table().rowCount, 3);
}

TEST_F(MessageVolumePaneTest, PushesMergeAtRedrawAndSortOnTick) {
  logIn("8001");
  CDockingMessageVolumeWnd* p = open(1);
  ASSERT_NE(p, nullptr);
  // An overwrite that raises al2405 above ag2406, a new contract and a push for an unknown account
  // (pushes are not filtered).
  feed(p, {pushOf("8001", {"al2405", 10, 5, 3, 1, 15, 1}), pushOf("8001", {"cu2405", 1, 0, 0, 0, 1, 0}),
           pushOf("9001", {"ni2405", 2, 0, 0, 0, 2, 0})});
  EXPECT_TRUE(p->needsSort());
  EXPECT_EQ(p->table().rowCount, 5);
  EXPECT_EQ(keysOf(p->rows()), (std::vector<std::string>{"8001/ag2406/12", "8001/al2405/15", "8001/rb2405/4",
                                                          "8001/cu2405/1", "9001/ni2405/2"}));
  p->sortTick();
  EXPECT_FALSE(p->needsSort());
  EXPECT_EQ(keysOf(p->rows()), (std::vector<std::string>{"8001/al2405/15", "8001/ag2406/12", "8001/rb2405/4",
                                                          "8001/cu2405/1", "9001/ni2405/2"}));
  EXPECT_EQ(p->rows()[0].overLimit, 1);
  // A push that leaves the volume as it was changes the counts in place and needs no sort.
  feed(p, {pushOf("8001", {"rb2405", 4, 0, 3, 0, 4, 0})});
  EXPECT_FALSE(p->needsSort());
  EXPECT_EQ(p->rows()[2].orderCount, 4);
  EXPECT_EQ(p->rows()[2].tradeCount, 3);
}

TEST_F(MessageVolumePaneTest, GearOpensTheRiskLimitPane) {
  logIn("8001");
  CDockingMessageVolumeWnd* p = open(1);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->headerBar(), nullptr);
  ASSERT_FALSE(p->headerBar()->buttons().empty());
  EXPECT_EQ(p->headerBar()->buttons().back()->iconId, 395);
  SendMessage(p->hwnd(), ui::docking::kHeaderButtonMessage, 0, p->headerBar()->buttons().back()->id);
  EXPECT_EQ(opened_, 1);
}

TEST_F(MessageVolumePaneTest, PicturesAtBothScales) {
  logIn("8001");
  logIn("7001");
  struct Case {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 520, 220}, "message_volume_pane"}, {{1400, 100, 2180, 430}, "message_volume_pane_150"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    SetCursorPos(3000, 3000);
    CDockingMessageVolumeWnd* p = open(2, c.where);
    ASSERT_NE(p, nullptr);
    InvalidateRect(p->hwnd(), nullptr, false);
    p->table().refresh();
    expectPicture(c.where, c.picture, 40, 800);
    DestroyWindow(p->hwnd());
  }
}

}  // namespace

// The login list's window offscreen against the real back end on the paper CTP: its picture at scales
// 1.0 and 1.5 with the paper account ticked beside a CTP account; a click on the paper account's tick
// unticks the other, "连接" logs it in and the window ends with OK, the close glyph, "关闭" and Esc are
// refused while the run goes on; Enter with nothing ticked shows "登录失败" and keeps the window; a
// delete answered "否" keeps the account, one answered "是" rebuilds the rows (later account events
// name no freed row); a column resize writes the state file. Against a back end that refuses one
// command, the list, delete and anchor failures show on the status line and lose no row or choice.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "answering_pages.h"
#include "app/json_files.h"
#include "app/shell_services.h"
#include "backend/account_commands.h"
#include "backend/account_lifecycle.h"
#include "contract/frontend_account_list.h"
#include "core/code_page.h"
#include "panes/settings/login/login_list_wnd.h"
#include "paper_ui_fixture.h"
#include "platform/os/code_page.h"
#include "platform/os/os_test_dir.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/testing.h"
#include "proxy_test_support.h"
#include "shared/records/ctp_account.h"
#include "transport/proxy/session_records.h"

namespace {

using namespace settings_ui_test;
using panes::settings::CUserLoginAccountList;

// The window's helpers; the back end is the derived fixture's.
class LoginListUiTest : public PaperUiTest {
 protected:
  void SetUp() override {
    SettingsUiTest::SetUp();
    savedUser_ = signedInUser();
  }
  void TearDown() override {
    list_.reset();
    if (tillerbay::frontendAccountList) tillerbay::clearAccountList(*tillerbay::frontendAccountList);
    PaperUiTest::TearDown();
  }
  // The window on the given screen area, its rows loaded from the back end.
  CUserLoginAccountList& open(const RECT& place) {
    list_ = std::make_unique<CUserLoginAccountList>(LoginListState::pathUnder(dir_.path()));
    EXPECT_TRUE(list_->createWindow(&place));
    list_->refreshAccounts();
    PumpFor(5);
    return *list_;
  }
  std::size_t rowOf(const char* id) {
    for (std::size_t i = 0; i < list_->selection().size(); ++i)
      if (std::strcmp(list_->selection().account(i)->id, id) == 0) return i;
    ADD_FAILURE() << id << " is not listed";
    return 0;
  }
  // A click in the middle of a row's cell, through the table's own mouse handling.
  void clickCell(std::size_t index, int column) {
    const UiScaleScope scale(list_->table().hwnd());  // the table's geometry at its monitor's scale
    const RECT cell = list_->table().cellRect(static_cast<int32_t>(index + 1), column);
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    SendMessage(list_->table().hwnd(), WM_LBUTTONDOWN, 0x0001, at);
    SendMessage(list_->table().hwnd(), WM_LBUTTONUP, 0, at);
  }
  static void click(HWND button) {
    SendMessage(button, WM_LBUTTONDOWN, 0x0001, MAKELPARAM(5, 5));
    SendMessage(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  }
  bool key(WPARAM vk) {
    MSG m{list_->hwnd(), WM_KEYDOWN, vk, 0, 0, {}};
    return list_->preTranslateMessage(m);
  }

  OsTestDir dir_;
  std::unique_ptr<CUserLoginAccountList> list_;
};

class LoginListWindowTest : public LoginListUiTest {
 protected:
  void SetUp() override {
    LoginListUiTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(bootPaper(29651, 29652));
  }
};

TEST_F(LoginListWindowTest, LoginListPicturesAtBothScalesWithThePaperAccountTicked) {
  const struct {
    RECT place;
    const char* picture;
  } cases[] = {{{40, 40, 720, 400}, "login_list"}, {{1340, 40, 2360, 580}, "login_list_150"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    SetCursorPos(3000, 3000);
    CUserLoginAccountList& list = open(c.place);
    ASSERT_EQ(list.selection().size(), 2u);
    const std::size_t far = rowOf("ctp-far"), paper = rowOf(kPaperAccountId);
    clickCell(far, CUserLoginAccountList::kLogin);
    EXPECT_TRUE(list.selection().ticked(far));
    clickCell(paper, CUserLoginAccountList::kLogin);
    EXPECT_TRUE(list.selection().ticked(paper));
    EXPECT_FALSE(list.selection().ticked(far)) << "the simulated account logs in alone";
    RECT r;
    GetWindowRect(list.hwnd(), &r);
    expectPicture(r, c.picture, 40, 600);
    clickCell(paper, CUserLoginAccountList::kLogin);  // leaves no remembered tick to the next case
  }
}

TEST_F(LoginListWindowTest, LoginListConnectLogsThePaperAccountInAndEndsWithOkRefusingACloseMeanwhile) {
  CUserLoginAccountList& list = open(RECT{40, 40, 720, 400});
  click(list.connectButton().hwnd());
  EXPECT_FALSE(list.loginRunning()) << "nothing ticked: 连接 does nothing";

  clickCell(rowOf(kPaperAccountId), CUserLoginAccountList::kLogin);
  click(list.connectButton().hwnd());
  ASSERT_TRUE(list.loginRunning());
  SendMessage(list.hwnd(), WM_LBUTTONDOWN, 0x0001,
              MAKELPARAM((list.closeRect().left + list.closeRect().right) / 2, list.closeRect().top + 2));
  click(list.closeButton().hwnd());
  EXPECT_TRUE(key(VK_ESCAPE));
  clickCell(rowOf(kPaperAccountId), CUserLoginAccountList::kLogin);
  EXPECT_TRUE(list.selection().ticked(rowOf(kPaperAccountId))) << "the rows do not change during a run";
  ASSERT_TRUE(uit::PumpUntil([&] { return list.ended(); }, 120000));
  EXPECT_EQ(list.result(), panes::settings::kLoginListOk);
  EXPECT_EQ(list.selection().account(rowOf(kPaperAccountId))->login_attempt_state, 1);
  EXPECT_EQ(list.shownStatus(), utf8ToAcpString("正在加载合约数据…"));
}

// The list paints each row's attempt mark while the run's thread writes it.
TEST_F(LoginListWindowTest, SharedDataTheAttemptMarksArePaintedWhileTheRunWritesThem) {
  CUserLoginAccountList& list = open(RECT{40, 40, 720, 400});
  clickCell(rowOf(kPaperAccountId), CUserLoginAccountList::kLogin);
  click(list.connectButton().hwnd());
  ASSERT_TRUE(list.loginRunning());
  ASSERT_TRUE(uit::PumpUntil(
      [&] {
        RedrawWindow(list.table().hwnd(), nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return list.ended();
      },
      120000));
  EXPECT_EQ(list.selection().account(rowOf(kPaperAccountId))->loginAttemptState(), 1);
}

// Account events keep coming on the stream thread while the list, its run over, is closed.
TEST_F(LoginListWindowTest, SharedDataAccountEventsOnTheStreamThreadMeetTheListClosing) {
  CUserLoginAccountList& list = open(RECT{40, 40, 720, 400});
  clickCell(rowOf(kPaperAccountId), CUserLoginAccountList::kLogin);
  click(list.connectButton().hwnd());
  ASSERT_TRUE(list.loginRunning());
  ASSERT_TRUE(uit::PumpUntil([&] { return list.ended(); }, 120000));
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::thread events([&] {
    QKAccountConnectionEvent e{};
    std::snprintf(e.accountId, sizeof e.accountId, "%s", kPaperAccountId);
    while (!stop.load()) {
      clientProxy()->onAccountConnection(100, reinterpret_cast<const unsigned char*>(&e));
      sent.fetch_add(1);
    }
  });
  ASSERT_TRUE(uit::PumpUntil([&] { return sent.load() > 100; }, 30000));
  list_.reset();
  const int closedAt = sent.load();
  ASSERT_TRUE(uit::PumpUntil([&] { return sent.load() > closedAt + 100; }, 30000));
  stop.store(true);
  events.join();
}

TEST_F(LoginListWindowTest, LoginListEnterWithNothingTickedShowsLoginFailedAndADeclinedDeleteKeepsTheAccount) {
  CUserLoginAccountList& list = open(RECT{40, 40, 720, 400});
  EXPECT_TRUE(key(VK_RETURN));
  ASSERT_TRUE(list.loginRunning()) << "Enter starts a run even without ticks";
  ASSERT_TRUE(uit::PumpUntil([&] { return !list.loginRunning(); }, 60000));
  EXPECT_EQ(takeBox(), "登录失败|未能登录交易服务器。");
  EXPECT_FALSE(list.ended());

  clickCell(rowOf("ctp-far"), CUserLoginAccountList::kDelete);
  EXPECT_EQ(takeBox(3), "删除账户|请问你是否要删除这个账户?");
  EXPECT_EQ(list.selection().size(), 2u);
  std::vector<QKAccountConfig> rows;
  ASSERT_EQ(front_->proxy->queryAccountList(kLocalUserId, rows), 0);
  EXPECT_EQ(rows.size(), 2u);

  // A confirmed delete rebuilds the rows; account events after it name no freed account.
  clickCell(rowOf("ctp-far"), CUserLoginAccountList::kDelete);
  EXPECT_EQ(takeBox(2), "删除账户|请问你是否要删除这个账户?");
  EXPECT_EQ(list.selection().size(), 1u);
  std::string text;
  int32_t code = 0;
  ASSERT_TRUE(front_->proxy->StartAccount(kPaperAccountId, &text, &code)) << text;
  EXPECT_TRUE(uit::PumpUntil([&] { return front_->proxy->isAccountLoggedIn(kPaperAccountId); }, 60000));

  // Closing the list ends the program: it asks, a "否" keeps the list, a "是" ends it.
  EXPECT_TRUE(key(VK_ESCAPE));
  EXPECT_EQ(takeBox(3), "关闭|关闭登录列表将退出程序, 是否退出?");
  EXPECT_FALSE(list.ended());
  EXPECT_TRUE(key(VK_ESCAPE));
  EXPECT_EQ(takeBox(2), "关闭|关闭登录列表将退出程序, 是否退出?");
  EXPECT_EQ(list.result(), panes::settings::kLoginListCancel);
}

TEST_F(LoginListWindowTest, LoginListAColumnResizeWritesTheStateFile) {
  CUserLoginAccountList& list = open(RECT{40, 40, 720, 400});
  list.table().columns[CUserLoginAccountList::kExchange]->width = 120;
  list.table().saveColumnWidths();
  const Json::Value file = readJsonFile(LoginListState::pathUnder(dir_.path()));
  EXPECT_EQ(file["version"].asInt(), 1);
  EXPECT_EQ(file["tables"]["accounts"]["schema"].asString(), "columns-v1");
  EXPECT_TRUE(file["tables"]["accounts"]["widths"].isMember("exchange")) << file.toStyledString();
  EXPECT_FALSE(file.isMember("accounts")) << "no account data in the file";
}

// A back end that answers every command but `failing`, which it refuses; it lists one ticked CTP account "c1".
class LoginListFailureTest : public LoginListUiTest {
 protected:
  using Answering = proxy_test::AnsweringCommandTransport;
  void SetUp() override {
    LoginListUiTest::SetUp();
    auto transport = std::make_unique<Answering>();
    transport_ = transport.get();
    proxy_ = std::make_unique<QKClientProxy>(std::move(transport), nullptr);
    installClientProxy(proxy_.get());
  }
  void TearDown() override {
    LoginListUiTest::TearDown();
    installClientProxy(nullptr);
    proxy_.reset();
  }
  void refuse(uint16_t failing, int32_t code) {
    transport_->responder = [failing, code](const QKCommand& c) {
      if (c.code == failing) return Answering::response(code, "后端忙");
      if (c.code == 100) return page(sizeof(QKAccountConfig), &account(), 1);
      if (c.code == 110) return page(sizeof(QKAccountOption), nullptr, 0);
      if (c.code == 231) {
        MdAnchorPayload none{};
        none.header = 24;
        none.exchangeType = c.volume;
        return Answering::response(0, "", &none, sizeof none);
      }
      return Answering::response(0);
    };
  }
  static const QKAccountConfig& account() {
    static const QKAccountConfig a = [] {
      QKAccountConfig c{};
      std::snprintf(c.accountId, sizeof c.accountId, "c1");
      std::snprintf(c.userId, sizeof c.userId, "u1");
      std::snprintf(c.brokerId, sizeof c.brokerId, "9999");
      std::snprintf(c.investorId, sizeof c.investorId, "880001");
      c.isLogin = 1;
      return c;
    }();
    return a;
  }
  static QKResponse page(std::size_t recordSize, const void* row, int32_t count) {
    return answeredPage(recordSize, row, count);
  }

  Answering* transport_ = nullptr;
  std::unique_ptr<QKClientProxy> proxy_;
};

TEST_F(LoginListFailureTest, LoginListShowsAFailedListDeleteOrAnchorCommandOnItsStatusLine) {
  enum Action { kOpen, kPickAnchor, kDelete };
  const struct {
    uint16_t failing;
    int32_t code;
    Action action;
    const char* status;  // UTF-8
    std::size_t rows;
  } cases[] = {
      {100, 2009, kOpen, "读取账户列表失败: 服务端执行失败, 请检查服务端环境", 0},
      {231, 2008, kOpen, "查询行情账户失败: 后端忙", 1},
      {230, 2008, kPickAnchor, "设置行情账户失败: 后端忙", 1},
      {103, 2009, kDelete, "删除账户失败: 服务端执行失败, 请检查服务端环境", 1},
      {103, 77, kDelete, "删除账户失败: 错误码 77", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    refuse(c.failing, c.code);
    CUserLoginAccountList& list = open(RECT{40, 40, 720, 400});
    if (c.action == kPickAnchor) clickCell(0, CUserLoginAccountList::kMarketData);
    if (c.action == kDelete) {
      clickCell(0, CUserLoginAccountList::kDelete);
      EXPECT_EQ(takeBox(2), "删除账户|请问你是否要删除这个账户?");
    }
    EXPECT_EQ(platform::os::gbkToUtf8(list.shownStatus()), c.status);
    ASSERT_EQ(list.selection().size(), c.rows);
    if (c.rows > 0) {
      EXPECT_TRUE(list.selection().ticked(0) && list.selection().anchor(0)) << "the local choice stays";
    }
  }
}

}  // namespace

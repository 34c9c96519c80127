// The account editor popup, offscreen: a new account's popup with its kind choice (pictures at scales
// 1.0 and 1.5), a refused check shown in a message box with the typed rows kept, and a complete new
// account stored by the real back end on the paper CTP, the close callback told once; an edit opens
// with the credentials empty and a view-only one has a single "关闭" and saves nothing on Enter.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/account_commands.h"
#include "backend/account_lifecycle.h"
#include "backend/backend_bootstrap.h"
#include "panes/settings/accounts/account_edit_wnd.h"
#include "platform/os/code_page.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/testing.h"
#include "paper_front_end.h"
#include "settings_ui_fixture.h"
#include "transport/paper_loopback_boot.h"
#include "transport/proxy/client_proxy.h"
#include "transport/transport_factory.h"
#include "ui/controls/popups/confirm_wnd.h"

namespace {

using namespace settings_ui_test;
using panes::settings::CAccountEditWnd;

void type(CAccountEditWnd* p, int row, const char* utf8) {
  SetWindowTextW(p->edit(row).hwnd(), platform::os::utf8ToUtf16(utf8).c_str());
}

void click(HWND button) {
  SendMessage(button, WM_LBUTTONDOWN, 0x0001, MAKELPARAM(5, 5));
  SendMessage(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

// The message box the editor opened, closed with its button; its text.
std::string takeMessageBox() {
  auto* box = dynamic_cast<ui::controls::CPopupConfirmWnd*>(Window::fromHandle(GetActiveWindow()));
  if (box == nullptr) return "(no box)";
  const std::string text = box->text;
  box->closeWithResult(0);
  PumpFor(5);
  return platform::os::gbkToUtf8(text);
}

class AccountEditorPopupTest : public settings_ui_test::SettingsUiTest {};

TEST_F(AccountEditorPopupTest, ANewAccountsPopupRefusesAnEmptyNameAndKeepsWhatWasTyped) {
  struct Case {
    RECT owner;
    const char* picture;
  } cases[] = {{{0, 0, 800, 700}, "account_editor_new"}, {{1300, 0, 2500, 790}, "account_editor_new_150"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    SetCursorPos(3000, 3000);
    auto& owner = top(c.owner);
    std::vector<bool> closed;
    CAccountEditWnd* p = CAccountEditWnd::show(nullptr, 3, owner.hwnd(), [&](bool saved) { closed.push_back(saved); });
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isNew());
    EXPECT_EQ(p->kindSelector().shownText(), "ChinaStockOption");
    p->selectKind(0);
    EXPECT_EQ(p->exchangeType(), 0);
    type(p, kRowInvestor, "880001");
    RECT r;
    GetWindowRect(p->hwnd(), &r);
    expectPicture(r, c.picture, 40, 800);

    click(p->okButton().hwnd());
    EXPECT_EQ(takeMessageBox(), "账户名不能为空!");
    EXPECT_EQ(GetWindowText(p->edit(kRowInvestor).hwnd()), u"880001") << "the typed rows stay";
    EXPECT_TRUE(closed.empty());
    click(p->cancelButton().hwnd());
    PumpFor(5);
    EXPECT_EQ(closed, std::vector<bool>{false});
  }
}

TEST_F(AccountEditorPopupTest, ACompleteAccountIsStoredByTheBackEndAndAnEditStartsWithoutCredentials) {
  settings_paper_test::PaperFrontEnd front;
  ASSERT_NO_FATAL_FAILURE(front.boot(29631, 29632));
  QKClientProxy* proxy = front.proxy.get();
  auto& owner = top(RECT{0, 0, 800, 700});

  std::vector<bool> closed;
  CAccountEditWnd* p = CAccountEditWnd::show(nullptr, 0, owner.hwnd(), [&](bool saved) { closed.push_back(saved); });
  ASSERT_NE(p, nullptr);
  type(p, kRowAccountName, "新账户");
  type(p, kRowInvestor, "880002");
  type(p, kRowPassword, "pw");
  type(p, kRowPasswordAgain, "pw");
  type(p, kRowBrokerId, "9999");
  type(p, kRowTradeAddress, " 127.0.0.1:41205 ");
  type(p, kRowMdAddress, "tcp://127.0.0.1:41213");
  SetFocus(p->edit(kRowMdAddress).hwnd());
  MSG enter{p->edit(kRowMdAddress).hwnd(), WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  EXPECT_TRUE(p->preTranslateMessage(enter));
  ASSERT_TRUE(uit::PumpUntil([&] { return !closed.empty(); }, 10000));
  EXPECT_EQ(closed, std::vector<bool>{true});

  std::vector<QKAccountConfig> rows;
  ASSERT_EQ(proxy->queryAccountList("", rows), 0);
  const QKAccountConfig* saved = nullptr;
  for (const QKAccountConfig& r : rows)
    if (std::string(r.investorId) == "880002") saved = &r;
  ASSERT_NE(saved, nullptr);
  EXPECT_STREQ(saved->accountName, "新账户");
  EXPECT_STREQ(saved->tradeAddress, "tcp://127.0.0.1:41205");

  // The edit of the stored account: its credentials are not shown; a view-only one only closes.
  closed.clear();
  CAccountEditWnd* edit = CAccountEditWnd::show(saved, 0, owner.hwnd(), [&](bool s) { closed.push_back(s); });
  ASSERT_NE(edit, nullptr);
  EXPECT_FALSE(edit->isNew());
  EXPECT_TRUE(GetWindowText(edit->edit(kRowPassword).hwnd()).empty());
  EXPECT_EQ(GetWindowText(edit->edit(kRowInvestor).hwnd()), u"880002");
  click(edit->cancelButton().hwnd());
  PumpFor(5);
  CAccountEditWnd* view = CAccountEditWnd::show(saved, 0, owner.hwnd(), [&](bool s) { closed.push_back(s); }, true);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->okButton().hwnd(), nullptr) << "a single close button";
  MSG viewEnter{view->edit(0).hwnd(), WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  EXPECT_TRUE(view->preTranslateMessage(viewEnter));
  PumpFor(5);
  EXPECT_EQ(closed, (std::vector<bool>{false, false}));
}

}  // namespace

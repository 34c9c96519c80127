// The change-password pane, offscreen: without a logged-in account the choice is empty and a confirm
// is refused; with the paper account logged in on the real back end the checks come in order on the
// message line, each focusing its edit, the kind and the eyes toggle only themselves, and a complete
// change shows the back end's answer; the pictures at scales 1.0 and 1.5.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backend/account_lifecycle.h"
#include "backend/backend_bootstrap.h"
#include "core/code_page.h"
#include "panes/settings/accounts/change_password_pane.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/testing.h"
#include "paper_front_end.h"
#include "settings_ui_fixture.h"
#include "transport/paper_loopback_boot.h"
#include "transport/proxy/client_proxy.h"
#include "transport/transport_factory.h"

namespace {

using namespace settings_ui_test;
using panes::settings::CDockingChangePasswordWnd;
using Field = CDockingChangePasswordWnd::Field;

class ChangePasswordPaneTest : public settings_ui_test::SettingsUiTest {
 protected:
  CDockingChangePasswordWnd* make(RECT r) {
    panes::settings::registerChangePasswordPaneType();
    auto& host = top(r);
    auto* p = static_cast<CDockingChangePasswordWnd*>(
        createPaneByType(panes::settings::kChangePasswordPaneType, u"password", 1058, host.hwnd()));
    if (p == nullptr) return nullptr;
    MoveWindow(p->hwnd(), 0, 0, r.right - r.left, r.bottom - r.top, false);
    ShowWindow(p->hwnd(), SW_SHOW);
    UpdateWindow(p->hwnd());
    return p;
  }
  static void click(HWND button) {
    SendMessage(button, WM_LBUTTONDOWN, 0x0001, MAKELPARAM(5, 5));
    SendMessage(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  }
  static void type(CDockingChangePasswordWnd* p, Field f, const char* text) {
    SetWindowTextW(p->edit(f).hwnd(), utf8ToCString(text).c_str());
  }
};

TEST_F(ChangePasswordPaneTest, WithoutALoggedInAccountTheChoiceIsEmptyAndConfirmIsRefused) {
  struct Case {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 420, 340}, "change_password_pane"}, {{1400, 100, 2030, 610}, "change_password_pane_150"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    SetCursorPos(3000, 3000);
    CDockingChangePasswordWnd* p = make(c.where);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->saveInLayout());
    EXPECT_TRUE(p->accountIds().empty());
    EXPECT_EQ(p->selector().shownText(), utf8ToAcpString("(无已登录账户)"));
    type(p, Field::kOld, "old");
    click(p->confirmButton().hwnd());
    EXPECT_EQ(p->message(), utf8ToAcpString("没有已登录账户, 无法修改密码"));
    EXPECT_TRUE(p->messageIsError());
    SetFocus(nullptr);
    InvalidateRect(p->hwnd(), nullptr, false);
    expectPicture(c.where, c.picture, 40, 600);
    p->destroyWindow();
  }
}

TEST_F(ChangePasswordPaneTest, ChecksComeInOrderAndACompleteChangeShowsTheBackEndsAnswer) {
  settings_paper_test::PaperFrontEnd front;
  ASSERT_NO_FATAL_FAILURE(front.boot(29621, 29622));
  QKClientProxy* proxy = front.proxy.get();
  std::string text;
  int32_t code = 0;
  ASSERT_TRUE(proxy->StartAccount(kPaperAccountId, &text, &code)) << text;
  ASSERT_TRUE(uit::PumpUntil([&] {
    front.drainUi();
    return proxy->isAccountLoggedIn(kPaperAccountId);
  }, 30000));

  CDockingChangePasswordWnd* p = make(RECT{0, 0, 420, 340});
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->accountIds(), std::vector<std::string>{kPaperAccountId});
  EXPECT_EQ(p->selector().shownText(), kPaperAccountId);

  struct Case {
    const char *oldText, *newText, *confirmText, *message;
    Field focus;
  } cases[] = {
      {"", "n", "n", "旧密码不能为空", Field::kOld},
      {"o", "", "n", "新密码不能为空", Field::kNew},
      {"o", "n", "", "确认密码不能为空", Field::kConfirm},
      {"o", "Secret", "secret", "新密码和确认密码不相同", Field::kConfirm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    type(p, Field::kOld, c.oldText);
    type(p, Field::kNew, c.newText);
    type(p, Field::kConfirm, c.confirmText);
    SetFocus(nullptr);
    click(p->confirmButton().hwnd());
    EXPECT_EQ(p->message(), utf8ToAcpString(c.message));
    EXPECT_TRUE(p->messageIsError());
    EXPECT_EQ(GetFocus(), p->edit(c.focus).hwnd());
    EXPECT_EQ(GetWindowText(p->edit(Field::kConfirm).hwnd()), utf8ToCString(c.confirmText)) << "the edits keep their text";
  }

  // The eye of the new password shows only that edit's text, and leaves it as it was.
  const RECT eye = p->eyeRect(Field::kNew);
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, 0x0001, MAKELPARAM(eye.left + 2, eye.top + 2));
  EXPECT_TRUE(p->shown(Field::kNew));
  EXPECT_FALSE(p->shown(Field::kOld));
  EXPECT_FALSE(p->shown(Field::kConfirm));
  EXPECT_EQ(GetWindowText(p->edit(Field::kNew).hwnd()), u"Secret");

  // The funds password, complete: the simulated broker refuses it and the pane shows its answer.
  const RECT funds = p->kindRect(1);
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, 0x0001, MAKELPARAM(funds.left + 2, funds.top + 2));
  EXPECT_EQ(p->passwordKind(), 1);
  type(p, Field::kConfirm, "Secret");
  click(p->confirmButton().hwnd());
  EXPECT_TRUE(p->messageIsError());
  // The broker's refusal comes back with a negative code: the answer alone, without a number.
  EXPECT_EQ(p->message(), "Update password is not supported in this system.");
  EXPECT_TRUE(IsWindow(p->hwnd())) << "a refused change leaves the pane open";
  p->destroyWindow();
}

}  // namespace

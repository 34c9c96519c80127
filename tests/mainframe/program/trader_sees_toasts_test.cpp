// The main frame's workspaces with popups on screen, in the workstation as the program wires it: the
// toasts of a fired trigger line and of the close reminder, and the about popup, leave switching,
// floating and docking workspaces free; a question that holds the input holds them up, and the status
// row says why.

#include <gtest/gtest.h>

#include <string>

#include "core/code_page.h"
#include "frame_notices.h"
#include "mainframe/main_frame.h"
#include "mainframe/notice_popups.h"
#include "platform/ui/window.h"
#include "program_fixture.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/docking/workspace.h"

namespace program_wiring_test {
namespace {

namespace uit = platform::ui::testing;
using ui::docking::QKWorkspaceList;

// The two tests are a pair: the same workspace calls succeed under popups that leave the input
// alone and are refused under one that holds it.
class TraderSeesToasts : public ProgramWiringTest {
 protected:
  // Also runs after a failed assertion, so popups a test left open are destroyed before the base
  // teardown.
  void TearDown() override {
    for (CNoticeToastPopup* t : CNoticeToastPopup::openToasts()) platform::ui::DestroyWindow(t->hwnd());
    if (CAboutPopup* about = CAboutPopup::openOne()) platform::ui::DestroyWindow(about->hwnd());
    ProgramWiringTest::TearDown();
  }

  // Returns void because the fatal ASSERT macros need it. A failure here leaves only this helper,
  // so the caller wraps the call in ASSERT_NO_FATAL_FAILURE to stop as well.
  void showToastsAndAbout() {
    ASSERT_TRUE(postTriggerLineAndCloseReminder(mainWindow(), 5150, kPaperAccountId));
    // One call yields both toasts, hence the wait for exactly two.
    ASSERT_TRUE(uit::PumpUntil([] { return CNoticeToastPopup::openToasts().size() == 2; }, 10000));
    CMainFrame::instance()->executeCommand(57664);  // 帮助 > 关于
    ASSERT_NE(CAboutPopup::openOne(), nullptr);
  }
};

TEST_F(TraderSeesToasts, ToastsAndTheAboutPopupLeaveTheWorkspacesFree) {
  ASSERT_TRUE(start());
  CMainFrame* frame = CMainFrame::instance();
  ASSERT_NE(frame, nullptr);
  auto& list = QKWorkspaceList::instance();
  frame->addWorkspace();
  ASSERT_EQ(list.workspaces().size(), 2u);
  // The added workspace becomes the current one, so selecting index 0 below is a real switch.
  ASSERT_EQ(list.current, list.workspaces()[1].get());
  ASSERT_NO_FATAL_FAILURE(showToastsAndAbout());

  frame->selectWorkspace(0);
  EXPECT_EQ(list.current, list.workspaces()[0].get()) << "switching with toasts on screen";
  // Workspace 1 is no longer current here: the switch to 0 came first, so a workspace in the
  // background is floated and docked.
  frame->floatWorkspace(1, nullptr);
  EXPECT_NE(list.workspaces()[1]->floating, 0) << "floating with toasts on screen";
  frame->dockWorkspace(list.workspaces()[1].get(), -1);
  EXPECT_EQ(list.workspaces()[1]->floating, 0) << "docking back with toasts on screen";
  // Still two, so the toasts were up during all three operations and none of those closed them.
  EXPECT_EQ(CNoticeToastPopup::openToasts().size(), 2u) << "the toasts stay until they go by themselves";
}

TEST_F(TraderSeesToasts, AQuestionThatHoldsTheInputHoldsUpTheWorkspacesAndSaysWhy) {
  ASSERT_TRUE(start());
  CMainFrame* frame = CMainFrame::instance();
  ASSERT_NE(frame, nullptr);
  auto& list = QKWorkspaceList::instance();
  frame->addWorkspace();
  ASSERT_EQ(list.current, list.workspaces()[1].get());
  auto* question = ui::controls::CPopupConfirmWnd::show(utf8ToAcpString("确认").c_str(),
                                                        utf8ToAcpString("继续吗?").c_str(), 2, {});
  ASSERT_NE(question, nullptr);
  // Without this, a popup that left the input free would make the refusals below fail for an
  // unclear reason.
  ASSERT_TRUE(question->holdsInput());

  frame->selectWorkspace(0);
  // Workspace 1 was current before the call and still is, so the switch to 0 was refused.
  EXPECT_EQ(list.current, list.workspaces()[1].get());
  EXPECT_NE(lastNoticeText(*frame).find("请先关闭打开的对话框"), std::string::npos) << lastNoticeText(*frame);
  frame->floatWorkspace(0, nullptr);
  EXPECT_EQ(list.workspaces()[0]->floating, 0);

  // The same call that was refused now goes through, which ties the refusal to the open question
  // and not to a state that outlasts it.
  platform::ui::DestroyWindow(question->hwnd());
  frame->selectWorkspace(0);
  EXPECT_EQ(list.current, list.workspaces()[0].get()) << "free again once the question is answered";
}

}  // namespace
}  // namespace program_wiring_test

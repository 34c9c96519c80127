#pragma once
// The offscreen settings fixture on the real back end: the paper CTP booted on the test's ports, the
// local user signed in (given back at the end: the user is process-wide) and the unreachable CTP
// account stored beside the paper account; the message box on top read and closed.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/shell_services.h"
#include "app/signed_in_user.h"
#include "paper_front_end.h"
#include "platform/os/code_page.h"
#include "platform/ui/input.h"
#include "settings_ui_fixture.h"
#include "ui/controls/popups/confirm_wnd.h"

namespace settings_ui_test {

class PaperUiTest : public SettingsUiTest {
 protected:
  // Call from SetUp with ASSERT_NO_FATAL_FAILURE.
  void bootPaper(int commandPort, int streamPort) {
    front_ = std::make_unique<settings_paper_test::PaperFrontEnd>();
    ASSERT_NO_FATAL_FAILURE(front_->boot(commandPort, streamPort));
    savedUser_ = signedInUser();
    setSignedInUser(SignedInUser{kLocalUserId, {}, {}, {}});
    ASSERT_EQ(front_->proxy->saveTradingAccount(settings_paper_test::unreachableCtpAccount()), 0);
  }
  void TearDown() override {
    front_.reset();
    setSignedInUser(savedUser_);
    SettingsUiTest::TearDown();
  }
  SignedInUser savedUser_;
  std::unique_ptr<settings_paper_test::PaperFrontEnd> front_;
};

}  // namespace settings_ui_test

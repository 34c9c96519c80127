// The sign-in step as the program wires it with its windows: conf/config.json's "login_local_user"
// signs the local user in without the sign-in window; without it the window opens, and Esc there
// ends the start-up before any account is listed.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/signed_in_user.h"
#include "panes/settings/login/sign_in_wnd.h"
#include "platform/ui/keys.h"
#include "program_fixture.h"
#include "support/poll_for.h"

namespace {

using namespace program_wiring_test;
using namespace std::chrono_literals;

TEST_F(ProgramWiringTest, TheLocalUserSettingSignsInWithoutTheSignInWindow) {
  root_.write("conf/config.json",
              R"({"enable_simulated_backtest": true, "m_global_window_font_size": 13, "UPDATE_HOST_URL": "https://127.0.0.1:9", "login_local_user": 1})");
  ASSERT_TRUE(start(ProgramOptions{false, true}));
  EXPECT_EQ(signedInUser().userId, "local");
  EXPECT_EQ(panes::settings::openSignInWindow(), nullptr);
}

TEST_F(ProgramWiringTest, WithoutTheLocalUserTheSignInWindowOpensAndEscEndsTheStartUp) {
  // Esc comes from outside the start-up's loop, as the user's key would, once the window stands.
  std::thread user([] {
    ASSERT_TRUE(pollFor([] { return panes::settings::openSignInWindow() != nullptr; }, 60s));
    platform::ui::PostMessage(panes::settings::openSignInWindow(), platform::ui::WM_KEYDOWN, platform::ui::VK_ESCAPE, 0);
  });
  EXPECT_FALSE(start(ProgramOptions{false, true}));
  user.join();
  ASSERT_FALSE(app_->startupSteps().empty());
  EXPECT_EQ(app_->startupSteps().back(), "sign-in") << "nothing after the sign-in ran";
  EXPECT_EQ(panes::settings::openSignInWindow(), nullptr);
  app_->exitInstance();
  app_.reset();
  cwd_.reset();
}

}  // namespace

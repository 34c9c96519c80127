// The sign-in window offscreen against the local HTTPS server and the real back end on the paper CTP:
// a sign-in sends the form with the password's digest, keeps the user, the remembered keys and (only
// with automatic sign-in) the password, hands the back end a user record without a password and ends
// with 1; refusals and an unreachable service show their text and keep nothing; the remembered user
// counts down from 5 (pictures at 1.0 and 1.5) and signs in by itself unless it is turned off; the
// items, keys and links behave, and links open only an https service.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/frontend_tasks.h"
#include "app/http_client.h"
#include "app/https_test_server.h"
#include "app/service_endpoints.h"
#include "app/signed_in_user.h"
#include "backend/backend_bootstrap.h"
#include "core/md5.h"
#include "db/rate_and_maker_data.h"
#include "panes/settings/login/sign_in_wnd.h"
#include "paper_front_end.h"
#include "platform/os/code_page.h"
#include "platform/os/os_test_dir.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/shell.h"
#include "platform/ui/testing.h"
#include "platform/ui/timers.h"
#include "settings_ui_fixture.h"

using test_http::Reply;
using test_http::Request;

namespace {

using namespace settings_ui_test;
using panes::settings::CUserLoginWnd;

// Drives real sign-in windows with keys, clicks and timer ticks, and checks what a sign-in leaves
// in the settings, the signed-in user, the password store and the back end. The fixture points the
// web hosts at a local server whose reply a test can swap, and puts an in-memory map and a
// recording link opener in place of the real ones. Most steps are sent and take effect at once,
// while a closing Enter or Esc is posted first and then read by the window's own runModal, whose
// result is 1 for a sign-in and 0 for Esc. Settings and stored passwords carry over from one
// window to the next within a test, so the order of the passes matters.
constexpr const char* kAnswerOk =
    "{\"code\":0,\"userId\":\"u42\",\"email\":\"a@b.com\",\"userName\":\"张三\",\"mobile\":\"13800000000\","
    "\"token\":\"tok-1\"}";

class SignInWindowTest : public SettingsUiTest {
 protected:
  // Global state is reset before the server starts, so that a user, token or remembered e-mail
  // from an earlier test cannot change how a window opens.
  void SetUp() override {
    SettingsUiTest::SetUp();
    resetAppSettingsForTest();
    setSignedInUser({});
    setWebToken({});
    server = std::make_unique<test_http::HttpsTestServer>(dir.str());
    // The client has to know the test server's certificate authority, or the HTTPS requests to it
    // would not verify.
    setHttpCaFile(server->caFile());
    // Read before the next line overwrites the hosts, because TearDown puts these values back.
    savedHosts_ = webServiceHosts();
    setWebServiceHosts({server->base(), "", ""});
    // The reply is looked up at the time of the request, so a test can change it with reply()
    // without registering the route again.
    server->route("/api/v1/auth/signin", [this](const Request&) {
      std::lock_guard<std::mutex> lock(mutex);
      return answer;
    });
    // The three functions stand for load, save and erase, in that order. They work on the map
    // under the mutex, so a test can seed a password before a window opens and see afterwards
    // whether it was kept, replaced or erased.
    panes::settings::setSignInPasswordStoreForTest(
        {[this](const std::string& email) -> std::optional<std::string> {
           std::lock_guard<std::mutex> lock(mutex);
           const auto it = passwords.find(email);
           return it == passwords.end() ? std::nullopt : std::optional<std::string>(it->second);
         },
         [this](const std::string& email, const std::string& password) {
           std::lock_guard<std::mutex> lock(mutex);
           passwords[email] = password;
           return true;
         },
         [this](const std::string& email) {
           std::lock_guard<std::mutex> lock(mutex);
           passwords.erase(email);
           return true;
         }});
    // Records the address and reports success, so a clicked link starts no browser and the test
    // can compare the exact address.
    platform::ui::SetWebOpenerForTest([this](std::u16string_view url) {
      opened.push_back(platform::os::utf16ToUtf8(std::u16string(url)));
      return true;
    });
  }
  void TearDown() override {
    // Comes first, since the steps below take away the password store, the hosts and the server
    // that a sign-in job could still be using.
    qk_frontend_tasks::joinJobsOf(nullptr, false);
    platform::ui::SetWebOpenerForTest({});
    panes::settings::setSignInPasswordStoreForTest({});
    setWebServiceHosts(savedHosts_);
    // The route's handler reads members of this fixture, so the server stops here, before those
    // members are destroyed.
    server->stop();
    setHttpCaFile({});
    resetAppSettingsForTest();
    SettingsUiTest::TearDown();
  }

  void reply(Reply r) {
    std::lock_guard<std::mutex> lock(mutex);
    answer = std::move(r);
  }
  std::optional<std::string> storedPassword(const std::string& email) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = passwords.find(email);
    return it == passwords.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  static void type(ui::controls::QKFlatEdit& edit, const char* utf8) {
    SetWindowTextW(edit.hwnd(), platform::os::utf8ToUtf16(utf8).c_str());
  }
  // Offers the key to the window's preTranslateMessage first, as a message loop would, and hands
  // it to the target only if it was not consumed. Everything runs before the call returns, so a
  // test can look at the state right after the key.
  static void press(CUserLoginWnd* w, HWND target, WPARAM key) {
    MSG m{target, WM_KEYDOWN, key, 0, 0, {}};
    if (!w->preTranslateMessage(m)) SendMessage(target, WM_KEYDOWN, key, 0);
  }
  static void clickItem(CUserLoginWnd* w, CUserLoginWnd::Item item) {
    // Hits the middle of the item's current rectangle, so the click still lands when the layout or
    // the scale changes. The button-down message alone triggers the item.
    const RECT r = w->itemRect(item);
    SendMessage(w->hwnd(), WM_LBUTTONDOWN, 0x0001, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }
  // Enter goes through the window's own loop, which returns its result.
  static int32_t enterAndRun(CUserLoginWnd* w) {
    // Posted, not sent: the key waits in the queue until runModal reads it. Sent directly, it
    // would be handled before that loop runs.
    PostMessage(w->passwordEdit().hwnd(), WM_KEYDOWN, VK_RETURN, 0);
    return w->runModal();
  }
  // The window keeps its status text in GBK, while the expected texts here are UTF-8 literals.
  static std::string status(CUserLoginWnd* w) { return platform::os::gbkToUtf8(w->statusText()); }

  OsTestDir dir;
  std::unique_ptr<test_http::HttpsTestServer> server;
  // Guards answer and passwords, which the server's handler and the store functions share with the
  // test's own code.
  std::mutex mutex;
  Reply answer = Reply::text(200, kAnswerOk);
  std::map<std::string, std::string> passwords;
  std::vector<std::string> opened;

 private:
  WebServiceHosts savedHosts_;
};

TEST_F(SignInWindowTest, ASignInKeepsTheUserAndHandsTheBackEndARecordWithoutThePassword) {
  settings_paper_test::PaperFrontEnd front;
  ASSERT_NO_FATAL_FAILURE(front.boot(29681, 29682));
  // Set again after the boot, so that the sign-in goes to the test's server whatever hosts the
  // boot left behind.
  setWebServiceHosts({server->base(), "", ""});
  struct Case {
    bool autoSignIn;
    // What the store must hold after the sign-in, nullopt meaning that the entry is gone.
    std::optional<std::string> kept;
  } cases[] = {{false, std::nullopt}, {true, "p"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.autoSignIn ? "automatic sign-in ticked" : "automatic sign-in not ticked");
    {
      // An older password is put in for both passes, so that the first has something to erase and
      // the second something to replace with "p".
      std::lock_guard<std::mutex> lock(mutex);
      passwords["a@b.com"] = "older";
    }
    CUserLoginWnd* w = CUserLoginWnd::open();
    ASSERT_NE(w, nullptr);
    // The order of the cases decides this. The first pass starts from reset settings with no
    // remembered e-mail; the second finds the one that the first pass kept.
    EXPECT_EQ(GetFocus(), c.autoSignIn ? w->passwordEdit().hwnd() : w->emailEdit().hwnd())
        << "the password edit first once the e-mail is remembered";
    type(w->emailEdit(), "a@b.com");
    type(w->passwordEdit(), "p");
    // A click toggles, so each pass clicks just one item. Remember is already on in the second
    // pass and a click on it would turn it off; ticking automatic sign-in is enough there.
    clickItem(w, c.autoSignIn ? CUserLoginWnd::kAutoSignIn : CUserLoginWnd::kRemember);
    EXPECT_TRUE(w->remember());
    EXPECT_EQ(w->autoSignIn(), c.autoSignIn);
    // The server's list grows over both passes, so the check below is relative to this count: one
    // more request and no retry.
    const std::size_t before = server->requestCount();
    EXPECT_EQ(enterAndRun(w), 1);

    const std::vector<Request> sent = server->requests();
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back().method, "POST");
    // The form is URL-encoded, which turns the @ into %40, and the password field carries the MD5
    // digest of "p" instead of the typed text.
    EXPECT_EQ(sent.back().body, "email=a%40b.com&password=" + md5Hex("p") + "&appType=1");
    const AppSettings& s = appSettings();
    EXPECT_EQ(s.loginLastUserName, "a@b.com");
    EXPECT_EQ(s.loginRememberUserName, 1);
    EXPECT_EQ(s.loginAutoSignIn, c.autoSignIn ? 1 : 0);
    const SignedInUser user = signedInUser();
    EXPECT_EQ(user.userId, "u42");
    EXPECT_EQ(user.email, "a@b.com");
    EXPECT_EQ(user.userName, "张三");
    EXPECT_EQ(user.mobile, "13800000000");
    EXPECT_EQ(webToken(), "tok-1");
    EXPECT_EQ(storedPassword("a@b.com"), c.kept) << "kept only for the automatic sign-in";

    // Looks the record up by e-mail in the back end itself, which shows that the user arrived
    // there and not just in the front end's own state.
    const std::unique_ptr<CTPUser> record = front.proxy->loadMakerUser("a@b.com");
    ASSERT_NE(record, nullptr) << "the back end got the user record";
    EXPECT_STREQ(record->user_id, "u42");
    EXPECT_STREQ(record->password, "");
    // The token stays out of the record too, although webToken() holds "tok-1" at this point.
    EXPECT_STREQ(record->web_token, "");
  }
}

TEST_F(SignInWindowTest, AFailedSignInShowsItsTextKeepsNothingAndTheWindowStaysOpen) {
  struct Case {
    const char* what;
    Reply reply;
    const char* shown;
    // Tells a clear refusal from an unusable answer. Code 3 means that the service rejected the
    // sign-in, so the stored password is dropped; a missing user id, a page that is not JSON or a
    // 503 says nothing about the password, so it stays.
    bool passwordForgotten;
  } cases[] = {
      {"refused", Reply::text(200, "{\"code\":3,\"msg\":\"密码错误\"}"), "登录失败: 密码错误", true},
      {"no user id", Reply::text(200, "{\"code\":0,\"userId\":\"\"}"), "连接服务器失败!", false},
      {"not JSON", Reply::text(200, "<html>busy</html>", "text/html"), "连接服务器失败!", false},
      {"an error status", Reply::text(503, "{}"), "连接服务器失败!", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reply(c.reply);
    {
      // Seeded for each case, because the refused one erases it and the later ones must show that
      // it survives.
      std::lock_guard<std::mutex> lock(mutex);
      passwords["a@b.com"] = "older";
    }
    CUserLoginWnd* w = CUserLoginWnd::open();
    ASSERT_NE(w, nullptr);
    type(w->emailEdit(), "a@b.com");
    type(w->passwordEdit(), "p");
    press(w, w->passwordEdit().hwnd(), VK_RETURN);
    EXPECT_TRUE(w->signingIn());
    // Both keys arrive while the first request is still running. This Enter must not start a
    // second request, which the count after the loop proves, and the Esc must not close the
    // window.
    press(w, w->passwordEdit().hwnd(), VK_RETURN);
    press(w, w->passwordEdit().hwnd(), VK_ESCAPE);
    ASSERT_TRUE(uit::PumpUntil([&] { return !w->signingIn(); }, 20000));
    EXPECT_TRUE(IsWindow(w->hwnd())) << "Esc was refused while signing in; the window stays after a failure";
    EXPECT_EQ(status(w), c.shown);
    EXPECT_TRUE(w->statusIsError());
    // No case in this test signs in, so the settings and the user must still be as SetUp left
    // them.
    EXPECT_EQ(appSettings().loginLastUserName, "");
    EXPECT_EQ(signedInUser().userId, "");
    EXPECT_EQ(storedPassword("a@b.com") == std::nullopt, c.passwordForgotten);
    // With the attempt over, Esc is accepted again and ends the window with 0.
    PostMessage(w->passwordEdit().hwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(w->runModal(), 0);
  }
  // Two Enters in each of the four cases, but four requests in all.
  EXPECT_EQ(server->requestCount(), std::size(cases)) << "one request per Enter while a sign-in ran";

  // No service at all.
  server->stop();
  CUserLoginWnd* w = CUserLoginWnd::open();
  ASSERT_NE(w, nullptr);
  // Starts the attempt from the e-mail edit, so Enter signs in from either field. The failed
  // connection gives the same text as an unusable answer.
  press(w, w->emailEdit().hwnd(), VK_RETURN);
  ASSERT_TRUE(uit::PumpUntil([&] { return !w->signingIn(); }, 30000));
  EXPECT_EQ(status(w), "连接服务器失败!");
  PostMessage(w->emailEdit().hwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(w->runModal(), 0);
}

TEST_F(SignInWindowTest, TheRememberedUserCountsDownFromFiveAndSignsInByItself) {
  settings_paper_test::PaperFrontEnd front;
  ASSERT_NO_FATAL_FAILURE(front.boot(29683, 29684));
  setWebServiceHosts({server->base(), "", ""});
  CTPUser stored{};
  std::snprintf(stored.user_id, sizeof stored.user_id, "u42");
  std::snprintf(stored.email, sizeof stored.email, "a@b.com");
  ASSERT_EQ(front.proxy->saveMakerUser(&stored), 0);
  // Sets up everything a countdown needs: both ticks, the e-mail and a stored password for it. It
  // is called again before each window that should count down, because turning an item off erases
  // the password.
  auto remembered = [&] {
    AppSettings& s = appSettings();
    s.loginRememberUserName = 1;
    s.loginAutoSignIn = 1;
    s.loginLastUserName = "a@b.com";
    std::lock_guard<std::mutex> lock(mutex);
    passwords["a@b.com"] = "p";
  };

  // The countdown as it shows, at both scales; the window's own timer is stopped so that the ticks
  // are the test's.
  struct Picture {
    // The window opens over its anchor and takes the scale of that monitor; the second anchor lies
    // on the screen at 1.5.
    RECT anchor;
    const char* name;
  } pictures[] = {{{0, 0, 800, 700}, "sign_in_countdown"}, {{1300, 0, 2500, 790}, "sign_in_countdown_150"}};
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.name);
    remembered();
    // Parks the pointer away from the windows, so that no item is drawn as hovered in the picture.
    SetCursorPos(3000, 3000);
    auto& anchor = top(p.anchor);
    CUserLoginWnd* w = CUserLoginWnd::open(anchor.hwnd());
    ASSERT_NE(w, nullptr);
    KillTimer(w->hwnd(), panes::settings::kSignInTimerId);
    EXPECT_TRUE(w->countingDown());
    EXPECT_EQ(GetWindowText(w->passwordEdit().hwnd()), u"p");
    EXPECT_EQ(GetFocus(), w->passwordEdit().hwnd()) << "the e-mail is there: the password edit first";
    SendMessage(w->hwnd(), WM_TIMER, panes::settings::kSignInTimerId, 0);
    EXPECT_EQ(status(w), "自动登录5秒");
    RECT r;
    GetWindowRect(w->hwnd(), &r);
    // The comparison pumps messages between its shots, so a live timer could move the countdown on
    // while it waits for the picture to settle.
    expectPicture(r, p.name, 40, 800);
    // Together with the tick above, four ticks show 5, 4, 3 and 2 without starting anything; the
    // fifth one starts the sign-in.
    for (const char* shown : {"自动登录4秒", "自动登录3秒", "自动登录2秒"}) {
      SendMessage(w->hwnd(), WM_TIMER, panes::settings::kSignInTimerId, 0);
      EXPECT_EQ(status(w), shown);
      EXPECT_FALSE(w->signingIn());
    }
    SendMessage(w->hwnd(), WM_TIMER, panes::settings::kSignInTimerId, 0);
    EXPECT_TRUE(w->signingIn()) << "the fifth tick, after 1, signs in";
    // The sign-in is already running here; the loop takes in its completion and returns 1 without
    // another key.
    EXPECT_EQ(w->runModal(), 1);
    EXPECT_EQ(signedInUser().userId, "u42");
    // Cleared so that the next pass proves its own sign-in and does not find this user.
    setSignedInUser({});
  }

  // Turning an item off during the countdown stops it for good; turning automatic sign-in on again
  // does not restart it.
  for (CUserLoginWnd::Item item : {CUserLoginWnd::kRemember, CUserLoginWnd::kAutoSignIn}) {
    SCOPED_TRACE(item == CUserLoginWnd::kRemember ? "remember off" : "automatic sign-in off");
    remembered();
    CUserLoginWnd* w = CUserLoginWnd::open();
    ASSERT_NE(w, nullptr);
    KillTimer(w->hwnd(), panes::settings::kSignInTimerId);
    SendMessage(w->hwnd(), WM_TIMER, panes::settings::kSignInTimerId, 0);
    clickItem(w, item);
    EXPECT_FALSE(w->autoSignIn());
    // The two items depend on each other one way: turning remember off takes automatic sign-in
    // with it, while turning automatic sign-in off leaves remember on.
    EXPECT_EQ(w->remember(), item == CUserLoginWnd::kAutoSignIn);
    EXPECT_FALSE(w->countingDown());
    EXPECT_EQ(status(w), "");
    EXPECT_EQ(storedPassword("a@b.com"), std::nullopt) << "the kept password goes with the automatic sign-in";
    // Ticking automatic sign-in brings remember back as well, even in the pass that had turned it
    // off.
    clickItem(w, CUserLoginWnd::kAutoSignIn);
    EXPECT_TRUE(w->autoSignIn());
    EXPECT_TRUE(w->remember());
    // Five ticks are as many as a full countdown needs to sign in, so no effect after five means
    // that it is really stopped.
    for (int i = 0; i < 5; ++i) SendMessage(w->hwnd(), WM_TIMER, panes::settings::kSignInTimerId, 0);
    EXPECT_FALSE(w->signingIn());
    EXPECT_EQ(status(w), "");
    PostMessage(w->emailEdit().hwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(w->runModal(), 0);
  }

  // Enter during the countdown signs in at once; no stored password means no countdown at all.
  remembered();
  CUserLoginWnd* w = CUserLoginWnd::open();
  ASSERT_NE(w, nullptr);
  KillTimer(w->hwnd(), panes::settings::kSignInTimerId);
  SendMessage(w->hwnd(), WM_TIMER, panes::settings::kSignInTimerId, 0);
  EXPECT_EQ(enterAndRun(w), 1);
  {
    std::lock_guard<std::mutex> lock(mutex);
    // The sign-in just above may have stored the password again, so the store is emptied before
    // the next window opens.
    passwords.clear();
  }
  w = CUserLoginWnd::open();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->countingDown());
  // Without a stored password the window opens with this item unticked, whatever the setting made
  // by remembered() says. The e-mail and the remember tick are not affected.
  EXPECT_FALSE(w->autoSignIn());
  EXPECT_TRUE(w->remember());
  EXPECT_EQ(GetWindowText(w->emailEdit().hwnd()), u"a@b.com");
  EXPECT_TRUE(GetWindowText(w->passwordEdit().hwnd()).empty());
  PostMessage(w->emailEdit().hwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(w->runModal(), 0);
}

TEST_F(SignInWindowTest, TabTheEyeAndTheLinksDoWhatTheySayAndOnlyAnHttpsServiceIsOpened) {
  SetCursorPos(3000, 3000);
  CUserLoginWnd* w = CUserLoginWnd::open();
  ASSERT_NE(w, nullptr);
  RECT r;
  GetWindowRect(w->hwnd(), &r);
  // Taken before anything is typed, so the picture shows the window as it opens from reset
  // settings.
  expectPicture(r, "sign_in", 40, 800);

  type(w->emailEdit(), "a@b.com");
  press(w, w->emailEdit().hwnd(), VK_TAB);
  EXPECT_EQ(GetFocus(), w->passwordEdit().hwnd());
  press(w, w->passwordEdit().hwnd(), VK_TAB);
  EXPECT_EQ(GetFocus(), w->emailEdit().hwnd()) << "Tab alternates between the two edits only";

  type(w->passwordEdit(), "p");
  clickItem(w, CUserLoginWnd::kEye);
  EXPECT_TRUE(w->passwordShown());
  clickItem(w, CUserLoginWnd::kEye);
  EXPECT_FALSE(w->passwordShown());
  EXPECT_EQ(GetWindowText(w->passwordEdit().hwnd()), u"p") << "the eye changes how it shows, not the password";

  clickItem(w, CUserLoginWnd::kRecoveryLink);
  clickItem(w, CUserLoginWnd::kSignUpLink);
  // Both addresses are the service's base plus a fixed path, in the order of the clicks.
  EXPECT_EQ(opened, (std::vector<std::string>{server->base() + "/forgot", server->base() + "/signup"}));
  // The hosts change while the window is open, so the clicks below also show that a link reads
  // them when it is clicked.
  setWebServiceHosts({"http://127.0.0.1:1", "", ""});
  clickItem(w, CUserLoginWnd::kSignUpLink);
  EXPECT_EQ(opened.size(), 2u) << "a plain http service is not opened";
  setWebServiceHosts({"https://api.example.cn", "https://auth.example.cn", ""});
  clickItem(w, CUserLoginWnd::kRecoveryLink);
  EXPECT_EQ(opened.back(), "https://auth.example.cn/forgot") << "the sign-in service's own base first";

  PostMessage(w->emailEdit().hwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(w->runModal(), 0);
  // Links go to the opener and not through the HTTP client, and no sign-in was started, so the
  // server saw nothing.
  EXPECT_EQ(server->requestCount(), 0u);
}

}  // namespace

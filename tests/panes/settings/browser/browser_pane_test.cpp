// The embedded browser pane, offscreen: the profile folder of each account; without a browser engine
// the failure text, again after a reload, and the pictures at scales 1.0 and 1.5; on the real engine
// the local HTTPS server's page in the account's profile: its cookie comes back on a reload, signing
// in again clears it, another account's folder has none and the first account's comes back, and a
// start that answers after the account changed (or the pane closed) is dropped with its view.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "core/file_system.h"
#include "https_test_server.h"
#include "panes/settings/browser/browser_pane.h"
#include "platform/os/code_page.h"
#include "platform/ui/browser_view.h"
#include "platform/ui/shell.h"
#include "platform/ui/testing.h"
#include "platform/ui/web/web_engine_browser.h"
#include "trading_pane_fixture.h"
#include "ui/controls/popup_menu_clicks.h"

// The engine frees some of its own objects through a base of another size; that is the engine's, not
// ours, so this program alone does not count it.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

namespace {

using namespace trading_pane_test;
using panes::settings::CDockingWebViewWnd;
using panes::settings::browserProfileFolder;
using panes::settings::browserProfileFolderName;
using platform::ui::BrowserFailure;
using Pane = CDockingWebViewWnd;
namespace fs = std::filesystem;

TEST(BrowserPaneFolders, EachAccountNamesItsOwnFolder) {
  struct Case {
    std::string account;
    bool kept;  // the id is the folder's name
  } cases[] = {{"8800123", true},
               {"a_B-9", true},
               {std::string(32, 'x'), true},
               {std::string(33, 'x'), false},
               {"../x", false},
               {"a b", false},
               {"\xD5\xC5\xC8\xFD", false},  // GBK text
               {"x/y", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.account);
    const std::string name = browserProfileFolderName(c.account);
    if (c.kept) {
      EXPECT_EQ(name, c.account);
    } else {
      EXPECT_EQ(name.size(), 64u);
      EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos);
      EXPECT_EQ(name, browserProfileFolderName(c.account)) << "the same account, the same folder";
    }
  }
  EXPECT_EQ(browserProfileFolderName(""), "default");
  EXPECT_NE(browserProfileFolderName("a b"), browserProfileFolderName("a c"));
  EXPECT_EQ(browserProfileFolder("/root", ""), "/root/data/webview2/default");
  EXPECT_EQ(browserProfileFolder("/root", "8800123"), "/root/data/webview2/8800123");
}

class BrowserPaneTest : public trading_pane_test::TradingPaneTest {
 protected:
  static void SetUpTestSuite() {
    // Pages of the local server, whose certificate is its own; software drawing only.
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--ignore-certificate-errors --disable-gpu", 1);
    // Profiles of an earlier run of the program would hold its cookies.
    std::error_code ec;
    fs::remove_all(fs::path(currentDirectory()) / "data" / "webview2", ec);
  }
  void SetUp() override {
    TradingPaneTest::SetUp();
    resetAppSettingsForTest();
    tillerbay::frontendAccountList.reset();
    panes::settings::registerBrowserPaneType();
    platform::ui::InstallWebEngineBrowser();
  }
  void TearDown() override {
    platform::ui::InstallWebEngineBrowser();
    tillerbay::frontendAccountList.reset();
    TradingPaneTest::TearDown();
  }
  Pane* open(RECT r = {0, 0, 900, 500}) { return make<Pane>(panes::settings::kBrowserPaneType, r); }
  // The browser views inside the pane.
  static std::vector<HWND> views(Pane* p) {
    std::vector<HWND> found;
    EnumChildWindows(
        p->hwnd(),
        [](HWND h, LPARAM l) {
          if (platform::ui::IsBrowserView(h)) reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
          return true;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
  }
  static std::string folderOf(const std::string& account) { return browserProfileFolder(currentDirectory(), account); }
};

TEST_F(BrowserPaneTest, WithoutAnEngineThePaneSaysSoAndReloadTriesAgain) {
  platform::ui::InstallBrowserEngine(nullptr);
  struct Case {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 640, 240}, "browser_pane_no_engine"}, {{1400, 100, 2040, 340}, "browser_pane_no_engine_150"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    SetCursorPos(3000, 3000);
    Pane* p = open(c.where);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->saveInLayout());
    EXPECT_FALSE(p->starting());
    EXPECT_EQ(p->view(), nullptr);
    EXPECT_EQ(p->statusText(), "未检测到内嵌浏览器组件 —— 可点上方「用外部浏览器打开」, 或装好组件后重开本窗口。");
    EXPECT_EQ(p->account(), "") << "no account logged in: the default profile";
    EXPECT_EQ(p->accountCaption(), "账户: (未选)");
    EXPECT_EQ(p->addressText(), "未设置起始网址 (设置项 browser_start_url)");
    const int before = p->generation();
    p->pressButton(Pane::kReload);
    EXPECT_EQ(p->generation(), before + 1) << "a reload without a view starts again";
    EXPECT_EQ(p->statusText().rfind("未检测到内嵌浏览器组件", 0), 0u);
    expectPicture(c.where, c.picture, 40, 600);
    p->destroyWindow();
  }
}

TEST_F(BrowserPaneTest, OnlyTheSoleLoggedInAccountChoosesTheProfileAtCreation) {
  platform::ui::InstallBrowserEngine(nullptr);
  listAccount("8800001", "甲");
  listAccount("8800002", "乙");
  struct Case {
    const char* logsIn;  // before the pane opens
    const char* account;
  } cases[] = {{nullptr, ""}, {"8800001", "8800001"}, {"8800002", ""}};  // none, one, two
  for (const Case& c : cases) {
    SCOPED_TRACE(c.account);
    if (c.logsIn != nullptr) logIn(c.logsIn);
    Pane* p = open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->account(), c.account);
    p->destroyWindow();
  }
}

TEST_F(BrowserPaneTest, OnlyAnHttpsStartAddressIsOpenedOutside) {
  std::vector<std::u16string> opened;
  platform::ui::SetWebOpenerForTest([&](std::u16string_view url) {
    opened.emplace_back(url);
    return true;
  });
  platform::ui::InstallBrowserEngine(nullptr);
  struct Case {
    const char* setting;
    const char* shown;
    bool opens;
  } cases[] = {{"https://127.0.0.1:9/start", "https://127.0.0.1:9/start", true},
               {"http://127.0.0.1:9/start", "起始网址不是 https 地址, 不打开", false},
               {"file:///etc/passwd", "起始网址不是 https 地址, 不打开", false},
               {"https://a b/", "起始网址不是 https 地址, 不打开", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    opened.clear();
    appSettings().browserStartUrl = c.setting;
    Pane* p = open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->addressText(), c.shown);
    p->pressButton(Pane::kOpenOutside);
    EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
    if (c.opens && !opened.empty()) {
      EXPECT_EQ(opened.front(), u"https://127.0.0.1:9/start");
    }
    p->destroyWindow();
  }
  platform::ui::SetWebOpenerForTest(nullptr);
}

TEST_F(BrowserPaneTest, EachAccountKeepsItsCookiesInItsOwnProfile) {
  test_http::HttpsTestServer server(currentDirectory() + "/tmp-browser-server");
  // The page sets its cookie when it comes without one; its image is asked for once the browser has
  // taken the page's headers (and so its cookie).
  std::atomic<int> issued{0};
  server.route("/page", [&issued](const test_http::Request& request) {
    test_http::Reply reply = test_http::Reply::text(200, "<html><body><img src=\"/done\"></body></html>", "text/html");
    reply.headers.emplace_back("Cache-Control", "no-store");
    if (request.headers.count("cookie") == 0)
      reply.headers.emplace_back("Set-Cookie", "sid=s" + std::to_string(++issued) + "; Path=/; Max-Age=3600; Secure");
    return reply;
  });
  server.route("/done", [](const test_http::Request&) {
    test_http::Reply reply = test_http::Reply::text(404, "", "text/plain");
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
  });
  const auto requestsOf = [&](const char* path) {
    std::vector<test_http::Request> found;
    for (const test_http::Request& r : server.requests())
      if (r.target == path) found.push_back(r);
    return found;
  };
  const auto pageRequests = [&] { return requestsOf("/page"); };
  const auto cookieOf = [](const test_http::Request& r) {
    auto it = r.headers.find("cookie");
    return it == r.headers.end() ? std::string() : it->second;
  };
  // The n-th page has been taken in.
  const auto awaitPage = [&](std::size_t n) {
    return PumpUntil([&] { return requestsOf("/done").size() >= n; }, 60000) && pageRequests().size() == n;
  };
  appSettings().browserStartUrl = server.base() + "/page";
  listAccount("8800001", "甲账户");
  listAccount("8800002", "");
  logIn("8800001");

  Pane* p = open();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->account(), "8800001") << "the only logged-in account";
  EXPECT_EQ(p->accountCaption(), "账户: 甲账户");
  EXPECT_TRUE(p->starting());
  ASSERT_TRUE(awaitPage(1));
  ASSERT_NE(p->view(), nullptr);
  EXPECT_EQ(p->statusText(), "");
  EXPECT_EQ(platform::ui::BrowserProfileFolder(p->view()), folderOf("8800001"));
  EXPECT_TRUE(fs::is_directory(folderOf("8800001")));
  EXPECT_EQ(cookieOf(pageRequests()[0]), "");

  p->pressButton(Pane::kReload);
  ASSERT_TRUE(awaitPage(2));
  const std::string first = cookieOf(pageRequests()[1]);
  EXPECT_EQ(first.rfind("sid=s", 0), 0u) << "the cookie survives a reload";

  p->pressButton(Pane::kSignInAgain);
  ASSERT_TRUE(awaitPage(3));
  EXPECT_EQ(cookieOf(pageRequests()[2]), "") << "signing in again goes without the cookies";
  p->pressButton(Pane::kReload);
  ASSERT_TRUE(awaitPage(4));
  const std::string second = cookieOf(pageRequests()[3]);
  EXPECT_EQ(first, "sid=s1");
  EXPECT_EQ(second, "sid=s2") << "the page's new cookie";

  logIn("8800002");
  logIn("8800009");  // not in the front end's account list: not offered
  EXPECT_EQ(p->menuAccounts(), (std::vector<std::string>{"8800001", "8800002"}));
  const int generation = p->generation();
  p->chooseAccount("8800001");
  EXPECT_EQ(p->generation(), generation) << "the account shown already changes nothing";
  p->pressButton(Pane::kAccount);
  const ui::controls::CPopupMenuWnd* menu = ui::controls::CPopupMenuWnd::currentMenu;
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->items.size(), 2u);
  EXPECT_EQ(platform::os::gbkToUtf8(menu->items[0].text), "甲账户");
  EXPECT_TRUE(menu->items[0].ticked);
  EXPECT_STREQ(menu->items[1].text, "8800002") << "without a name the id";
  ASSERT_TRUE(popup_menu_test::clickOpenMenuItem(2));
  EXPECT_EQ(p->accountCaption(), "账户: 8800002") << "without a name the id";
  ASSERT_TRUE(awaitPage(5));
  ASSERT_TRUE(PumpUntil([&] { return p->view() != nullptr; }, 60000));
  EXPECT_EQ(platform::ui::BrowserProfileFolder(p->view()), folderOf("8800002"));
  EXPECT_EQ(cookieOf(pageRequests()[4]), "") << "another account, another profile";

  p->chooseAccount("8800001");
  ASSERT_TRUE(awaitPage(6));
  EXPECT_EQ(cookieOf(pageRequests()[5]), second) << "the first account's profile kept its cookie";
  EXPECT_EQ(views(p).size(), 1u);
  p->destroyWindow();
  server.stop();
}

TEST_F(BrowserPaneTest, AStartThatAnswersAfterTheAccountChangedOrThePaneClosedIsDropped) {
  listAccount("8800001", "甲");
  listAccount("8800002", "乙");
  logIn("8800001");
  Pane* p = open();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->starting());
  // Another pane closed while its start is in flight: its answer finds no pane.
  auto& host = top(RECT{0, 600, 400, 800});
  auto* closing = static_cast<Pane*>(createPaneByType(panes::settings::kBrowserPaneType, u"closing", 2069, host.hwnd()));
  ASSERT_NE(closing, nullptr);
  ASSERT_TRUE(closing->starting());
  closing->destroyWindow();
  logIn("8800002");
  p->chooseAccount("8800002");  // before the first start has answered
  EXPECT_EQ(p->statusText(), "正在切换账户…");
  // Starts answer in order: once the last has, the two before it have been dropped.
  ASSERT_TRUE(PumpUntil([&] { return p->view() != nullptr; }, 60000));
  EXPECT_EQ(platform::ui::BrowserProfileFolder(p->view()), folderOf("8800002"));
  EXPECT_EQ(p->statusText(), "");
  EXPECT_EQ(p->addressText(), "未设置起始网址 (设置项 browser_start_url)");
  EXPECT_EQ(views(p), std::vector<HWND>{p->view()}) << "the first start's view was closed";
  p->destroyWindow();
}

}  // namespace

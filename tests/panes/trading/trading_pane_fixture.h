#pragma once
// The offscreen fixture of the trading panes: a client proxy whose command transport answers at once
// (through a responder the test may set) and whose pushes the test feeds as the stream would, the
// accounts it logs in, and panes made by type in a top-level host, destroyed at the end.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "contract/frontend_account_list.h"
#include "platform/os/code_page.h"
#include "proxy_test_support.h"
#include "settings_ui_fixture.h"
#include "transport/proxy/client_proxy.h"
#include "ui/docking/docking_pane_base.h"

namespace trading_pane_test {

using namespace settings_ui_test;
using platform::ui::testing::OutputPath;
using platform::ui::testing::PumpUntil;

class TradingPaneTest : public SettingsUiTest {
 protected:
  void SetUp() override {
    SettingsUiTest::SetUp();
    auto command = std::make_unique<proxy_test::AnsweringCommandTransport>();
    command_ = command.get();
    proxy_ = std::make_unique<QKClientProxy>(std::move(command), std::make_unique<proxy_test::FakeStreamTransport>());
    installClientProxy(proxy_.get());
  }
  void TearDown() override {
    for (HWND h : made_)
      if (IsWindow(h)) DestroyWindow(h);
    installClientProxy(nullptr);
    proxy_.reset();
    SettingsUiTest::TearDown();
  }
  void logIn(const char* account) {
    QKAccountListUpdate u{};
    std::strcpy(u.accountId, account);
    u.kind = 1;
    proxy_->onAccountListUpdate(u);
  }
  template <class Pane>
  Pane* make(int type, RECT r) {
    auto& host = top(r);
    auto* p = static_cast<Pane*>(createPaneByType(type, u"pane", 1000 + type, host.hwnd()));
    if (p == nullptr) return nullptr;
    made_.push_back(p->hwnd());
    MoveWindow(p->hwnd(), 0, 0, r.right - r.left, r.bottom - r.top, false);
    ShowWindow(p->hwnd(), SW_SHOW);
    UpdateWindow(p->hwnd());
    return p;
  }
  // Lists a trading account (user "trader") with a name in the front end's account list.
  static void listAccount(const char* id, const char* name) {
    if (!tillerbay::frontendAccountList) tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
    auto a = std::make_unique<CTPAccount>();
    std::snprintf(a->id, sizeof a->id, "%s", id);
    std::snprintf(a->user_id, sizeof a->user_id, "trader");
    std::snprintf(a->account_name, sizeof a->account_name, "%s", platform::os::utf16ToGbk(platform::os::utf8ToUtf16(name)).c_str());
    tillerbay::frontendAccountList->push_back(std::move(a));
  }
  // Logs an account in while the pane is open and waits until the pane has heard of it.
  void logInWhileOpen(ui::docking::CDockingWndZRBase* p, const char* account) {
    const uint64_t revision = p->stateRevision();
    logIn(account);
    ASSERT_TRUE(PumpUntil([&] { return p->stateRevision() != revision; }, 30000));
  }
  // Presses a round button and waits until the pane has taken the query's answer.
  template <class Pane>
  void pressAndAwaitAnswer(Pane* p, HWND button) {
    const uint64_t before = p->answersTaken();
    SendMessage(button, WM_LBUTTONDOWN, 0x0001, MAKELPARAM(5, 5));
    SendMessage(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    ASSERT_TRUE(PumpUntil([&] { return p->answersTaken() > before; }, 30000));
  }
  // Pushes records of an event code as the stream would and waits until the pane took them all.
  template <class Pane, class Record>
  void push(Pane* p, int32_t code, const std::vector<Record>& records) {
    const uint64_t before = p->chunksTaken();
    for (const Record& r : records)
      proxy_->onCodedEvent(code, reinterpret_cast<const unsigned char*>(&r), static_cast<int>(sizeof r));
    ASSERT_TRUE(PumpUntil([&] { return p->chunksTaken() == before + records.size(); }, 30000));
  }
  // A text view's text back in GBK.
  static std::string shownGbk(HWND view) { return platform::os::utf16ToGbk(GetWindowText(view)); }

  std::unique_ptr<QKClientProxy> proxy_;
  proxy_test::AnsweringCommandTransport* command_ = nullptr;
  std::vector<HWND> made_;
};

}  // namespace trading_pane_test

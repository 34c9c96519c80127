/*
 * Connects a client proxy to the UI through one small sink window, so that posted work, tick
 * wake-ups and posted notices take effect only while a test pumps messages. SetUp installs the
 * process-wide services, creates the workspace and fills the contract table; TearDown removes the
 * windows first and the services after them. A test normally calls logIn, then make, then drives
 * the pane directly and waits with PumpUntil. Scripted answers go through command_, which the
 * proxy owns, and notices from both delivery ways end up in notices_. Because the services are
 * global, a test must not leave panes behind that outlive TearDown.
 */
#pragma once
// The offscreen fixture of the contract selection pane: a client proxy whose command transport
// answers at once (the test's responder), a UI poster that runs the proxy's posted functions and tick
// wake-ups on the UI thread, the login list's accounts, a small contract table of CFFEX index futures
// and options and SHFE rebar, and panes made in a visible workspace.

#include <cstdio>
#include <filesystem>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/command_result_notice.h"
#include "app/contract_pickers.h"
#include "app/kestrune_app.h"
#include "backend/favorite_commands.h"
#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"
#include "contract/frontend_services.h"
#include "core/code_page.h"
#include "panes/contracts/contract_select_pane.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "proxy_test_support.h"
#include "settings_ui_fixture.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "support/poll_for.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/contract_proxy_view.h"
#include "transport/proxy/ui_thread_poster.h"
#include "ui/docking/workspace.h"

namespace contract_select_test {

using namespace settings_ui_test;
using panes::contracts::CDockingContractSelectWnd;
using platform::ui::testing::PumpUntil;
using kestrune_ui_test::Recorder;
using tillerbay::ZRContract;

// Runs what the proxy posts to the UI thread through a test window.
class WindowPoster : public UiThreadPoster {
 public:
  HWND window = nullptr;
  bool windowExists() const override { return window != nullptr && IsWindow(window); }
  // True means that the message was queued, not that it was handled. The pointer travels in lParam
  // and is unpacked by the sink handler of SetUp once the loop runs.
  bool post(uint32_t message, uintptr_t wParam, void* lParam) override {
    return PostMessage(window, message, wParam, reinterpret_cast<LPARAM>(lParam));
  }
};

// Futures rows leave the underlying empty and cp at 0; option rows use cp 1 for a call and -1 for
// a put. The defaults let a row stop early, as the option rows do before the name.
struct Listing {
  const char* code;
  int kind;  // 2 futures, 3 option
  const char* product;
  const char* exchange;
  const char* underlying = "";
  int cp = 0;
  double strike = 0;
  const char* name = "";
};

class ContractSelectTest : public SettingsUiTest {
 public:
  // Public, unlike the rest of the fixture, so that a free helper that gets the fixture by
  // reference can open a top-level window of its own.
  HWND topAt(RECT where) { return top(where).hwnd(); }

 protected:
  static constexpr const char* kWorkspaceKey = "contract-select-test";
  // SetUp and TearDown delete this folder with all its contents, so the workspace key must belong
  // to these tests alone.
  static std::filesystem::path stateFolder() {
    return std::filesystem::path(appRootDir()) / "data" / "window" / kWorkspaceKey;
  }
  void SetUp() override {
    SettingsUiTest::SetUp();
    Recorder& sink = top(RECT{0, 0, 10, 10});
    sink.handler = [this](UINT m, WPARAM w, LPARAM l, LRESULT& r) {
      if (m == kPostedFunctionMessage) {
        runPostedUiFunction(reinterpret_cast<void*>(l));
      } else if (m == tillerbay::kUiNoticeMessage) {
        // The posted pointer is adopted here, which frees the notice after its text has been
        // converted to UTF-8 for the searches in hasNotice.
        std::unique_ptr<UiNotice> notice(reinterpret_cast<UiNotice*>(l));
        notices_.emplace_back(acpToUtf8(notice->text));
      } else if (m == kTickWakeMessage && proxy_) {
        // A wParam other than 0 names one subscriber, while 0 wakes them all. The condition above
        // also asks for proxy_, so a wake-up that arrives without a proxy falls through and is
        // reported as unhandled.
        if (w != 0) proxy_->ticks().deliverToSubscriber(static_cast<int64_t>(w));
        else proxy_->ticks().deliverToAllSubscribers();
      } else {
        return false;
      }
      r = 0;
      return true;
    };
    poster_.window = sink.hwnd();
    NoticeServices notices;
    // This is the direct way for notices: the text is kept at once, without a message. Resetting
    // the pointer and returning true tells the sender that the notice has been taken.
    notices.postToMainWindow = [this](std::unique_ptr<UiNotice>& n) {
      notices_.emplace_back(acpToUtf8(n->text));
      n.reset();
      return true;
    };
    installNoticeServices(notices);
    installUiThreadPoster(&poster_);
    auto command = std::make_unique<proxy_test::AnsweringCommandTransport>();
    // The raw pointer is taken before the move empties command. It lets a test set the responder
    // later and is valid only as long as proxy_ owns the transport.
    command_ = command.get();
    proxy_ = std::make_unique<QKClientProxy>(std::move(command), std::make_unique<proxy_test::FakeStreamTransport>());
    installClientProxy(proxy_.get());
    tillerbay::installContractClientProxy(&clientProxyContractView());
    tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
    setSignedInUserId("trader");
    // Every test starts without the panes' saved states of an earlier one.
    std::filesystem::remove_all(stateFolder());
    host_ = &top(RECT{0, 0, 900, 500});
    ws_ = QKWorkspaceList::instance().createWorkspace(kWorkspaceKey, u"Test", host_->hwnd(), 4711);
    ASSERT_NE(ws_, nullptr);
    MoveWindow(ws_->manager.hwnd(), 0, 0, 900, 500, false);
    ws_->setVisible(true);
    panes::contracts::registerContractSelectPaneType();
    listContracts();
  }
  void TearDown() override {
    // A test may have destroyed its pane already, so each handle is checked first. Panes go before
    // their workspace, and both go while the proxy and the poster are still installed.
    for (HWND h : made_)
      if (IsWindow(h)) DestroyWindow(h);
    QKWorkspaceList::instance().removeWorkspace(ws_);
    // Messages queued during the destruction are handled here, while the objects they refer to
    // still exist.
    PumpFor(5);
    std::filesystem::remove_all(stateFolder());
    tillerbay::installContractClientProxy(nullptr);
    installClientProxy(nullptr);
    // The proxy is deleted only after both global pointers to it have been cleared, so nothing can
    // find it through them during its destruction.
    proxy_.reset();
    installUiThreadPoster(nullptr);
    installNoticeServices({});
    tillerbay::frontendAccountList.reset();
    tillerbay::resetFrontendContractTables();
    resetContractPickers();
    setProductListProvider(nullptr);
    setSignedInUserId("");
    SettingsUiTest::TearDown();
  }

  // An account of the login list, logged in as the back end would report it.
  void logIn(const char* account, int32_t kind, const char* name = "") {
    auto a = std::make_unique<CTPAccount>();
    std::snprintf(a->id, sizeof a->id, "%s", account);
    std::snprintf(a->user_id, sizeof a->user_id, "u-%s", account);
    std::snprintf(a->account_name, sizeof a->account_name, "%s", name);
    a->exchange_type = kind;
    // The account enters the list before the update is announced, so that a pane reacting to the
    // login can find it there. After the move only the parameters are used, not a.
    tillerbay::frontendAccountList->push_back(std::move(a));
    QKAccountListUpdate u{};
    std::snprintf(u.accountId, sizeof u.accountId, "%s", account);
    u.exchangeType = kind;
    // This kind is the type of the event, 1 for a login, and differs from the parameter kind,
    // which is the account's exchange type. The pane tests send 2 for a logout.
    u.kind = 1;
    proxy_->onAccountListUpdate(u);
  }

  void listContracts() {
    // The order matters to the tests: the 3600 call stands before the 3500 one, so a sorted chain
    // proves that sorting took place, and only strike 3500 has a put, which leaves one side empty
    // at 3600 and 3700.
    static const Listing kListings[] = {
        {"IF2406", 2, "IF", "CFFEX", "", 0, 0, "沪深300股指2406"},
        {"IF2409", 2, "IF", "CFFEX", "", 0, 0, "沪深300股指2409"},
        {"IO2406-C-3600", 3, "IO", "CFFEX", "IF2406", 1, 3600},
        {"IO2406-C-3500", 3, "IO", "CFFEX", "IF2406", 1, 3500},
        {"IO2406-P-3500", 3, "IO", "CFFEX", "IF2406", -1, 3500},
        {"IO2406-C-3700", 3, "IO", "CFFEX", "IF2406", 1, 3700},
        {"rb2410", 2, "rb", "SHFE", "", 0, 0, "螺纹钢2410"},
    };
    auto table = std::make_shared<tillerbay::ContractTable>(64);
    for (const Listing& l : kListings) {
      ContractTradeInfo* i = table->acquire(l.code);
      std::snprintf(i->contract, sizeof i->contract, "%s", l.code);
      i->kind = l.kind;
      std::snprintf(i->product, sizeof i->product, "%s", l.product);
      std::snprintf(i->productName, sizeof i->productName, "%s", l.product);
      std::snprintf(i->exchange, sizeof i->exchange, "%s", l.exchange);
      std::snprintf(i->exchangeName, sizeof i->exchangeName, "%s", l.exchange);
      std::snprintf(i->underlying, sizeof i->underlying, "%s", l.underlying);
      std::snprintf(i->name, sizeof i->name, "%s", utf8ToAcpString(l.name).c_str());
      i->callOrPut = l.cp;
      i->isOption = l.cp != 0;
      i->strike = l.strike;
      i->minTick = 0.2;
      i->multiplier = 300;
      // Month and expiry are the same for all the rows, even IF2409 and rb2410. A test that
      // depends on different expiries has to add records of its own.
      i->deliveryMonth = 202406;
      i->expireDate = 1718380800;
    }
    // Only account kind 0 gets a table, and the product provider below likewise returns an empty
    // list for other kinds.
    tillerbay::replaceFrontendContractTable(0, table);
    setProductListProvider([](int kind) {
      std::vector<ProductEntry> out;
      if (kind != 0) return out;
      // The first element is spelled out as a pair so that the element type can be deduced; the
      // plain braces after it then convert to that type.
      for (const auto& [code, exchange] : {std::pair{"IF", "CFFEX"}, {"IO", "CFFEX"}, {"rb", "SHFE"}}) {
        ProductEntry e;
        std::snprintf(e.productCode, sizeof e.productCode, "%s", code);
        std::snprintf(e.productName, sizeof e.productName, "%s", code);
        std::snprintf(e.exchangeId, sizeof e.exchangeId, "%s", exchange);
        std::snprintf(e.exchangeName, sizeof e.exchangeName, "%s", exchange);
        out.push_back(e);
      }
      return out;
    });
  }

  CDockingContractSelectWnd* make(RECT r = RECT{0, 0, 900, 500}, int id = 2001) {
    auto* p = static_cast<CDockingContractSelectWnd*>(
        createPaneByType(panes::contracts::kContractSelectPaneType, u"选择合约", id, ws_->manager.hwnd()));
    if (p == nullptr) return nullptr;
    // The handle is recorded before anything else is done with the pane, so TearDown removes it
    // even if the test stops early.
    made_.push_back(p->hwnd());
    MoveWindow(p->hwnd(), r.left, r.top, r.right - r.left, r.bottom - r.top, false);
    ShowWindow(p->hwnd(), SW_SHOW);
    // Forces the first paint now, so a pane returned from here has already been laid out at the
    // given size.
    UpdateWindow(p->hwnd());
    return p;
  }

  // The favourites the back end lists for 800 (one page).
  static QKResponse favoritesAnswer(const std::vector<QKFavoriteContract>& rows) {
    // Six int32 values fill the 24 bytes in front of the rows: that length, the size of one row,
    // the row count twice, and two zeros. Four favourites give a body of 24 plus four times the
    // row size.
    std::vector<unsigned char> body(24 + rows.size() * sizeof(QKFavoriteContract));
    const int32_t header[6] = {24, static_cast<int32_t>(sizeof(QKFavoriteContract)), static_cast<int32_t>(rows.size()),
                               static_cast<int32_t>(rows.size()), 0, 0};
    std::memcpy(body.data(), header, sizeof header);
    // An empty vector may return a null data pointer, which memcpy must not get even for a length
    // of 0.
    if (!rows.empty()) std::memcpy(body.data() + 24, rows.data(), rows.size() * sizeof(QKFavoriteContract));
    return proxy_test::AnsweringCommandTransport::response(0, "", body.data(), static_cast<int32_t>(body.size()));
  }
  static QKFavoriteContract favorite(const char* id, const char* account, const char* code, bool multiLeg = false) {
    QKFavoriteContract f{};
    std::snprintf(f.favoriteId, sizeof f.favoriteId, "%s", id);
    std::snprintf(f.userId, sizeof f.userId, "u-%s", account);
    std::snprintf(f.accountId, sizeof f.accountId, "%s", account);
    std::snprintf(f.contract, sizeof f.contract, "%s", code);
    std::snprintf(f.contractName, sizeof f.contractName, "%s", code);
    f.contractType = 2;
    f.isMultiLeg = multiLeg ? 1 : 0;
    f.minTick = 0.2;
    return f;
  }


  // Switches to a tab by its header button, as a click on it would.
  static void chooseTab(CDockingContractSelectWnd* p, int32_t tab) {
    // Header buttons are numbered by position and tabs by id. With only tabs 1 and 2 visible, tab
    // 2 is button 1. A tab that is not visible is passed over silently, so a test should check the
    // outcome.
    const auto& tabs = p->visibleTabs();
    for (std::size_t i = 0; i < tabs.size(); ++i)
      if (tabs[i] == tab) p->onHeaderButton(static_cast<int>(i));
  }
  void awaitFavorites(CDockingContractSelectWnd* p, uint64_t before) {
    // A failed ASSERT leaves only this helper and the calling test runs on. The caller passes the
    // load count from before its action, so an earlier load does not satisfy the wait.
    ASSERT_TRUE(PumpUntil([&] { return p->favoriteLoads() > before; }, 30000));
  }

  bool hasNotice(const std::string& part) const {
    // The search covers all notices since SetUp and matches any part of the text, so a test that
    // expects a repeated notice has to compare counts instead.
    for (const auto& t : notices_)
      if (t.find(part) != std::string::npos) return true;
    return false;
  }

  WindowPoster poster_;
  std::vector<std::string> notices_;  // UTF-8
  std::unique_ptr<QKClientProxy> proxy_;
  proxy_test::AnsweringCommandTransport* command_ = nullptr;
  Recorder* host_ = nullptr;
  QKWorkspace* ws_ = nullptr;
  std::vector<HWND> made_;
};

}  // namespace contract_select_test

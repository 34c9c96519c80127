// After trading accounts log in: the reconciliation rows counted, the reconciliation asked for each
// account and the report opened only when something differs and no report is open, live panes told
// to refresh; the 股票期权 menu group by account kind and the account column's width; an open popup
// blocking workspace switches.

#include "frame_fixture.h"

#include <cstring>

#include "backend/worker/account_query_records.h"
#include "contract/frontend_account_list.h"
#include "mainframe/after_login.h"
#include "mainframe/frame_menus.h"
#include "proxy_test_support.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/row_table.h"
#include "transport/proxy/sender_records.h"
#include "ui/controls/popup_wnd.h"
#include "ui/docking/pane_accounts.h"

namespace {

using namespace kestrune_frame_test;

std::vector<unsigned char> reconcileRow(int32_t difference, int32_t dangling, int32_t expiry) {
  QKStrategyPosReconcileRow r{};
  r.difference = difference;
  r.danglingLots = dangling;
  r.contractState = expiry;
  std::vector<unsigned char> bytes(sizeof r);
  std::memcpy(bytes.data(), &r, sizeof r);
  return bytes;
}

TEST(ReconcileRows, CountsDifferencesLeftOverLegsAndExpiries) {
  const RowBytes rows = {reconcileRow(0, 0, 0), reconcileRow(2, 0, 0), reconcileRow(0, 1, 0),
                         reconcileRow(-1, 1, 2), reconcileRow(0, 0, 1), std::vector<unsigned char>(10, 1)};
  const ReconcileCounts c = countReconcileRows(rows);
  EXPECT_EQ(c.mismatched, 3);
  EXPECT_EQ(c.expiring, 2);
  EXPECT_EQ(countReconcileRows({reconcileRow(0, 0, 0)}).mismatched + countReconcileRows({}).expiring, 0);
}

// A pane that counts its after-login refreshes; it stands in for the reconciliation report.
class AfterLoginPane : public RecordingPane {
 public:
  static int refreshes;
  void onAfterLogin() override { ++refreshes; }
};
int AfterLoginPane::refreshes = 0;

std::string itemTexts(const std::vector<CPopupMenuWndItem>& items) {
  std::string out;
  for (const auto& i : items) out += std::to_string(i.id) + ",";
  return out;
}

class AfterLogin : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    registerPaneType(kStrategyPositionReportPaneType, [] { return new AfterLoginPane; }, true, false);
    auto t = std::make_unique<proxy_test::AnsweringCommandTransport>();
    transport_ = t.get();
    transport_->responder = [this](const QKCommand& c) {
      if (c.code != 905) return proxy_test::AnsweringCommandTransport::response(0);
      std::vector<unsigned char> body(sizeof(PageHeader));
      PageHeader h{24, static_cast<int32_t>(sizeof(QKStrategyPosReconcileRow)), 0, 0, 0, 0};
      for (const auto& row : rowsToAnswer) body.insert(body.end(), row.begin(), row.end());
      h.count = h.total = static_cast<int32_t>(rowsToAnswer.size());
      std::memcpy(body.data(), &h, sizeof h);
      return proxy_test::AnsweringCommandTransport::response(0, "", body.data(), static_cast<int32_t>(body.size()));
    };
    proxy_ = std::make_unique<QKClientProxy>(std::move(t), nullptr);
    installClientProxy(proxy_.get());
    savedAccounts_ = std::move(tillerbay::frontendAccountList);
    tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
  }
  void TearDown() override {
    FrameTest::TearDown();
    installClientProxy(nullptr);
    proxy_.reset();
    tillerbay::frontendAccountList = std::move(savedAccounts_);
  }
  // Runs what the proxy posted to the UI thread and what the windows were posted, until both rest.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      poster_.drain();
      drain();
    }
  }
  void login(const char* id, int kind) {
    auto a = std::make_unique<CTPAccount>();
    std::strcpy(a->id, id);
    a->exchange_type = kind;
    tillerbay::frontendAccountList->push_back(std::move(a));
    QKAccountListUpdate u{};
    std::strcpy(u.accountId, id);
    u.exchangeType = kind;
    u.kind = 1;
    proxy_->onAccountListUpdate(u);
  }
  int reportPanes() {
    int n = 0;
    for (QKDockingPane* p : livePanes()) n += p->paneType() == kStrategyPositionReportPaneType;
    return n;
  }
  int reconcileQueries() {
    int n = 0;
    for (uint16_t c : transport_->codes()) n += c == 905;
    return n;
  }

  proxy_test::QueuePoster poster_;
  proxy_test::AnsweringCommandTransport* transport_ = nullptr;
  std::unique_ptr<QKClientProxy> proxy_;
  std::unique_ptr<tillerbay::FrontendAccountList> savedAccounts_;
  RowBytes rowsToAnswer;
};

TEST_F(AfterLogin, ALoginAsksTheReconciliationAndOpensTheReportOnce) {
  CMainFrame& f = makeFrame();
  settle();
  EXPECT_EQ(reconcileQueries(), 0);  // nobody logged in yet
  rowsToAnswer = {reconcileRow(0, 0, 0)};
  login("AL-1", 0);
  settle();
  EXPECT_EQ(reconcileQueries(), 1);
  EXPECT_EQ(reportPanes(), 0);  // everything agrees
  rowsToAnswer = {reconcileRow(1, 0, 0)};
  AfterLoginPane::refreshes = 0;
  afterAccountsLoggedIn(&f, {"AL-1", ""});  // an empty id asks nothing
  settle();
  EXPECT_EQ(reconcileQueries(), 2);
  ASSERT_EQ(reportPanes(), 1);
  EXPECT_EQ(AfterLoginPane::refreshes, 0);  // opened after the refresh round
  // The report is open: a second difference opens no other; the open one refreshes.
  afterAccountsLoggedIn(&f, {"AL-1"});
  settle();
  EXPECT_EQ(reportPanes(), 1);
  EXPECT_EQ(AfterLoginPane::refreshes, 1);
  // A failed answer opens nothing either way.
  promptStrategyPositionReconcile(&f, "AL-1", 1009, {reconcileRow(1, 0, 0)});
  EXPECT_EQ(reportPanes(), 1);
}

TEST_F(AfterLogin, TheStockOptionGroupNeedsAStockOptionAccount) {
  CMainFrame& f = makeFrame();
  std::vector<CPopupMenuWndItem> items;
  EXPECT_EQ(ui::docking::measureAccountFilterWidth(f.hwnd()), 0);  // nobody logged in
  login("AL-FUT", 0);
  const int one = ui::docking::measureAccountFilterWidth(f.hwnd());
  EXPECT_GT(one, 20);
  buildOptionsMenu(&f, items);
  EXPECT_EQ(itemTexts(items).find("10887"), std::string::npos);
  login("AL-SOPT", 3);
  items.clear();
  buildOptionsMenu(&f, items);
  EXPECT_NE(itemTexts(items).find("-1,0,-1,10887,"), std::string::npos);  // column break, group, command
  EXPECT_EQ(ui::docking::measureAccountFilterWidth(nullptr), ui::docking::measureAccountFilterWidth(f.hwnd()));
  EXPECT_GE(ui::docking::measureAccountFilterWidth(f.hwnd()), one);  // the widest of both
}

class BlockingPopup : public ui::controls::CPopupWndBase {
  void paintBody(platform::gfx::DC&, const RECT&) override {}
};

TEST_F(AfterLogin, AnOpenPopupBlocksSwitchingButNotClosing) {
  CMainFrame& f = makeFrame();
  f.addWorkspace();
  f.addWorkspace();
  auto& list = QKWorkspaceList::instance();
  ASSERT_EQ(list.workspaces().size(), 3u);
  ASSERT_EQ(list.current, list.workspaces()[2].get());
  auto* popup = new BlockingPopup;
  ASSERT_TRUE(popup->createWithTitle("popup", f.hwnd()));
  popup->presentOwned(f.hwnd());  // it holds the input, as a question does
  f.selectWorkspace(0);
  EXPECT_EQ(list.current, list.workspaces()[2].get());
  f.floatWorkspace(0, nullptr);
  EXPECT_EQ(list.workspaces()[0]->floating, 0);
  f.closeWorkspace(list.workspaces()[1]->key);  // a confirmed close still goes ahead
  EXPECT_EQ(list.workspaces().size(), 2u);
  DestroyWindow(popup->hwnd());
  f.selectWorkspace(0);
  EXPECT_EQ(list.current, list.workspaces()[0].get());
}

}  // namespace

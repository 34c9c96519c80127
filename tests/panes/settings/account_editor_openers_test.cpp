// The account editor as the user reaches it, offscreen against the real back end on the paper CTP:
// from the login list's add menu (a new SimNow account) and its edit cell (a rename), and from the
// connection pane's new-account button; each save is stored by the back end and shows in the window
// that opened the editor.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "backend/account_commands.h"
#include "contract/frontend_account_list.h"
#include "panes/settings/accounts/account_connection_pane.h"
#include "panes/settings/accounts/account_edit_wnd.h"
#include "panes/settings/login/login_list_state.h"
#include "panes/settings/login/login_list_wnd.h"
#include "paper_ui_fixture.h"
#include "platform/os/code_page.h"
#include "platform/os/os_test_dir.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/testing.h"
#include "shared/records/ctp_account.h"
#include "transport/proxy/client_proxy.h"
#include "ui/controls/popups/popup_menu_wnd.h"

namespace {

using namespace settings_ui_test;
using panes::settings::CAccountEditWnd;
using panes::settings::CDockingAccountConnectionWnd;
using panes::settings::CUserLoginAccountList;
using ui::controls::CPopupMenuWnd;

// Opens the account editor from each of its entry points, fills it in like a user and follows the
// save to both ends. Clicks are sent as mouse messages, the editor is then found as the active
// window, and Enter in its last row saves. The save travels through the proxy, so the tests pump
// messages until the opener's list shows the change and then query the back end for the same
// investor id. That id identifies the account throughout, because the name is what gets edited.
class AccountEditorOpenersTest : public PaperUiTest {
 protected:
  void SetUp() override {
    SettingsUiTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(bootPaper(29691, 29692));
  }
  // The list window goes first, then the shared account list is emptied so that its accounts do
  // not carry over into the next test, and the parent shuts down last. In the pane test no list
  // window was made, and resetting the empty pointer does nothing.
  void TearDown() override {
    list_.reset();
    if (tillerbay::frontendAccountList) tillerbay::clearAccountList(*tillerbay::frontendAccountList);
    PaperUiTest::TearDown();
  }
  // The editor the last action opened (the active window).
  static CAccountEditWnd* openedEditor() {
    PumpFor(5);
    return dynamic_cast<CAccountEditWnd*>(Window::fromHandle(GetActiveWindow()));
  }
  // Window text is UTF-16, so the UTF-8 literal is converted before it replaces the whole content
  // of the row.
  static void type(CAccountEditWnd* p, int row, const char* utf8) {
    SetWindowTextW(p->edit(row).hwnd(), platform::os::utf8ToUtf16(utf8).c_str());
  }
  // Enter in the last row: the editor's save.
  static void save(CAccountEditWnd* p) {
    // The key message is built by hand and given straight to preTranslateMessage, without passing
    // through the queue. Focus is set first so that the last row is the one that receives Enter.
    SetFocus(p->edit(kRowMdAddress).hwnd());
    MSG enter{p->edit(kRowMdAddress).hwnd(), WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    EXPECT_TRUE(p->preTranslateMessage(enter));
  }
  // A complete new account of the investor id.
  static void fillNew(CAccountEditWnd* p, const char* name, const char* investor) {
    type(p, kRowAccountName, name);
    type(p, kRowInvestor, investor);
    type(p, kRowPassword, "pw");
    type(p, kRowPasswordAgain, "pw");
    type(p, kRowBrokerId, "9999");
    type(p, kRowTradeAddress, "tcp://127.0.0.1:41205");
    type(p, kRowMdAddress, "tcp://127.0.0.1:41213");
  }
  // Each call queries the back end afresh and returns a pointer into stored_. The next call clears
  // that vector, so an earlier result must not be used after it.
  const QKAccountConfig* storedByInvestor(const char* investor) {
    stored_.clear();
    EXPECT_EQ(front_->proxy->queryAccountList(kLocalUserId, stored_), 0);
    for (const QKAccountConfig& r : stored_)
      if (std::strcmp(r.investorId, investor) == 0) return &r;
    return nullptr;
  }
  // Searches the list window's own accounts, so it shows what reached the window and not what the
  // back end holds. It returns null while the account has not arrived, which the waiting code
  // relies on.
  const CTPAccount* listedByInvestor(const char* investor) const {
    for (std::size_t i = 0; i < list_->selection().size(); ++i)
      if (std::strcmp(list_->selection().account(i)->investor_id, investor) == 0) return list_->selection().account(i);
    return nullptr;
  }
  // Table rows for accounts start at 1, so the account at index 2 is clicked in row 3, at the
  // centre of the cell.
  void clickListCell(std::size_t index, int column) {
    const UiScaleScope scale(list_->table().hwnd());
    const RECT cell = list_->table().cellRect(static_cast<int32_t>(index + 1), column);
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    SendMessage(list_->table().hwnd(), WM_LBUTTONDOWN, 0x0001, at);
    SendMessage(list_->table().hwnd(), WM_LBUTTONUP, 0, at);
  }
  static void clickAt(HWND w, const RECT& r) {
    SendMessage(w, WM_LBUTTONDOWN, 0x0001, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    SendMessage(w, WM_LBUTTONUP, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }

  // Declared before the window, so the directory outlives it: members are destroyed in reverse
  // order, and the list keeps its state file under this path.
  OsTestDir dir_;
  std::unique_ptr<CUserLoginAccountList> list_;
  std::vector<QKAccountConfig> stored_;
};

TEST_F(AccountEditorOpenersTest, AccountEditorFromTheLoginListsAddMenuAndEditCellSavesToTheBackEndAndTheList) {
  // The state path lies in the test's own directory, so the run neither reads nor changes a user's
  // saved list.
  list_ = std::make_unique<CUserLoginAccountList>(LoginListState::pathUnder(dir_.path()));
  const RECT place{40, 40, 720, 400};
  ASSERT_TRUE(list_->createWindow(&place));
  list_->refreshAccounts();
  PumpFor(5);
  // The starting count of two is what gives the later wait for three its meaning.
  ASSERT_EQ(list_->selection().size(), 2u);

  // The add glyph's menu, its "SimNow" item: a new account of that kind.
  clickAt(list_->hwnd(), list_->addRect());
  CPopupMenuWnd* menu = CPopupMenuWnd::currentMenu;
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->items.size(), 5u);
  // The position and the id of the item are both 2, and the editor must then open with exchange
  // type 2: the menu choice becomes the kind of the new account.
  ASSERT_EQ(menu->items[2].id, 2);
  PumpFor(5);
  clickAt(menu->hwnd(), menu->itemRect(2));
  CAccountEditWnd* added = openedEditor();
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(added->isNew());
  EXPECT_EQ(added->exchangeType(), 2);
  fillNew(added, "仿真", "770001");
  save(added);
  // The save is answered asynchronously; the third row in the list is the sign that the new
  // account has come back, so the back end is queried after that.
  ASSERT_TRUE(uit::PumpUntil([&] { return list_->selection().size() == 3; }, 20000));
  const QKAccountConfig* stored = storedByInvestor("770001");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->exchangeType, 2);
  const CTPAccount* listed = listedByInvestor("770001");
  ASSERT_NE(listed, nullptr);
  // The list holds the name in GBK, while the record read from the back end holds it in UTF-8, so
  // this side alone needs converting.
  EXPECT_EQ(platform::os::gbkToUtf8(listed->account_name), "仿真");

  // Its edit cell: the credentials start empty; a rename is stored.
  std::size_t row = 0;
  while (list_->selection().account(row) != listed) ++row;
  clickListCell(row, CUserLoginAccountList::kEdit);
  CAccountEditWnd* edit = openedEditor();
  ASSERT_NE(edit, nullptr);
  EXPECT_FALSE(edit->isNew());
  EXPECT_TRUE(GetWindowText(edit->edit(kRowPassword).hwnd()).empty());
  // Nothing but the name is typed. The password rows stay empty and the save must still go
  // through.
  type(edit, kRowAccountName, "仿真二");
  save(edit);
  ASSERT_TRUE(uit::PumpUntil(
      [&] {
        // The account is looked up anew on each poll, because a refresh may replace the entries
        // and leave an older pointer stale.
        const CTPAccount* a = listedByInvestor("770001");
        return a != nullptr && platform::os::gbkToUtf8(a->account_name) == "仿真二";
      },
      20000));
  // A new query is needed twice over: the earlier pointer refers to the old contents of stored_,
  // and the count checked below is that of this reply. Three rows after the rename mean that the
  // edit replaced the account and added none.
  stored = storedByInvestor("770001");
  ASSERT_NE(stored, nullptr);
  EXPECT_STREQ(stored->accountName, "仿真二");
  EXPECT_EQ(stored_.size(), 3u);
}

// Checks the same save from a different opener. The pane has its own row list, so it must pick up
// the new account by itself, without a login list window being present.
TEST_F(AccountEditorOpenersTest, AccountEditorFromTheConnectionPanesNewAccountButtonSavesToTheBackEndAndThePane) {
  panes::settings::registerAccountConnectionPaneType();
  auto& host = top(RECT{0, 0, 820, 240});
  auto* pane = static_cast<CDockingAccountConnectionWnd*>(
      createPaneByType(panes::settings::kAccountConnectionPaneType, u"connections", 1055, host.hwnd()));
  ASSERT_NE(pane, nullptr);
  MoveWindow(pane->hwnd(), 0, 0, 820, 240, false);
  ShowWindow(pane->hwnd(), SW_SHOW);
  // The first load must finish before the count of two is checked, or the rows would not be there
  // yet.
  ASSERT_TRUE(uit::PumpUntil([&] { return pane->reloads() > 0; }, 20000));
  ASSERT_EQ(pane->accounts().size(), 2u);

  clickAt(pane->hwnd(), pane->newAccountButton());
  CAccountEditWnd* added = openedEditor();
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(added->isNew());
  fillNew(added, "新户", "770002");
  save(added);
  // Waiting on the pane's own rows shows that the save led to a reload there; the query that
  // follows confirms the back end has the account too.
  ASSERT_TRUE(uit::PumpUntil([&] { return pane->accounts().size() == 3; }, 20000));
  EXPECT_NE(storedByInvestor("770002"), nullptr);
  bool shown = false;
  // Searches by investor id over all rows, since the sort may place the new account anywhere in
  // the list.
  for (const QKAccountConfig& a : pane->accounts()) shown = shown || std::strcmp(a.investorId, "770002") == 0;
  EXPECT_TRUE(shown);
}

}  // namespace

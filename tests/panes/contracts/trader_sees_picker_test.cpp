// The contract selection pane as a trader sees it: on the option chain the header bar with the chosen
// tab, the filter row and the chain's two header bands whole and apart, at both scales, also when the
// pane comes back on the option tab from its saved state (a restart); a favourite's right-click menu,
// reached with the pointer, deletes it.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "app/ui_scale.h"
#include "contract_select_fixture.h"
#include "ui/controls/popup_menu_clicks.h"
#include "ui/controls/popups/popup_menu_wnd.h"

namespace contract_select_test {
namespace {

class TraderSeesPicker : public ContractSelectTest {
 protected:
  void TearDown() override {
    for (QKWorkspace* ws : workspaces_) {
      const std::string key = ws->key;
      QKWorkspaceList::instance().removeWorkspace(ws);
      std::filesystem::remove_all(std::filesystem::path(appRootDir()) / "data" / "window" / key);
    }
    ContractSelectTest::TearDown();
  }
  // A workspace of its own in a top-level at `where`, so that its panes take the scale of that screen
  // and keep their window states as a workspace of the program does.
  QKWorkspace* workspaceAt(RECT where, const std::string& key, int id) {
    QKWorkspace* ws = QKWorkspaceList::instance().createWorkspace(key, u"Picker", topAt(where), id);
    if (ws == nullptr) return nullptr;
    workspaces_.push_back(ws);
    MoveWindow(ws->manager.hwnd(), 0, 0, where.right - where.left, where.bottom - where.top, false);
    ws->setVisible(true);
    return ws;
  }
  CDockingContractSelectWnd* openIn(QKWorkspace* ws, RECT where, int id) {
    auto* p = static_cast<CDockingContractSelectWnd*>(
        createPaneByType(panes::contracts::kContractSelectPaneType, u"选择合约", id, ws->manager.hwnd()));
    if (p == nullptr) return nullptr;
    made_.push_back(p->hwnd());
    MoveWindow(p->hwnd(), 0, 0, where.right - where.left, where.bottom - where.top, true);
    ShowWindow(p->hwnd(), SW_SHOW);
    return p;
  }
  // Painted on a fixed day, 2024-06-10 14:00 in China, so the titles' days left stay as kept.
  static void repaint(CDockingContractSelectWnd* p) {
    p->optionTable().clock = [] { return int64_t{1718000000}; };
    InvalidateRect(p->hwnd(), nullptr, false);
    UpdateWindow(p->hwnd());
  }

  std::vector<QKWorkspace*> workspaces_;
};

TEST_F(TraderSeesPicker, TheOptionChainsHeaderIsWholeAtBothScalesAndAfterARestart) {
  SetCursorPos(3000, 3000);
  logIn("A1", 0);
  const struct {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 720, 240}, "contract_select_options"}, {{1400, 100, 2480, 460}, "contract_select_options_150"}};
  int id = 2201;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    QKWorkspace* ws = workspaceAt(c.where, c.picture, 4800 + id);
    ASSERT_NE(ws, nullptr);
    CDockingContractSelectWnd* p = openIn(ws, c.where, id);
    ASSERT_NE(p, nullptr);
    {
      // As the frame binds it: in the pane's own scale.
      const UiScaleScope scale(p->hwnd());
      chooseTab(p, 1);
      chooseTab(p, 2);
      p->setAccountContext("A1", 0, "CFFEX", "CFFEX", "IO", "IO", true);
    }
    ASSERT_EQ(p->m_underlying, "IF2406");
    ASSERT_NE(p->headerBar(), nullptr);
    EXPECT_EQ(p->headerBar()->selected, 2);
    repaint(p);
    expectPicture(c.where, c.picture, 40, 800);

    // The same pane made again from its saved state: it opens on the option tab, looking the same.
    DestroyWindow(p->hwnd());
    p = openIn(ws, c.where, id);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->currentTab(), 2);
    repaint(p);
    expectPicture(c.where, c.picture, 40, 800);
    DestroyWindow(p->hwnd());
    ++id;
  }
}

TEST_F(TraderSeesPicker, AFavouritesRightClickOffersItsDeletionAndTheChoiceDeletesIt) {
  logIn("A1", 0);
  std::atomic<int> deletions{0};
  command_->responder = [&](const QKCommand& c) {
    if (c.code == 800) return favoritesAnswer({favorite("f1", "A1", "IF2406"), favorite("f2", "A1", "IF2409")});
    if (c.code == 802) ++deletions;
    return proxy_test::AnsweringCommandTransport::response(0);
  };
  CDockingContractSelectWnd* p = make();
  ASSERT_NE(p, nullptr);
  awaitFavorites(p, 0);
  ASSERT_EQ(p->favoriteCount(), 2u);

  const auto& table = p->favoritesTable();
  POINT row{60, table.viewRect().top + table.rowHeight() * 3 / 2};  // the first row, below the column titles
  ClientToScreen(p->hwnd(), &row);
  uit::MouseMove(row);
  uit::Click(2, row);
  ASSERT_TRUE(PumpUntil([] { return ui::controls::CPopupMenuWnd::currentMenu != nullptr; }));
  const auto& items = ui::controls::CPopupMenuWnd::currentMenu->items;
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(std::string(items[0].text), utf8ToAcpString("删除自选"));
  ASSERT_TRUE(popup_menu_test::clickOpenMenuItem(panes::contracts::kDeleteFavoriteCommand));
  ASSERT_TRUE(PumpUntil([&] { return p->favoriteCount() == 1u; }, 30000));
  EXPECT_EQ(deletions.load(), 1);
  EXPECT_EQ(p->favoriteCellText(1, 1), "IF2409") << "the row under the pointer went";
  EXPECT_TRUE(PumpUntil([] { return ui::controls::CPopupMenuWnd::currentMenu == nullptr; }));
}

}  // namespace
}  // namespace contract_select_test

// The chart's right-click menus: the background menu by contract kind, a trigger line's menu by its
// state, the drawings' kind names, the drawing menu's commands, the property pane of a drawing that is
// deleted meanwhile, and the favourite command with and without the account stamp.

#include "chart_pane_fixture.h"
#include "notice_capture.h"

#include <memory>
#include <vector>

#include "ui/controls/popup_menu_clicks.h"
#include "app/command_result_notice.h"
#include "chart/model/overlays/overlay_property_pane.h"
#include "chart/model/overlays/overlay_shape_factory.h"
#include "chart/model/zr_contract_statistics.h"
#include "backend/favorite_commands.h"
#include "core/strategy_trigger_line.h"
#include "panes/chart/chart_context_menu.h"
#include "panes/chart/chart_pane_host.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/controls/popups/property_grid_wnd.h"

namespace chart_pane_test {
namespace {

// Plain tests compare the entries built for hand-made contracts and trigger lines, while the
// fixture tests open a chart pane, run menu commands and read the result from the chart's model,
// its pointer state and the saved "chart" section. idsOf reduces a menu to its top-level ids so
// that a whole layout fits in one comparison. The fixture swaps the chart pane host for one that
// floats the property pane, and puts the old host back afterwards. A contract must be shown before
// saved drawings are read, because they are filed under its key.
std::vector<int32_t> idsOf(const std::vector<panes::chart::ChartMenuEntry>& items) {
  std::vector<int32_t> ids;
  for (const auto& i : items) ids.push_back(i.id);
  return ids;
}

TEST(ChartContextMenu, BackgroundItemsByContractKind) {
  auto future = std::make_unique<tillerbay::ZRContract>("rb2410", tillerbay::kContractFuture);
  auto combo = std::make_unique<tillerbay::ZRContract>("SP rb2410&rb2501", tillerbay::kContractFuture);
  combo->isMultiLeg = true;
  for (int i = 0; i < 2; ++i) combo->legList.push_back(std::make_unique<tillerbay::ZRContractLeg>());
  // Each row expects these ids first and its own extra ids after them, so the common part is kept
  // in one place.
  const std::vector<int32_t> base{20350, -1, 20240, -1, 20351};
  struct Case {
    const char* what;
    const tillerbay::ZRContract* contract;
    bool spreadMaking;
    std::vector<int32_t> extra;
  };
  const Case cases[] = {
      {"no contract", nullptr, false, {}},
      {"a future", future.get(), false, {10349}},
      {"a future with a spread auto-trade", future.get(), true, {10349, -1, 990001}},
      {"a combination of last prices", combo.get(), false, {}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> want = base;
    want.insert(want.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(idsOf(panes::chart::chartContextMenu(c.contract, c.spreadMaking)), want) << c.what;
  }
  // Two untouched legs gave no extra entry above. With one leg at priceMode 1 the last id becomes
  // 990001, the entry a plain future gets when spreadMaking is true.
  combo->legList[1]->priceMode = 1;  // one leg at its bid
  EXPECT_EQ(idsOf(panes::chart::chartContextMenu(combo.get(), false)).back(), 990001);
}

TEST(ChartContextMenu, TriggerLineItemsByItsState) {
  StrategyTriggerLine line;
  // Status 2 cuts the menu down to one entry, while status 0 below gives five.
  line.status = 2;  // already fired
  auto items = panes::chart::triggerLineMenu(line);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].id, 10610);
  EXPECT_EQ(items[0].text, utf8ToAcp("隐藏触价线"));
  line.status = 0;
  line.trigged_action = 2;
  line.trigged_position = 7;
  items = panes::chart::triggerLineMenu(line);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_FALSE(items[0].submenu[0].ticked);
  EXPECT_TRUE(items[0].submenu[1].ticked) << "卖出";
  ASSERT_EQ(items[1].submenu.size(), 10u);
  // Position 7 ticks id 10636 and no other of the ten. The texts count lots from 1 and the indexes
  // from 0, so 7手 stands at index 6.
  for (const auto& v : items[1].submenu) EXPECT_EQ(v.ticked, v.id == 10636) << v.id;
  EXPECT_EQ(items[1].submenu[6].text, utf8ToAcp("7手"));
  EXPECT_EQ(items[2].submenu.size(), 1u);
  EXPECT_EQ(items[2].submenu[0].text, utf8ToAcp("启用定时"));
  EXPECT_EQ(items[4].id, 10601);
  line.is_on_time = 1;
  // items holds the menu as it was built, so it has to be built again after a field of the line
  // changes.
  items = panes::chart::triggerLineMenu(line);
  ASSERT_EQ(items[2].submenu.size(), 2u);
  EXPECT_EQ(items[2].submenu[0].text, utf8ToAcp("停用定时"));
  EXPECT_EQ(items[2].submenu[1].id, 10643);
}

// Kinds without a name of their own get the general 绘图对象. The rows try 6, which lies among the
// named kinds, and 0 and 43, which lie just outside the named 1 and 42.
TEST(ChartContextMenu, ShapeKindNames) {
  struct Case {
    int32_t kind;
    const char* name;
  };
  for (const Case c : {Case{1, "延长线"}, Case{11, "VWAP"}, Case{21, "横向高亮带"}, Case{39, "固定区间量分布"},
                       Case{42, "画笔"}, Case{6, "绘图对象"}, Case{0, "绘图对象"}, Case{43, "绘图对象"}})
    EXPECT_EQ(acpToUtf8(panes::chart::overlayShapeKindName(c.kind)), std::string(c.name)) << c.kind;
}

// --- through the pane ---

class ChartContextMenuTest : public ChartPaneTest {
 protected:
  void SetUp() override {
    ChartPaneTest::SetUp();
    tillerbay::registerOverlayPropertyPaneType();
    // The installed host is copied and a single callback replaced, so the other callbacks keep
    // working. savedHost_ stays unchanged for TearDown.
    savedHost_ = panes::chart::chartPaneHost();
    panes::chart::ChartPaneHost host = savedHost_;
    // The pane is cached in properties_, so a second request returns the same window and creates
    // no other. If the created pane were of another type, the cast would leave properties_ null
    // and the next request would create a pane again.
    host.openOrActivatePane = [this](int type, const char16_t* title, const RECT& at) -> ui::docking::QKDockingPane* {
      if (properties_ != nullptr) return properties_;
      auto* pane = ui::docking::createPaneByType(type, title, 4599, ws_->manager.hwnd());
      if (pane != nullptr) ws_->manager.floatPane(pane, at, true);
      properties_ = dynamic_cast<tillerbay::CDockingOverlayShapePropertyWnd*>(pane);
      return pane;
    };
    panes::chart::installChartPaneHost(host);
    notices_ = std::make_unique<NoticeCapture>();
  }
  // The old host goes back before the base tear-down, because the installed callback captures this
  // and uses ws_; it must not outlive the fixture.
  void TearDown() override {
    notices_.reset();
    panes::chart::installChartPaneHost(savedHost_);
    ChartPaneTest::TearDown();
  }
  // Puts the shapes straight into the model without using the drawing tools, and does not save
  // them; a test that needs them in the saved state must cause the save itself. The order of kinds
  // is the order of indexes, so {11, 2} puts kind 11 at index 0. Returns null when the pane does
  // not open.
  CDockingContractChartWnd* chartWithShapes(int paneId, std::vector<int32_t> kinds) {
    pushAccount("A1", 1);
    CDockingContractChartWnd* p = openChart(paneId);
    if (p == nullptr) return nullptr;
    p->setContract(rb2410().get(), 0, -1);
    for (int32_t k : kinds) {
      auto shape = tillerbay::createOverlayShape(k, 1.0);
      EXPECT_NE(shape, nullptr) << k;
      if (shape) p->chartModel()->overlayList.shapes.push_back(std::move(shape));
    }
    return p;
  }
  // Reads the drawings as stored, not the model's list. shownContract() must not be null here. A
  // key that is absent yields a null Json value, whose size is 0.
  Json::Value savedShapes(CDockingContractChartWnd* p) {
    return p->readStateSection("chart")["overlaysByContract"][p->chartModel()->shownContract()->displayKey()];
  }

  // A plain pointer that the fixture does not delete; it is null until a command asks the host for
  // the pane.
  tillerbay::CDockingOverlayShapePropertyWnd* properties_ = nullptr;
  std::unique_ptr<NoticeCapture> notices_;

 private:
  panes::chart::ChartPaneHost savedHost_;
};

TEST_F(ChartContextMenuTest, ALegPriceBasisSetLaterReachesTheChartsCombination) {
  pushAccount("A1", 1);
  CDockingContractChartWnd* p = openChart(4601);
  ASSERT_NE(p, nullptr);
  auto combo = std::make_unique<tillerbay::ZRContract>("SP rb2410&rb2501", tillerbay::kContractFuture);
  combo->isMultiLeg = true;
  std::snprintf(combo->accountId, sizeof combo->accountId, "A1");
  for (const char* code : {"rb2410", "rb2501"}) {
    auto leg = std::make_unique<tillerbay::ZRContractLeg>();
    std::snprintf(leg->contract, sizeof leg->contract, "%s", code);
    combo->legList.push_back(std::move(leg));
  }
  p->setContract(combo.get(), 0, -1);
  ASSERT_NE(p->contract(), nullptr);
  EXPECT_EQ(idsOf(panes::chart::chartContextMenu(p->contract(), false)).back(), 20351) << "no basis yet";
  // The change is made to the test's own contract object. A second setContract that returned early
  // for an unchanged combination would leave the pane's priceMode as it was, and the menu would
  // still end at 20351.
  combo->legList[1]->priceMode = 2;  // set in the combination window before any strategy
  p->setContract(combo.get(), 0, -1);
  EXPECT_EQ(p->contract()->legList[1]->priceMode, 2) << "the same combination brings its legs' bases along";
  EXPECT_EQ(idsOf(panes::chart::chartContextMenu(p->contract(), false)).back(), 990001);
}

TEST_F(ChartContextMenuTest, ShapeMenuLocksAndDeletesAndTheHoverStartsAfresh) {
  CDockingContractChartWnd* p = chartWithShapes(4501, {2});
  ASSERT_NE(p, nullptr);
  // The menu takes its target from the pointer state, so the hover on shape 0 is set by hand and
  // no mouse move is needed.
  p->pointer.hoverKind = panes::chart::kHoverOverlayShape;
  p->pointer.hoverIndex = 0;
  panes::chart::showOverlayShapeMenu(*p);
  ui::controls::CPopupMenuWnd* menu = ui::controls::CPopupMenuWnd::currentMenu;
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(acpToUtf8(menu->items[0].text), std::string("趋势线"));
  EXPECT_TRUE(menu->items[0].disabled);
  EXPECT_STREQ(menu->items[4].icon, "tool_trash");
  ASSERT_TRUE(popup_menu_test::clickOpenMenuItem(1));  // "锁定"
  ASSERT_TRUE(PumpUntil([&] { return p->chartModel()->overlayList.shapes[0]->isLocked; }, 30000));
  // The shape was put in without a save, so one stored drawing shows that locking wrote the list.
  EXPECT_EQ(savedShapes(p).size(), 1u);
  panes::chart::showOverlayShapeMenu(*p);
  EXPECT_TRUE(ui::controls::CPopupMenuWnd::currentMenu->items[1].ticked);
  ASSERT_TRUE(popup_menu_test::clickOpenMenuItem(3));  // "删除"
  ASSERT_TRUE(PumpUntil([&] { return p->chartModel()->overlayList.shapes.empty(); }, 30000));
  // A deletion moves later shapes to lower indexes, so a remembered hover index could name a
  // different drawing. Both fields therefore go back to -1.
  EXPECT_EQ(p->pointer.hoverKind, -1);
  EXPECT_EQ(p->pointer.hoverIndex, -1);
  EXPECT_EQ(savedShapes(p).size(), 0u);
  // The kind alone is set again; hoverIndex is still -1 and the list is empty, so the menu has to
  // check the index before it uses it.
  p->pointer.hoverKind = panes::chart::kHoverOverlayShape;
  panes::chart::showOverlayShapeMenu(*p);  // nothing at the index any more: no menu
  EXPECT_EQ(ui::controls::CPopupMenuWnd::currentMenu, nullptr);
  closeChart(p);
}

TEST_F(ChartContextMenuTest, PropertyPaneOfADeletedShapeTakesNoLaterApply) {
  CDockingContractChartWnd* p = chartWithShapes(4502, {11, 2});
  ASSERT_NE(p, nullptr);
  auto& shapes = p->chartModel()->overlayList.shapes;
  panes::chart::openOverlayShapeProperties(*p, 0);
  ASSERT_NE(properties_, nullptr);
  ASSERT_NE(properties_->grid, nullptr);
  EXPECT_EQ(properties_->title(), std::u16string(u"VWAP属性"));
  ASSERT_TRUE(properties_->grid->onChange);
  properties_->grid->onChange(properties_->grid);
  EXPECT_EQ(savedShapes(p).size(), 2u) << "an apply saves the drawings";
  // Command 3 deletes. Taking out the kind 11 shape moves the kind 2 shape from index 1 to index
  // 0, the index the open property pane was given.
  panes::chart::onOverlayShapeMenuCommand(*p, 0, 3);
  ASSERT_EQ(shapes.size(), 1u);
  const Json::Value before = savedShapes(p);
  const int32_t lineWidth = shapes[0]->lineWidth;
  // All rows get the value 5, so an apply that went by index alone would show up in lineWidth or
  // in the stored text.
  for (auto& row : properties_->grid->rows) row.intValue = 5;
  properties_->grid->onChange(properties_->grid);  // index 0 is now another drawing
  EXPECT_EQ(shapes[0]->lineWidth, lineWidth);
  EXPECT_EQ(savedShapes(p).toStyledString(), before.toStyledString());
  closeChart(p);
}

TEST_F(ChartContextMenuTest, DeleteAllDrawingsAsksAndTheDrawingsStayDeleted) {
  CDockingContractChartWnd* p = chartWithShapes(4504, {2, 13});
  ASSERT_NE(p, nullptr);
  // The shapes must be stored first. Without this call the stored size would be 0 all along, and
  // the last check could not show that the deletion was saved.
  p->chartModel()->saveOverlays();
  panes::chart::onChartContextMenuCommand(*p, panes::chart::kChartDeleteDrawings, POINT{0, 0});
  EXPECT_EQ(p->chartModel()->overlayList.shapes.size(), 2u) << "nothing goes before the answer";
  auto* confirm = dynamic_cast<ui::controls::CPopupConfirmWnd*>(platform::ui::Window::fromHandle(GetActiveWindow()));
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(acpToUtf8(confirm->text.c_str()), std::string("确定删除所有绘图对象?"));
  // The handle is taken out beforehand because the confirm object may be gone once its window
  // closes, whereas IsWindow can still be asked about the handle.
  const HWND h = confirm->hwnd();
  RECT r{};
  // GetWindowRect gives screen coordinates, so the click is aimed at the button's centre on the
  // screen: edges at 100 and 160 give x 130.
  GetWindowRect(confirm->roundButtons[0].hwnd(), &r);  // "确定"
  ASSERT_EQ(confirm->buttons[0].code, ui::controls::ConfirmOk);
  platform::ui::testing::Click(1, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(h) && p->chartModel()->overlayList.shapes.empty(); }, 30000));
  EXPECT_EQ(savedShapes(p).size(), 0u);
  closeChart(p);
}

TEST_F(ChartContextMenuTest, FavouriteNeedsTheAccountStampAndFollowsTheAnswer) {
  pushAccount("A1", 1);
  CDockingContractChartWnd* p = openChart(4503);
  ASSERT_NE(p, nullptr);
  auto unstamped = rb2410();
  // An empty accountId is a contract without a stamp. The command must stop before it sends, so
  // code 801 is counted 0 times and one notice appears.
  unstamped->accountId[0] = '\0';
  p->setContract(unstamped.get(), 0, -1);
  panes::chart::onChartContextMenuCommand(*p, panes::chart::kChartAddFavourite, POINT{0, 0});
  EXPECT_EQ(sentCommands(801), 0);
  ASSERT_EQ(notices_->texts.size(), 1u);
  EXPECT_NE(notices_->texts[0].find("无账户戳"), std::string::npos) << notices_->texts[0];
  p->setContract(rb2410().get(), 0, -1);
  // Code 801 is answered with 1, which counts as a refusal; other codes get 0, so that nothing
  // else sent meanwhile fails.
  command_->responder = [](const QKCommand& c) {
    return proxy_test::AnsweringCommandTransport::response(c.code == 801 ? 1 : 0, "refused");
  };
  panes::chart::onChartContextMenuCommand(*p, panes::chart::kChartAddFavourite, POINT{0, 0});
  EXPECT_EQ(sentCommands(801), 1);
  EXPECT_EQ(notices_->texts.size(), 2u) << "a refused favourite is shown";
  // With no responder the transport's own answer counts as accepted: the command goes out a second
  // time and the notices stay at 2.
  command_->responder = nullptr;
  panes::chart::onChartContextMenuCommand(*p, panes::chart::kChartAddFavourite, POINT{0, 0});
  EXPECT_EQ(sentCommands(801), 2);
  EXPECT_EQ(notices_->texts.size(), 2u);
  QKFavoriteContract sent{};
  std::memcpy(&sent, command_->last().payload, sizeof sent);
  EXPECT_STREQ(sent.accountId, "A1");
  EXPECT_STREQ(sent.contract, "rb2410");
  // The name is compared without acpToUtf8, so the command carries it in UTF-8 and not in the ANSI
  // code page.
  EXPECT_EQ(std::string(sent.contractName), "螺纹钢2410");
  closeChart(p);
}

}  // namespace
}  // namespace chart_pane_test

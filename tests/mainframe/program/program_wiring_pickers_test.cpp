// The product picker in the workstation wired as the program wires it, on the paper CTP: opened for
// the paper account it lists the exchanges and products of the contract tables and product list the
// back end sent; a pick saves {"accountId","exchange","product"} under "productSelect" in the owning
// pane's state, and reopening with nothing current preselects it.

#include <string>
#include <vector>

#include "app/contract_pickers.h"
#include "platform/ui/paint.h"
#include "program_fixture.h"
#include "ui/controls/popups/product_select_items.h"
#include "ui/controls/popups/product_select_wnd.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/pane_type_registry.h"

namespace program_wiring_test {
namespace {

namespace pui = platform::ui;
using ui::controls::CPopupProductSelectWnd;
using ui::controls::ProductSelectItem;

// Drives the product picker through real mouse messages on a docked owner pane that exists only to
// hold the picker's saved state. The items are gathered once from the contract tables and shared
// by both openings. The first opening picks a product, which closes the popup and writes the
// owner's state; the second reads that state back, so the order of the two matters.
class OwnerPane : public ui::docking::CDockingWndZRBase {};
constexpr int kOwnerPaneType = 9302;

TEST_F(ProgramWiringTest, ProductPickerListsThePaperAccountsProductsAndKeepsThePick) {
  // A function-local static registers the type once per process, even if the test is repeated.
  static bool once = [] {
    ui::docking::registerPaneType(kOwnerPaneType, [] { return new OwnerPane; }, true, false);
    return true;
  }();
  (void)once;
  ASSERT_TRUE(start());
  ui::docking::QKWorkspace* ws = currentWorkspace();
  ASSERT_NE(ws, nullptr);
  // The cast is unchecked and holds because the factory registered above for this type returns an
  // OwnerPane.
  auto* owner = static_cast<OwnerPane*>(ui::docking::createPaneByType(kOwnerPaneType, u"owner", 3201, ws->manager.hwnd()));
  ASSERT_NE(owner, nullptr);
  ws->manager.dockPane(owner, nullptr, 0.5f);

  std::vector<ProductSelectItem> items;
  // The list is rebuilt on each turn of the pump until the tables have arrived; items.front()
  // below relies on it not being empty.
  ASSERT_TRUE(pui::testing::PumpUntil([&] {
    items = ui::controls::buildExchangeSelectItems(false, "");
    return !items.empty();
  }, 30000)) << "the paper account's products arrived";
  bool shfe = false;
  for (const ProductSelectItem& it : items) {
    EXPECT_EQ(it.accountId, kPaperAccountId);
    EXPECT_FALSE(it.products.empty());
    for (const auto& [code, name] : it.products) EXPECT_FALSE(name.empty()) << code;
    shfe = shfe || it.exchangeCode == "SHFE";
  }
  EXPECT_TRUE(shfe) << "rb2410's exchange";

  std::vector<std::string> picked;
  const auto open = [&] {
    // The empty strings mean nothing is current, so on the second call a selection can come only
    // from the saved state. The callback captures picked by reference, so no popup may outlive
    // this test's locals.
    return CPopupProductSelectWnd::show(owner, "future", pui::POINT{80, 80}, items, items.front().exchangeKind, "", "",
                                        "", [&](int32_t, const char* code, const char*, const char* ex, const char* acc) {
                                          picked.push_back(std::string(acc) + "|" + ex + "|" + code);
                                        });
  };
  CPopupProductSelectWnd* p = open();
  ASSERT_NE(p, nullptr);
  pui::HWND h = p->hwnd();
  // Painting fills the tab and product rectangles, so the window is updated before they are read,
  // here and again after the tab changes.
  pui::UpdateWindow(h);
  ASSERT_FALSE(p->exchangeTabRects.empty());
  const size_t last = p->exchangeTabRects.size() - 1;
  const pui::RECT tab = p->exchangeTabRects[last];
  pui::SendMessage(h, pui::WM_LBUTTONDOWN, 0, pui::MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
  // accountExchanges maps a tab's position to an index in items: with three tabs, last is 2 and
  // entry 2 names the item. The item is copied while the popup still exists, since the pick
  // destroys it.
  const ProductSelectItem chosen = items[static_cast<size_t>(p->accountExchanges[last])];
  pui::UpdateWindow(h);
  ASSERT_FALSE(p->productRects.empty());
  const pui::RECT cell = p->productRects[0];
  pui::SendMessage(h, pui::WM_LBUTTONDOWN, 0, pui::MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
  EXPECT_FALSE(pui::IsWindow(h));
  const std::string want = std::string(kPaperAccountId) + "|" + chosen.exchangeCode + "|" + chosen.products[0].first;
  EXPECT_EQ(picked, std::vector<std::string>{want});
  const Json::Value saved = owner->readStateSection("state", "popups")["productSelect"]["future"];
  EXPECT_EQ(saved["accountId"].asString(), kPaperAccountId);
  EXPECT_EQ(saved["exchange"].asString(), chosen.exchangeCode);
  EXPECT_EQ(saved["product"].asString(), chosen.products[0].first);

  p = open();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(items[static_cast<size_t>(p->selectedExchange)].exchangeCode, chosen.exchangeCode) << "preselected";
  EXPECT_EQ(p->currentProduct, chosen.products[0].first);
  EXPECT_EQ(p->currentAccount, kPaperAccountId);
  // Nothing is picked this time, so the popup has to be closed by hand.
  pui::DestroyWindow(p->hwnd());
}

}  // namespace
}  // namespace program_wiring_test

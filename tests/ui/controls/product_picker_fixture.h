/*
 * Builds a real workspace with one docked pane for each test and takes it down again. SetUp goes
 * from the main window to the pane services, the workspace and then the pane, as each step uses
 * the one before; TearDown removes the workspace before its folder and the services. Tests reach
 * the parts through the protected pointers and make their lists with item().
 */
#pragma once
// The product picker's owner in the offscreen tests: a plain pane on the pane base docked in a
// workspace of the test's own (its state folder removed afterwards), and items made up in place.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/kestrune_app.h"
#include "ui/controls/popups/product_select_items.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/pane_type_registry.h"
#include "ui/docking/workspace.h"
#include "ui_fixture.h"

namespace product_picker_test {

class OwnerPane : public ui::docking::CDockingWndZRBase {};

constexpr int kOwnerPaneType = 9301;

class ProductPickerFixture : public kestrune_ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // SetUp runs for each test but the pane type is registered once per process, which the static
    // initialiser ensures.
    static bool once = [] {
      ui::docking::registerPaneType(kOwnerPaneType, [] { return new OwnerPane; }, true, false);
      return true;
    }();
    (void)once;
    main_ = &top(platform::ui::RECT{0, 0, 800, 600});
    ui::docking::PaneBaseServices services;
    services.mainFrameWindow = [h = main_->hwnd()] { return h; };
    ui::docking::installPaneBaseServices(services);
    // The test's name makes the key, so tests don't share a state folder. Leftovers of an aborted
    // run are deleted before the workspace is created.
    key_ = std::string("pp_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder());
    ws_ = ui::docking::QKWorkspaceList::instance().createWorkspace(key_, u"P", main_->hwnd(), 31700);
    ASSERT_NE(ws_, nullptr);
    platform::ui::MoveWindow(ws_->manager.hwnd(), 0, 0, 800, 600, false);
    ws_->setVisible(true);
    ui::docking::QKWorkspaceList::instance().current = ws_;
    // The cast holds because the factory registered for this type creates an OwnerPane.
    owner_ = static_cast<OwnerPane*>(ui::docking::createPaneByType(kOwnerPaneType, u"owner", 3101, ws_->manager.hwnd()));
    ASSERT_NE(owner_, nullptr);
    ws_->manager.dockPane(owner_, nullptr, 0.5f);
  }
  void TearDown() override {
    ui::docking::QKWorkspaceList::instance().removeWorkspace(ws_);
    platform::ui::testing::PumpFor(1);
    std::filesystem::remove_all(folder());
    // Empty services replace the lambda that holds this test's main window handle.
    ui::docking::installPaneBaseServices(ui::docking::PaneBaseServices{});
    UiTest::TearDown();
  }
  std::filesystem::path folder() const {
    return std::filesystem::path(appRootDir()) / "data" / "window" / key_;
  }
  // Product codes count from 000: two products with prefix "p" are p000 and p001, named Np000 and
  // Np001.
  static ui::controls::ProductSelectItem item(const std::string& account, const std::string& code,
                                              const std::string& name, int products, const char* prefix = "p") {
    ui::controls::ProductSelectItem it;
    it.exchangeKind = 0;
    it.exchangeCode = code;
    it.exchangeName = name;
    it.accountId = account;
    it.accountName = account;
    for (int i = 0; i < products; ++i) {
      char c[16];
      std::snprintf(c, sizeof c, "%s%03d", prefix, i);
      it.products.emplace_back(c, std::string("N") + c);
    }
    return it;
  }

  kestrune_ui_test::Recorder* main_ = nullptr;
  ui::docking::QKWorkspace* ws_ = nullptr;
  OwnerPane* owner_ = nullptr;
  std::string key_;
};

}  // namespace product_picker_test

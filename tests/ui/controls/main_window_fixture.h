#pragma once
// The popups' offscreen tests: a top-level standing in for the main frame, installed as the pane base's
// main window and as the window system's main window (timers), and taken away again afterwards.

#include "app/window_system_bindings.h"
#include "ui/docking/docking_pane_base.h"
#include "ui_fixture.h"

namespace kestrune_ui_test {

class MainWindowTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    main_ = &top(platform::ui::RECT{0, 0, 800, 600});
    const platform::ui::HWND h = main_->hwnd();
    installWindowSystemBindings([h] { return h; });
    ui::docking::PaneBaseServices services;
    services.mainFrameWindow = [h] { return h; };
    ui::docking::installPaneBaseServices(services);
  }
  void TearDown() override {
    ui::docking::installPaneBaseServices(ui::docking::PaneBaseServices{});
    UiTest::TearDown();
  }
  Recorder* main_ = nullptr;
};

}  // namespace kestrune_ui_test

#pragma once
// Offscreen window tests of the docking framework: the UI fixture with a host window, and a small
// test pane that counts what the framework calls on it.

#include "ui_fixture.h"

#include "platform/ui/monitors.h"
#include "platform/ui/paint.h"

#include "ui/docking/docking_pane.h"
#include "ui/docking/pane_type_registry.h"

namespace kestrune_docking_test {

using namespace platform::ui;
using namespace ui::docking;
using kestrune_ui_test::UiTest;
namespace uit = platform::ui::testing;
using platform::ui::testing::PumpFor;

class CountingPane : public QKDockingPane {
public:
    int created = 0, firstAttach = 0, frameChanged = 0, themeChanged = 0;
    void onPaneCreated() override { ++created; }
    void onFirstAttach() override { ++firstAttach; }
    void onFrameChanged() override { ++frameChanged; }
    void onThemeChanged(WPARAM w, LPARAM l) override {
        ++themeChanged;
        QKDockingPane::onThemeChanged(w, l);
    }
};

// Test pane types, registered once.
constexpr int kTestPaneType = 9001;
constexpr int kTestExcludedType = 9002;
constexpr int kTestUndockableType = 9003;

inline void registerTestPaneTypes() {
    static bool once = [] {
        registerPaneType(kTestPaneType, [] { return new CountingPane; }, true, false);
        registerPaneType(kTestExcludedType, [] { return new CountingPane; }, true, true);
        registerPaneType(kTestUndockableType, [] { return new CountingPane; }, false, false);
        registerProgramPaneTypes();
        return true;
    }();
    (void)once;
}

class DockingTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        registerTestPaneTypes();
    }
};

}  // namespace kestrune_docking_test

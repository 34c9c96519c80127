// The pane host window and the pane type registry.

#include "docking_fixture.h"

#include <algorithm>

#include "ui/docking/theme_manager.h"

namespace kestrune_docking_test {

// Panes are created by type number and checked against the shared lists they join: the live panes,
// the theme manager's windows and the type registry. The tests cover a pane's identity and
// removal, the requests that must yield null, the registry's flags, and the notices sent as a pane
// changes holder. The restore flag and the registry outlive a single test, so what a test changes
// there has to be put back.
class PaneRegistry : public DockingTest {
protected:
    bool isLive(QKDockingPane* p) {
        auto& l = livePanes();
        return std::find(l.begin(), l.end(), p) != l.end();
    }
};

TEST_F(PaneRegistry, CreatesAHiddenPaneWithItsIdentity) {
    auto& host = top(RECT{10, 10, 300, 300});
    auto* pane = static_cast<CountingPane*>(createPaneByType(kTestUndockableType, nullptr, 1006, host.hwnd()));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->paneType(), kTestUndockableType);
    EXPECT_FALSE(pane->dockable());
    EXPECT_EQ(pane->title(), u"");
    EXPECT_EQ(GetWindowText(pane->hwnd()), u"");
    EXPECT_EQ(GetDlgCtrlID(pane->hwnd()), 1006);
    EXPECT_EQ(pane->created, 1);
    EXPECT_FALSE(IsWindowVisible(pane->hwnd()));
    EXPECT_TRUE(isLive(pane));
    // Held by reference, so the search after the window is destroyed sees the current list.
    auto& reg = QKThemeManager::instance().registeredWindows();
    EXPECT_NE(std::find(reg.begin(), reg.end(), pane->hwnd()), reg.end());

    QKThemeManager::instance().notifyThemeChanged();
    // The notice may arrive through the message queue, so messages are pumped until the counter is
    // exactly 1.
    EXPECT_TRUE(uit::PumpUntil([&] { return pane->themeChanged == 1; }));

    // The handle is saved first because the pane object dies with its window; from then on the
    // pointer is only compared, not followed.
    const HWND h = pane->hwnd();
    DestroyWindow(h);  // the object deletes itself
    EXPECT_FALSE(IsWindow(h));
    EXPECT_TRUE(std::find(reg.begin(), reg.end(), h) == reg.end());
    EXPECT_TRUE(std::none_of(livePanes().begin(), livePanes().end(), [&](QKDockingPane* p) { return p == pane; }));
}

TEST_F(PaneRegistry, RefusesWhatItMustNotCreate) {
    auto& host = top(RECT{10, 10, 300, 300});
    QKDockingPane* first = createPaneByType(kTestPaneType, u"A", 1010, host.hwnd());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(createPaneByType(kTestPaneType, u"B", 1010, host.hwnd()), nullptr);  // id taken (no workspace)
    EXPECT_EQ(createPaneByType(kTestPaneType, u"B", 0, host.hwnd()), nullptr);
    // Id 1011 is unused here, so the type alone causes the refusal.
    for (int t : {19, 60, 61, 63, 12345}) EXPECT_EQ(createPaneByType(t, u"x", 1011, host.hwnd()), nullptr) << t;

    // While the flag is set the excluded type is refused but an ordinary one is still made. Id
    // 1012 then works once the flag is cleared, which shows that the refused call did not use it
    // up.
    layoutRestoreInProgress() = true;
    EXPECT_EQ(createPaneByType(kTestExcludedType, u"x", 1012, host.hwnd()), nullptr);
    QKDockingPane* during = createPaneByType(kTestPaneType, u"x", 1013, host.hwnd());
    layoutRestoreInProgress() = false;
    EXPECT_NE(during, nullptr);
    QKDockingPane* after = createPaneByType(kTestExcludedType, u"x", 1012, host.hwnd());
    EXPECT_NE(after, nullptr);

    // A dead host: the window fails and nothing is left behind.
    const size_t live = livePanes().size();
    EXPECT_EQ(createPaneByType(kTestPaneType, u"x", 1014, reinterpret_cast<HWND>(uintptr_t{0x7777})), nullptr);
    EXPECT_EQ(livePanes().size(), live);
}

TEST_F(PaneRegistry, HoldsEveryProgramPaneTypeWithItsFlags) {
    auto& reg = PaneTypeRegistry();
    int program = 0;
    // The comparison adds 1 for a type below 9000 and 0 otherwise, so registering another type in
    // that range changes the total expected below.
    for (auto& [type, e] : reg) program += type < 9000;
    EXPECT_EQ(program, 43);
    EXPECT_FALSE(reg.at(11).dockable);
    EXPECT_TRUE(reg.at(12).dockable);
    EXPECT_TRUE(reg.at(62).restoreExcluded);
    EXPECT_TRUE(reg.at(74).restoreExcluded);
    EXPECT_FALSE(reg.at(12).restoreExcluded);
    EXPECT_EQ(reg.count(60), 0u);
    auto& host = top(RECT{10, 10, 300, 300});
    // Type 12 has an entry but yields no pane. The link tests put their own factory under this
    // number, so this check relies on their restoring the entry.
    EXPECT_EQ(createPaneByType(12, u"chart", 1020, host.hwnd()), nullptr);  // not built yet: nothing made
    registerPaneType(12, nullptr, false, true);  // a null factory changes nothing
    EXPECT_TRUE(reg.at(12).dockable);
}

TEST_F(PaneRegistry, FirstAttachRunsOnceAndFrameChangesEveryTime) {
    // The holders are locals that the pane points to, so the pane's window is destroyed before
    // they go out of scope.
    struct Holder : PaneHolder {
        int removed = 0;
        void removePane(QKDockingPane*) override { ++removed; }
    } a, b;
    auto& host = top(RECT{10, 10, 300, 300});
    auto* pane = static_cast<CountingPane*>(createPaneByType(kTestPaneType, u"P", 1030, host.hwnd()));
    ASSERT_NE(pane, nullptr);
    // Three calls, to a, to none and to b, give three frame changes, the detach included, but one
    // first attach.
    pane->attachToFrame(&a);
    pane->attachToFrame(nullptr);
    pane->attachToFrame(&b);
    EXPECT_EQ(pane->firstAttach, 1);
    EXPECT_EQ(pane->frameChanged, 3);
    DestroyWindow(pane->hwnd());
    EXPECT_EQ(b.removed, 1);  // the holder hears before the window is gone
    // Moving away through attachToFrame does not call the old holder's removePane; only the holder
    // at destruction hears it.
    EXPECT_EQ(a.removed, 0);
}

}  // namespace kestrune_docking_test

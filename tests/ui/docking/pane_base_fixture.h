/*
 * Gives a test its own workspace on disk and a pane that counts the calls it gets from the pane
 * base. Set-up registers the pane type, opens a 600x400 host window and makes the workspace "a";
 * pane() then creates panes in it and docks them. What a pane saves can be read back from its file
 * with fileOf, independent of what the pane holds in memory. Tear-down removes the workspaces
 * before it deletes their folders, so that closing panes cannot leave files behind.
 */
#pragma once
// Offscreen tests of the pane base: a workspace of their own (its key unique per test, so tests
// running side by side never share a state folder) and a test pane built on the base.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "docking_fixture.h"

#include "app/json_files.h"
#include "app/kestrune_app.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/workspace.h"

namespace kestrune_docking_test {

// The switches choose the answers given to the base, and the counters show which of its calls
// arrived. Set the painting switches before the window is shown if the first paint is to use them.
class TestPane : public CDockingWndZRBase {
public:
    int gdiPaints = 0, d2dPasses3d = 0, d2dPasses2d = 0, headerClicks = 0, lastHeaderButton = -1;
    int dataChanged = 0, filterChanged = 0;
    bool useD2D = false, layeredToolbar = false, keepLayer = true, suppressPresent = false;
    bool allowClose = true;
    void paintGdi(platform::gfx::DC&, const RECT&) override { ++gdiPaints; }
    // One Direct2D paint calls this for a 3D and a 2D pass, counted apart. Suppressing the present
    // is requested from the 2D pass.
    void paintDirect2D(D2DHwndSurface&, const RECT&, bool d3d) override {
        ++(d3d ? d2dPasses3d : d2dPasses2d);
        if (!d3d && suppressPresent) presentSuppressed = true;
    }
    bool paintsWithDirect2D() override { return useD2D; }
    bool usesLayeredToolbar() override { return layeredToolbar; }
    bool usesPersistentLayer() override { return keepLayer; }
    void onHeaderButton(int id) override {
        ++headerClicks;
        lastHeaderButton = id;
    }
    // Counts first and then hands the call on, so the base still does its own work.
    void onDataChanged() override {
        ++dataChanged;
        CDockingWndZRBase::onDataChanged();
    }
    void onAccountFilterChanged() override {
        ++filterChanged;
        CDockingWndZRBase::onAccountFilterChanged();
    }
    bool mayClose() override { return allowClose; }
    const char* className() const override { return "TestPane"; }
};

constexpr int kBasePaneType = 9101;

inline void registerBasePaneType() {
    // A local static runs its initializer once per process, so several fixtures can call this
    // without registering the type twice.
    static bool once = [] {
        registerPaneType(kBasePaneType, [] { return new TestPane; }, true, false);
        return true;
    }();
    (void)once;
}

class PaneBaseTest : public DockingTest {
protected:
    void SetUp() override {
        DockingTest::SetUp();
        registerBasePaneType();
        host_ = &top(RECT{0, 0, 600, 400});
        ws_ = makeWorkspace("a");
        ASSERT_NE(ws_, nullptr);
    }
    void TearDown() override {
        for (QKWorkspace* w : made_) QKWorkspaceList::instance().removeWorkspace(w);
        // Lets messages left by the removal run before the folders go.
        PumpFor(1);
        for (const std::string& k : keys_) std::filesystem::remove_all(folderOf(k));
        DockingTest::TearDown();
    }
    // A workspace whose key carries the test's name.
    QKWorkspace* makeWorkspace(const std::string& suffix) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string key = std::string("pb_") + info->name() + "_" + suffix;
        for (char& c : key)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') c = '_';
        // The suffix stands last, so a test name of up to 91 characters leaves room for it with
        // one letter: 3 + 91 + 2 = 96.
        if (key.size() > 96) key.resize(96);
        // Files left by an earlier, broken run would be loaded as state by the new panes.
        std::filesystem::remove_all(folderOf(key));
        // Noted before the workspace is made, so the folder is removed even if the creation fails.
        keys_.push_back(key);
        QKWorkspace* w = QKWorkspaceList::instance().createWorkspace(key, u"T", host_->hwnd(),
                                                                     31500 + static_cast<int>(made_.size()));
        if (w == nullptr) return nullptr;
        MoveWindow(w->manager.hwnd(), 0, 0, 600, 400, false);
        w->setVisible(true);
        made_.push_back(w);
        return w;
    }
    static std::filesystem::path folderOf(const std::string& key) {
        return std::filesystem::path(appRootDir()) / "data" / "window" / key;
    }
    TestPane* pane(int id, QKWorkspace* w = nullptr) {
        QKWorkspace* in = w != nullptr ? w : ws_;
        // Without a workspace argument the pane goes into ws_. The result is null if the type
        // cannot be created, and then nothing is docked.
        auto* p = static_cast<TestPane*>(createPaneByType(kBasePaneType, u"P", id, in->manager.hwnd()));
        if (p != nullptr) in->manager.dockPane(p, nullptr, 0.5f);
        return p;
    }
    Json::Value fileOf(QKWorkspace* w, uint32_t id) {
        return readJsonFile(paneStateFilePath(appRootDir(), w->key, id));
    }
    kestrune_ui_test::Recorder* host_ = nullptr;
    QKWorkspace* ws_ = nullptr;
    std::vector<QKWorkspace*> made_;
    std::vector<std::string> keys_;
};

}  // namespace kestrune_docking_test

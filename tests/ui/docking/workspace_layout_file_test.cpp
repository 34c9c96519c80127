// Workspace layout files: save and load through the file, the default layout, the pane-id state, and
// files that cannot be used kept aside instead of overwritten.

#include "docking_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <json/reader.h>

#include "app/json_files.h"
#include "ui/docking/docking_layout_json.h"
#include "ui/docking/pane_frame.h"
#include "ui/docking/workspace.h"
#include "ui/docking/workspace_layout_file.h"

namespace kestrune_docking_test {

namespace fs = std::filesystem;

// Takes one workspace through its layout file: a dock tree is built or loaded, saved as JSON,
// destroyed and loaded again, and a text dump of the tree is compared. A workspace can be saved
// only once its layout counts as loaded, a flag that loading sets and that tests building a tree
// by hand must set themselves. Loading succeeds even without a usable file, by falling back to the
// default layout. The pane-id state is tested apart from this, on parsed documents without any
// file.
class LayoutFile : public DockingTest {
protected:
    void SetUp() override {
        DockingTest::SetUp();
        const char* base = std::getenv("KESTRUNE_TEST_TMP");
        root_ = fs::path(base != nullptr ? base : fs::temp_directory_path().string()) /
                ("layout-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "conf");
        host_ = &top(RECT{0, 0, 500, 300});
        ws_ = QKWorkspaceList::instance().createWorkspace("lay_test", u"T", host_->hwnd(), 31300);
        ASSERT_NE(ws_, nullptr);
        // The docking area gets a fixed size before panes are docked, so the split ratios work on
        // a real rectangle.
        MoveWindow(ws_->manager.hwnd(), 0, 0, 500, 300, false);
    }
    void TearDown() override {
        QKWorkspaceList::instance().removeWorkspace(ws_);
        fs::remove_all(root_);
        DockingTest::TearDown();
    }
    void writeFile(const std::string& text) {
        std::ofstream(layoutFilePath(root_, "lay_test")) << text;
    }
    fs::path root_;
    kestrune_ui_test::Recorder* host_ = nullptr;
    QKWorkspace* ws_ = nullptr;
};

TEST_F(LayoutFile, SavedLayoutComesBackFromTheFile) {
    QKDockingManager& m = ws_->manager;
    QKDockingPaneFrame* f = m.dockPane(createPaneByType(kTestPaneType, u"行情", 1006, m.hwnd()), nullptr, 0.5f);
    m.dockPane(createPaneByType(kTestPaneType, u"B", 1007, m.hwnd()), f, 0.5f);
    m.dockPane(createPaneByType(kTestPaneType, u"C", 1010, m.hwnd()), nullptr, 0.3f);
    EXPECT_FALSE(saveWorkspaceLayout(root_, *ws_));  // not loaded yet: refused
    // The tree was built in code, not loaded, so the flag has to be set by hand before the save is
    // accepted.
    ws_->layoutLoaded = true;
    ASSERT_TRUE(saveWorkspaceLayout(root_, *ws_));
    const std::string before = dumpDockTree(m);
    const Json::Value onDisk = readJsonFile(layoutFilePath(root_, "lay_test"));
    EXPECT_EQ(onDisk["version"].asInt(), 3);
    // No temporary file may stay beside the layout once the save has succeeded.
    EXPECT_FALSE(fs::exists(layoutFilePath(root_, "lay_test").string() + ".tmp"));

    m.destroyAllPanes();
    EXPECT_EQ(m.root(), nullptr);
    ASSERT_TRUE(loadWorkspaceLayout(root_, *ws_));
    EXPECT_EQ(dumpDockTree(m), before);
    EXPECT_EQ(ws_->paneIds.highWater, 1010);  // raised by the ids in the tree
}

// A workspace that is not the current one at exit has its floats hidden with it; saved then, they
// come back shown when its layout is loaded again.
TEST_F(LayoutFile, FloatsOfAWorkspaceHiddenAtSaveComeBackShown) {
    QKDockingManager& m = ws_->manager;
    m.dockPane(createPaneByType(kTestPaneType, u"行情", 1006, m.hwnd()), nullptr, 0.5f);
    ASSERT_NE(m.floatPane(createPaneByType(kTestPaneType, u"浮动", 1007, m.hwnd()), RECT{60, 60, 360, 260}, true), nullptr);
    ws_->layoutLoaded = true;
    // Set by hand so that the next call is a real change from shown to hidden and takes the
    // floating window with it.
    ws_->visible = true;
    ws_->setVisible(false);
    ASSERT_EQ(m.floats().size(), 1u);
    ASSERT_FALSE(IsWindowVisible(m.floats().front()->frameWindow()));
    ASSERT_TRUE(saveWorkspaceLayout(root_, *ws_));
    // The window is hidden at this moment, yet the file must call it visible; otherwise the float
    // would stay hidden after every later load.
    EXPECT_TRUE(readJsonFile(layoutFilePath(root_, "lay_test"))["floats"][0]["visible"].asBool());

    m.destroyAllPanes();
    // Clears what the hiding above left in the workspace, since the floats it concerned have just
    // been destroyed.
    ws_->hiddenFloats.clear();
    ASSERT_TRUE(loadWorkspaceLayout(root_, *ws_));
    ASSERT_EQ(m.floats().size(), 1u);
    EXPECT_TRUE(IsWindowVisible(m.floats().front()->frameWindow()));
    EXPECT_EQ(dumpDockTree(m).find("hidden"), std::string::npos) << dumpDockTree(m);
}

TEST_F(LayoutFile, MissingFileUsesTheDefaultWithoutWritingIt) {
    ASSERT_TRUE(loadWorkspaceLayout(root_, *ws_));
    EXPECT_TRUE(ws_->layoutLoaded);
    EXPECT_FALSE(fs::exists(layoutFilePath(root_, "lay_test")));
    EXPECT_EQ(ws_->manager.root(), nullptr);  // the default's pane types are not built yet
    // Without a file the counter stands at 1005, the same floor that the pane-id test finds for a
    // stored value below it.
    EXPECT_EQ(ws_->paneIds.highWater, 1005);
    const Json::Value d = buildDefaultLayout(1280, 800);
    EXPECT_EQ(d["main"]["dir"].asString(), "v");
    EXPECT_DOUBLE_EQ(d["main"]["ratio"].asDouble(), 0.75);
    EXPECT_EQ(d["main"]["a"]["b"]["panes"][0]["title"].asString(), "交易面板-未选合约-未选策略");
    EXPECT_EQ(d["floats"][0]["l"].asInt(), 140);
    EXPECT_EQ(d["floats"][0]["b"].asInt(), 600);
    // Accepted because falling back to the default also marks the layout as loaded.
    ASSERT_TRUE(saveWorkspaceLayout(root_, *ws_));  // the next save writes the file
    EXPECT_TRUE(fs::exists(layoutFilePath(root_, "lay_test")));
}

TEST_F(LayoutFile, UnusableFilesAreKeptAside) {
    const fs::path path = layoutFilePath(root_, "lay_test");
    struct Case {
        const char* text;
        const char* suffix;
    } cases[] = {
        {"{ not json", ".unreadable"},
        {R"({"version":2,"main":null,"floats":[]})", ".unreadable"},
        {R"({"version":4,"main":null,"floats":[],"future":1})", ".newer"},
        {"[1,2]", ".unreadable"},
        {R"({"version":3,"main":5,"floats":[]})", ".unreadable"},  // read, but its tree is refused
    };
    for (const Case& c : cases) {
        writeFile(c.text);
        // Loading reports success for each of these files, because the default layout takes their
        // place.
        ASSERT_TRUE(loadWorkspaceLayout(root_, *ws_)) << c.text;
        EXPECT_FALSE(fs::exists(path)) << c.text;  // not overwritten by the default
        const fs::path aside = path.string() + c.suffix;
        ASSERT_TRUE(fs::exists(aside)) << c.text;
        std::ifstream in(aside);
        std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The file put aside must hold the same text as before, so that nothing in it is lost,
        // such as the "future" member of the version 4 file.
        EXPECT_EQ(kept, c.text);
        // Four of the five cases use the same suffix, so a file left here could make the next case
        // pass wrongly.
        fs::remove(aside);
    }
}

TEST_F(LayoutFile, PaneIdStateFollowsTheFile) {
    Json::Value doc;
    Json::Reader().parse(R"({"paneIdHighWater":900,"inactivePanes":[{"id":1200,"type":12},{"id":1300,"type":1},
        {"id":0,"type":12},{"id":1201,"type":13},{"id":"x","type":12}],
        "main":{"kind":"split","a":{"kind":"tabs","panes":[{"id":1201}]},"b":{"kind":"tabs","panes":[{"id":1100}]}},
        "floats":[{"tree":{"kind":"tabs","panes":[{"id":1400}]}}]})",
                         doc);
    PaneIdPool pool;
    loadPaneIdState(pool, doc);
    // The highest id wins: 900 is stored, the main tree holds 1201 and 1100, and the floating tree
    // holds 1400, so floats have to be searched too.
    EXPECT_EQ(pool.highWater, 1400);
    ASSERT_EQ(pool.inactive.size(), 1u);  // 1201 is in the tree, so it is reserved, not inactive
    // Of the five listed entries only 1200 stays: besides 1201, the one of type 1, the id 0 and
    // the id given as text are dropped.
    EXPECT_EQ(pool.inactive[0], (std::pair<int, int>{1200, 12}));
    Json::Value low;
    low["paneIdHighWater"] = 900;
    loadPaneIdState(pool, low);
    // The stored 900 is raised to the floor of 1005. The pool is the one used above, so this also
    // shows that loading starts afresh and does not keep the earlier 1400.
    EXPECT_EQ(pool.highWater, 1005);
}

}  // namespace kestrune_docking_test

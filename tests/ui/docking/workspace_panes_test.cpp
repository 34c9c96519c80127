// A workspace's panes as a whole: their window states written through before the layout is saved
// (a state that cannot be written keeps the old layout file), and the tear-down of all of them.

#include "pane_base_fixture.h"

#include <fstream>

#include "ui/docking/docking_layout_json.h"
#include "ui/docking/workspace_layout_file.h"
#include "ui/docking/workspace_panes.h"

namespace kestrune_docking_test {

namespace fs = std::filesystem;

class WorkspacePanes : public PaneBaseTest {
protected:
    FloatingFrame* floatPaneOf(TestPane* p) { return ws_->manager.floatPane(p, RECT{50, 50, 300, 250}, true); }
};

TEST_F(WorkspacePanes, SavingTheLayoutWritesEveryPaneStateFirst) {
    TestPane* a = pane(2001);
    TestPane* b = pane(2002);
    ASSERT_TRUE(a && b);
    ws_->layoutLoaded = true;
    const fs::path root = appRootDir();
    ASSERT_TRUE(saveWorkspaceLayout(root, *ws_));
    EXPECT_TRUE(fs::exists(paneStateFilePath(root, ws_->key, 2001)));
    EXPECT_TRUE(fs::exists(paneStateFilePath(root, ws_->key, 2002)));
    const Json::Value saved = readJsonFile(layoutFilePath(root, ws_->key));
    EXPECT_EQ(saved["main"]["kind"].asString(), "split");

    // The pane folder replaced by a file: no state can be written, so the layout file stays as it was.
    pane(2003);
    fs::remove_all(folderOf(ws_->key));
    std::ofstream(folderOf(ws_->key)) << "x";
    EXPECT_FALSE(saveWorkspaceLayout(root, *ws_));
    EXPECT_EQ(readJsonFile(layoutFilePath(root, ws_->key)), saved);
    fs::remove(folderOf(ws_->key));
    fs::remove(layoutFilePath(root, ws_->key));
}

TEST_F(WorkspacePanes, TearDownWritesTheStatesAndDestroysEveryPane) {
    TestPane* a = pane(2001);
    TestPane* b = pane(2002);
    ASSERT_TRUE(a && b);
    QKWorkspace* other = makeWorkspace("b");
    TestPane* keep = pane(2003, other);
    const PaneRef ref = a->getPaneRef();
    ASSERT_NE(ref.resolve(), nullptr);
    ASSERT_NE(floatPaneOf(b), nullptr);
    teardownWorkspacePanes(*ws_);
    EXPECT_FALSE(workspacesTearingDown());
    EXPECT_EQ(ws_->manager.root(), nullptr);
    EXPECT_TRUE(ws_->manager.floats().empty());
    EXPECT_EQ(ref.resolve(), nullptr);
    EXPECT_TRUE(fs::exists(paneStateFilePath(appRootDir(), ws_->key, 2001)));
    EXPECT_TRUE(fs::exists(paneStateFilePath(appRootDir(), ws_->key, 2002)));
    EXPECT_NE(keep->hwnd(), nullptr);  // another workspace's pane stays
}

}  // namespace kestrune_docking_test

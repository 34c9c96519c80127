// What the main frame lends the pane base: the question when a pane's settings cannot be saved at
// close (the pane stays open), and the layout saves after a pane moved to another workspace.

#include "frame_fixture.h"

#include <fstream>

#include "app/json_files.h"
#include "app/kestrune_app.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/workspace_layout_file.h"

namespace {

using namespace kestrune_frame_test;
namespace fs = std::filesystem;

class DockingMendFrame : public FrameTest {
 protected:
  static fs::path stateFolder(const QKWorkspace& ws) { return fs::path(appRootDir()) / "data" / "window" / ws.key; }
  // Whether a pane entry of the type and id is anywhere in the saved layout of the workspace.
  bool layoutHolds(const QKWorkspace& ws, int type, int id) {
    const Json::Value doc = readJsonFile(ui::docking::layoutFilePath(root_, ws.key));
    bool found = false;
    std::function<void(const Json::Value&)> walk = [&](const Json::Value& v) {
      if (v.isObject()) {
        if (v["type"].isInt() && v["id"].isInt() && v["type"].asInt() == type && v["id"].asInt() == id) found = true;
        for (const std::string& k : v.getMemberNames()) walk(v[k]);
      } else if (v.isArray()) {
        for (const Json::Value& e : v) walk(e);
      }
    };
    walk(doc);
    return found;
  }
};

TEST_F(DockingMendFrame, APaneWhoseSaveFailsAtCloseStaysOpenAndTheUserIsTold) {
  makeFrame();
  QKWorkspace* ws = QKWorkspaceList::instance().current;
  ASSERT_NE(ws, nullptr);
  RecordingPane* p = dockedPane(40, 1100);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->writeStateSection("state", Json::Value(Json::objectValue)));
  // The state folder becomes a file: nothing can be written there.
  fs::remove_all(stateFolder(*ws));
  std::ofstream(stateFolder(*ws)) << "x";
  const HWND h = p->hwnd();
  requestClosePane(p);
  drain();
  EXPECT_TRUE(IsWindow(h));
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], u"窗口设置|保存失败，窗口暂未关闭。请检查目录和磁盘权限后重试。");
  fs::remove(stateFolder(*ws));
  requestClosePane(p);
  drain();
  EXPECT_FALSE(IsWindow(h));
  fs::remove_all(stateFolder(*ws));
}

TEST_F(DockingMendFrame, TheLayoutsAreSavedAfterAPaneMovesToAnotherWorkspace) {
  CMainFrame& f = makeFrame();
  auto& list = QKWorkspaceList::instance();
  QKWorkspace* a = list.current;
  ASSERT_NE(a, nullptr);
  RecordingPane* p = dockedPane(40, 1101);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->writeStateSection("state", Json::Value(Json::objectValue)));
  ASSERT_TRUE(ui::docking::saveWorkspaceLayout(root_, *a));
  ASSERT_TRUE(layoutHolds(*a, 40, 1101));
  f.addWorkspace();
  QKWorkspace* b = list.workspaces().back().get();
  ASSERT_NE(b, a);
  SetParent(p->hwnd(), b->manager.hwnd());
  b->manager.dockPane(p, nullptr, 0.5f);
  ASSERT_EQ(list.findPaneWorkspace(p), b);
  drain();
  EXPECT_TRUE(layoutHolds(*b, 40, p->paneId()));
  EXPECT_FALSE(layoutHolds(*a, 40, 1101));
  fs::remove_all(stateFolder(*a));
  fs::remove_all(stateFolder(*b));
}

}  // namespace

// The workspace catalogue: reading (limits, skipped entries, unusable files kept aside), snapshots of
// the workspace list with a floating workspace, the start-up restore, new keys, the default floating
// rectangle, and copying a workspace's files under a new key.

#include "docking_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <json/reader.h>

#include "app/app_settings.h"
#include "app/json_files.h"
#include "ui/docking/workspace_catalog.h"
#include "ui/docking/workspace_layout_file.h"

namespace kestrune_docking_test {

namespace fs = std::filesystem;

// Runs the workspace catalogue against real files in a folder of its own and against the shared
// workspace list and application settings. Reading moves the file into the settings, the start-up
// restore turns those entries into live workspaces, and a snapshot takes the live list back to the
// file, so several tests go round this circle and compare both ends. The list and the settings
// outlive each test, which is why the teardown empties them and sets the current key to its
// default. Copying a workspace's files is checked on disk alone, without a live workspace.
class Catalog : public DockingTest {
protected:
    void SetUp() override {
        DockingTest::SetUp();
        const char* base = std::getenv("KESTRUNE_TEST_TMP");
        // The process id and the test name make the folder unique, so test processes running side
        // by side do not delete each other's files.
        root_ = fs::path(base != nullptr ? base : fs::temp_directory_path().string()) /
                ("catalog-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "conf");
        host_ = &top(RECT{0, 0, 600, 400});
    }
    void TearDown() override {
        // Workspaces go from the back until the list is empty, before the base teardown, because
        // they were created on the host window that the fixture supplied.
        QKWorkspaceList& list = QKWorkspaceList::instance();
        while (!list.workspaces().empty()) list.removeWorkspace(list.workspaces().back().get());
        appSettings().workspaceCatalog.clear();
        appSettings().currentWorkspaceKey = "default";
        fs::remove_all(root_);
        DockingTest::TearDown();
    }
    void writeFile(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // Puts the settings into one line for comparing: each key with a space after it, then a bar
    // and the current key, as in "b c-1 | b".
    static std::string keys() {
        std::string out;
        for (const WorkspaceCatalogEntry& e : appSettings().workspaceCatalog) out += e.key + " ";
        return out + "| " + appSettings().currentWorkspaceKey;
    }
    // Lists a folder's names, each followed by a space. They are sorted because directory
    // iteration has no fixed order, and the error code makes a folder that does not exist give an
    // empty string instead of an exception.
    static std::string entriesIn(const fs::path& folder) {
        std::string out;
        std::error_code ec;
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        for (const std::string& n : names) out += n + " ";
        return out;
    }

    fs::path root_;
    kestrune_ui_test::Recorder* host_ = nullptr;
};

TEST_F(Catalog, ReadsValidEntriesAndKeepsUnusableFilesAside) {
    struct Case {
        const char* name;
        const char* text;  // null: no file
        VersionedFile state;
        const char* keys;
        const char* aside;  // the file's name afterwards in conf/
    };
    // Twenty entries with the last one current: reading keeps the first sixteen, k0 to k15, so k19
    // is gone and the current key falls back to k0.
    std::string twenty = R"({"version":1,"current":"k19","workspaces":[)";
    for (int i = 0; i < 20; ++i) twenty += (i ? "," : "") + std::string(R"({"key":"k)") + std::to_string(i) + R"("})";
    twenty += "]}";
    const Case cases[] = {
        {"missing", nullptr, VersionedFile::Missing, "default | default", ""},
        {"bad json", "{\"version\":1,", VersionedFile::Unreadable, "default | default", "workspaces.json.unreadable "},
        {"array", "[1,2]", VersionedFile::Unreadable, "default | default", "workspaces.json.unreadable "},
        {"string version", R"({"version":"1","workspaces":[{"key":"a"}]})", VersionedFile::Unreadable, "default | default",
         "workspaces.json.unreadable "},
        {"newer", R"({"version":2,"workspaces":[{"key":"a"}]})", VersionedFile::Newer, "default | default",
         "workspaces.json.newer "},
        {"no valid entry", R"({"version":1,"workspaces":[{"key":"a.b"},{"name":"x"},3]})", VersionedFile::Usable,
         "default | default", "workspaces.json "},
        // Duplicates and keys with other characters are skipped; a current naming one falls back.
        {"skipped", R"({"version":1,"current":"a.b","workspaces":[{"key":"b"},{"key":"a.b"},{"key":"b"},{"key":"c-1"}]})",
         VersionedFile::Usable, "b c-1 | b", "workspaces.json "},
        {"twenty", twenty.c_str(), VersionedFile::Usable, "k0 k1 k2 k3 k4 k5 k6 k7 k8 k9 k10 k11 k12 k13 k14 k15 | k0",
         "workspaces.json "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty conf folder; otherwise a file put aside by the case
        // before would still appear in the listing.
        fs::remove_all(root_ / "conf");
        fs::create_directories(root_ / "conf");
        if (c.text != nullptr) writeFile(workspaceCatalogPath(root_), c.text);
        // The settings are not cleared between cases, so a read has to replace the former list:
        // after "skipped" leaves b and c-1, "twenty" must not show them.
        EXPECT_EQ(readWorkspaceCatalog(root_), c.state);
        EXPECT_EQ(keys(), c.keys);
        EXPECT_EQ(entriesIn(root_ / "conf"), c.aside);  // nothing is written by reading
    }
    // Entry fields with their defaults.
    writeFile(workspaceCatalogPath(root_), R"({"version":1,"current":"f","workspaces":[
        {"key":"d","name":"日盘","host":"main","rect":[1,2,3]},
        {"key":"f","host":"float","maximized":true,"rect":[10,20,810,620]}]})");
    readWorkspaceCatalog(root_);
    const auto& list = appSettings().workspaceCatalog;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "日盘");
    EXPECT_FALSE(list[0].floatingHost);
    // A rectangle with three numbers is dropped whole: the 3 in the third place does not become
    // the right edge.
    EXPECT_EQ(list[0].right, 0);
    // This entry has no name in the file, so it gets the default one.
    EXPECT_EQ(list[1].name, "工作区");
    EXPECT_TRUE(list[1].floatingHost);
    EXPECT_TRUE(list[1].maximized);
    EXPECT_EQ((RECT{list[1].left, list[1].top, list[1].right, list[1].bottom}), (RECT{10, 20, 810, 620}));
    EXPECT_EQ(appSettings().currentWorkspaceKey, "f");
}

TEST_F(Catalog, SnapshotWritesTheListWithAFloatingWorkspace) {
    QKWorkspaceList& list = QKWorkspaceList::instance();
    QKWorkspace* a = list.createWorkspace("a", u"日盘", host_->hwnd(), list.nextControlId++);
    QKWorkspace* b = list.createWorkspace("b", u"夜盘", host_->hwnd(), list.nextControlId++);
    ASSERT_TRUE(a && b);
    list.current = a;
    ASSERT_TRUE(b->floatOut(host_->hwnd(), RECT{100, 80, 500, 380}));
    EXPECT_EQ(b->floatOut(host_->hwnd(), RECT{0, 0, 10, 10}), true);  // already floating
    // Floating moves the docking window under the new frame, so it is no longer a child of the
    // host.
    EXPECT_EQ(GetParent(b->manager.hwnd()), b->floatFrame->hwnd());
    // The snapshot below still expects 100,80,500,380: a maximized frame is saved with the
    // rectangle it had before, beside the maximized flag.
    b->floatFrame->toggleMaximize();
    // Moves b from index 1 to the front; the file must follow the order of the list, not the order
    // of creation.
    list.reorderWorkspaces(1, 0);
    ASSERT_TRUE(snapshotWorkspaceCatalog(root_));
    const Json::Value doc = readJsonFile(workspaceCatalogPath(root_));
    // The expected text is parsed and compared as a value, so member order and spacing in the file
    // do not matter. The docked workspace is written with an all-zero rectangle.
    Json::Reader reader;
    Json::Value expected;
    ASSERT_TRUE(reader.parse(R"({"version":1,"current":"a","workspaces":[
        {"key":"b","name":"夜盘","host":"float","maximized":true,"rect":[100,80,500,380]},
        {"key":"a","name":"日盘","host":"main","maximized":false,"rect":[0,0,0,0]}]})",
                             expected));
    EXPECT_EQ(doc, expected) << doc.toStyledString();
    // Read back, the same list.
    readWorkspaceCatalog(root_);
    EXPECT_EQ(keys(), "b a | a");

    // A catalogue that cannot be written is reported and changes nothing on disk.
    const fs::path blocked = root_ / "blocked";
    // A plain file stands where the root folder should be, so no conf folder can be made below it
    // and the write has to fail.
    writeFile(blocked, "x");
    EXPECT_FALSE(snapshotWorkspaceCatalog(blocked));
}

TEST_F(Catalog, StartUpRestoresEveryWorkspaceAndShowsTheCurrentDockedOne) {
    writeFile(workspaceCatalogPath(root_), R"({"version":1,"current":"fl","workspaces":[
        {"key":"one","name":"一"},{"key":"fl","name":"浮","host":"float","rect":[10,10,160,110]},{"key":"two"}]})");
    // The hooks only note their calls, which lets the test check both which workspaces were handed
    // over and in what order.
    std::vector<std::string> callbacks, timers;
    WorkspaceStartHooks hooks;
    hooks.installCallbacks = [&](QKWorkspace& ws) { callbacks.push_back(ws.key); };
    hooks.setPaneTimers = [&](QKWorkspace& ws, bool run) { timers.push_back(ws.key + (run ? "+" : "-")); };
    restoreWorkspacesAtStart(root_, host_->hwnd(), hooks);
    QKWorkspaceList& list = QKWorkspaceList::instance();
    ASSERT_EQ(list.workspaces().size(), 3u);
    EXPECT_EQ(callbacks, (std::vector<std::string>{"one", "fl", "two"}));
    // The current one floats, so the first docked one is shown; the floating one has its own frame at
    // the default floating rectangle (its saved one was too small), with its layout loaded.
    QKWorkspace* fl = list.findByKey("fl");
    ASSERT_NE(fl->floatFrame, nullptr);
    RECT wr;
    GetWindowRect(fl->floatFrame->hwnd(), &wr);
    EXPECT_EQ(wr, defaultFloatRect(host_->hwnd()));
    EXPECT_EQ(defaultFloatRect(host_->hwnd()), (RECT{128, 80, 1152, 720}));
    EXPECT_TRUE(IsWindowVisible(fl->floatFrame->hwnd()));
    EXPECT_TRUE(fl->layoutLoaded);
    EXPECT_EQ(list.current, list.findByKey("one"));
    EXPECT_TRUE(list.current->visible && list.current->layoutLoaded);
    // A docked workspace that is not shown is created without its layout being loaded. Saving a
    // layout is refused in that state, so the empty tree cannot replace its file.
    EXPECT_FALSE(list.findByKey("two")->visible);
    EXPECT_FALSE(list.findByKey("two")->layoutLoaded);
    // Only the docked workspace that is shown has its pane timers touched: off first, then on.
    // Nothing is recorded for the floating one or for "two".
    EXPECT_EQ(timers, (std::vector<std::string>{"one-", "one+"}));
    // The catalogue came from the file, so the snapshot rewrote it; layouts stay unwritten defaults.
    readWorkspaceCatalog(root_);
    EXPECT_EQ(keys(), "one fl two | one");
    EXPECT_FALSE(fs::exists(layoutFilePath(root_, "one")));
}

TEST_F(Catalog, ADefaultCatalogueStaysInMemory) {
    writeFile(workspaceCatalogPath(root_), "not json");
    // The hooks are left empty here, so the restore must also work when no callback is set.
    restoreWorkspacesAtStart(root_, host_->hwnd(), {});
    QKWorkspaceList& list = QKWorkspaceList::instance();
    ASSERT_EQ(list.workspaces().size(), 1u);
    EXPECT_EQ(list.current, list.findByKey("default"));
    EXPECT_EQ(list.current->title, u"工作区1");
    // The single default workspace was made up, not read, so no new workspaces.json appears beside
    // the file put aside.
    EXPECT_EQ(entriesIn(root_ / "conf"), "workspaces.json.unreadable ");
    // New keys avoid the list's and the catalogue's keys.
    appSettings().workspaceCatalog.push_back(WorkspaceCatalogEntry{"ws_100_1", "x"});
    ASSERT_NE(list.createWorkspace("ws_100", u"y", host_->hwnd(), list.nextControlId++), nullptr);
    // ws_100 is taken in the live list and ws_100_1 only in the catalogue, so the suffix goes on
    // to 2. For 101 both are free and no suffix is added.
    EXPECT_EQ(makeUniqueWorkspaceKey(100), "ws_100_2");
    EXPECT_EQ(makeUniqueWorkspaceKey(101), "ws_101");
}

TEST_F(Catalog, DuplicatingCopiesValidFilesUnderTheNewKey) {
    ASSERT_TRUE(writeJsonFileAtomic(layoutFilePath(root_, "src"), buildDefaultLayout(1280, 800)));
    Json::Value chart(Json::objectValue);
    chart["state"]["zoom"] = 3;
    ASSERT_TRUE(writePaneStateFile(root_, "src", 1001, 12, chart));
    Json::Value linked(Json::objectValue);
    // This pane state points to a chart by workspace key and pane id. Pane 1001 has a state file
    // in the source, so the copy keeps the link and must change its key to "dst"; left at "src" it
    // would lead back to the original workspace.
    linked["state"]["pattern"]["chart"]["workspaceKey"] = "src";
    linked["state"]["pattern"]["chart"]["paneId"] = 1001;
    ASSERT_TRUE(writePaneStateFile(root_, "src", 1100, 66, linked));
    Json::Value dangling = linked;
    // No file for pane 1999 exists in the source, so the copy of this state loses its chart link
    // while the rest of the file is still copied.
    dangling["state"]["pattern"]["chart"]["paneId"] = 1999;
    ASSERT_TRUE(writePaneStateFile(root_, "src", 1101, 66, dangling));
    const fs::path srcFolder = root_ / "data" / "window" / "src";
    fs::copy_file(srcFolder / "window_1001.json", srcFolder / "window_1002.json");  // names another pane
    writeFile(srcFolder / "notes.txt", "x");

    ASSERT_TRUE(duplicateWorkspaceFiles(root_, "src", "dst"));
    const fs::path dst = root_ / "data" / "window" / "dst";
    // window_1002.json is left out because its content belongs to pane 1001, and notes.txt because
    // it is no pane state.
    EXPECT_EQ(entriesIn(dst), "window_1001.json window_1100.json window_1101.json ");
    EXPECT_EQ(readJsonFile(layoutFilePath(root_, "dst")), readJsonFile(layoutFilePath(root_, "src")));
    EXPECT_EQ(readPaneStateFile(root_, "dst", 1001, 12)["state"]["zoom"].asInt(), 3);
    EXPECT_EQ(readPaneStateFile(root_, "dst", 1100, 66)["state"]["pattern"]["chart"]["workspaceKey"].asString(), "dst");
    EXPECT_FALSE(readPaneStateFile(root_, "dst", 1101, 66)["state"]["pattern"].isMember("chart"));

    // Refused: the target exists (a pane folder, even empty, or a layout), bad or equal keys, a source
    // layout of another version. Nothing of the target is left behind.
    fs::create_directories(root_ / "data" / "window" / "empty");
    EXPECT_FALSE(duplicateWorkspaceFiles(root_, "src", "empty"));
    // The copy made above now counts as an existing target, so a second run cannot overwrite it.
    EXPECT_FALSE(duplicateWorkspaceFiles(root_, "src", "dst"));
    EXPECT_FALSE(duplicateWorkspaceFiles(root_, "src", "src"));
    EXPECT_FALSE(duplicateWorkspaceFiles(root_, "src", "../up"));
    Json::Value v2(Json::objectValue);
    // Layout files are at version 3, so this one is refused before anything is created under the
    // new key.
    v2["version"] = 2;
    ASSERT_TRUE(writeJsonFileAtomic(layoutFilePath(root_, "old"), v2));
    EXPECT_FALSE(duplicateWorkspaceFiles(root_, "old", "new"));
    EXPECT_FALSE(fs::exists(layoutFilePath(root_, "new")));
    EXPECT_FALSE(fs::exists(root_ / "data" / "window" / "new"));

    deletePaneStateFolder(dst);
    EXPECT_FALSE(fs::exists(dst));
    // window_1002.json goes as well, although its content names another pane: only the text file
    // is left in the listing.
    deletePaneStateFolder(srcFolder);  // the text file keeps the folder
    EXPECT_EQ(entriesIn(srcFolder), "notes.txt ");
}

}  // namespace kestrune_docking_test

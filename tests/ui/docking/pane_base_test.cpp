// The pane base on offscreen windows: window-state sections and files, revisions, the close check,
// identity, link groups, the account filter, the refresh timer and the painting paths.

#include "pane_base_fixture.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/command_result_notice.h"
#include "app/ui_scale.h"
#include "app/window_system_bindings.h"
#include "db/async_db_writer.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/image.h"
#include "platform/gfx/win_types.h"
#include "platform/os/debug_output.h"
#include "platform/ui/application.h"
#include "platform/ui/menu.h"
#include "platform/ui/timers.h"
#include "ui/docking/link_groups.h"
#include "ui/docking/pane_painting.h"
#include "ui/docking/pane_refs.h"

namespace kestrune_docking_test {

namespace {
// The UI writer of a test: started for its lifetime, and a task that holds it until released.
class UiWriterScope {
public:
    // The writer is running before the global points to it, so a write can never be posted to a
    // writer that has not started.
    UiWriterScope() {
        writer_.start();
        g_ui_async_writer.store(&writer_);
    }
    // The order matters. The holding task is let go first, since stopping would otherwise wait for
    // a task that never ends. Then the global is cleared so that no pane posts to a writer about
    // to stop.
    ~UiWriterScope() {
        release();
        g_ui_async_writer.store(nullptr);
        writer_.stop();
    }
    void hold() {
        // Set before the task is posted; a task that started earlier would see false and end at
        // once, holding nothing.
        held_ = true;
        // The task occupies the writer, so writes posted after it stay queued until release() is
        // called.
        writer_.postTask([this] {
            while (held_.load()) std::this_thread::yield();
        });
    }
    void release() { held_ = false; }
    AsyncDBWriter& writer() { return writer_; }

private:
    AsyncDBWriter writer_;
    std::atomic<bool> held_{false};
};
}  // namespace

TEST_F(PaneBaseTest, SectionsAreWrittenWithRevisionsAndReadBack) {
    TestPane* p = pane(1010);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->stateActive());
    Json::Value v(Json::objectValue);
    v["x"] = 1;
    ASSERT_TRUE(p->writeStateSection("state", v, "tables"));
    EXPECT_EQ(p->readStateSection("state", "tables")["x"].asInt(), 1);
    // No UI writer is installed in this test, so the write is already on disk when
    // writeStateSection returns.
    Json::Value file = fileOf(ws_, 1010);
    EXPECT_EQ(file["revision"].asUInt64(), 1u);
    EXPECT_EQ(file["paneType"].asInt(), kBasePaneType);
    EXPECT_EQ(file["state"]["tables"]["x"].asInt(), 1);

    // A mistyped section reads as empty; a member write then replaces it with an object.
    Json::Value s("text");
    ASSERT_TRUE(p->writeStateSection("state", s));
    EXPECT_TRUE(p->readStateSection("state", "tables").empty());
    ASSERT_TRUE(p->writeStateSection("state", v, "tables"));
    // Compares the whole section, not just the member, to show that nothing of the text remains.
    EXPECT_EQ(fileOf(ws_, 1010)["state"], Json::Value([&] {
                  Json::Value o(Json::objectValue);
                  o["tables"] = v;
                  return o;
              }()));

    // Off the UI thread nothing is written and the document stays as it was.
    bool fromWorker = true;
    std::thread([&] { fromWorker = p->writeStateSection("binding", v); }).join();
    EXPECT_FALSE(fromWorker);
    EXPECT_FALSE(p->windowState().document().isMember("binding"));
    // Three writes were accepted: the table, the text and the table again. The refused one did not
    // use up a revision.
    EXPECT_EQ(p->windowState().revision(), 3u);
    DestroyWindow(p->hwnd());
}

TEST_F(PaneBaseTest, RevisionContinuesFromTheFileAndStateComesBack) {
    Json::Value doc(Json::objectValue);
    doc["revision"] = 41;
    doc["state"]["accountFilter"] = "A1";
    Json::Value mem(Json::arrayValue);
    mem.append(640);
    mem.append(480);
    doc["geometry"]["floatMemory"] = mem;
    // The file exists before the pane is made, so its creation loads the saved state. The filter
    // found there is reported to the pane once, and the two numbers of floatMemory become its
    // float width and height.
    ASSERT_TRUE(writePaneStateFile(appRootDir(), ws_->key, 1011, kBasePaneType, doc));
    TestPane* p = pane(1011);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->accountFilter(), "A1");
    EXPECT_EQ(p->filterChanged, 1);
    EXPECT_EQ(p->floatWidth(), 640);
    EXPECT_EQ(p->floatHeight(), 480);
    ASSERT_TRUE(p->writeStateSection("binding", Json::Value(Json::objectValue)));
    // Counting goes on from the 41 in the file. Starting again at 1 would make new states look
    // older than the saved one.
    EXPECT_EQ(fileOf(ws_, 1011)["revision"].asUInt64(), 42u);
    DestroyWindow(p->hwnd());
}

TEST_F(PaneBaseTest, OnlyTheNewestQueuedWriteReachesTheFile) {
    TestPane* p = pane(1012);
    ASSERT_NE(p, nullptr);
    UiWriterScope writer;
    Json::Value v(Json::objectValue);
    // With the writer held, both writes below answer true although nothing is on disk yet: true
    // means accepted, not written.
    writer.hold();
    v["n"] = 1;
    ASSERT_TRUE(p->writeStateSection("state", v));
    v["n"] = 2;
    ASSERT_TRUE(p->writeStateSection("state", v));
    EXPECT_FALSE(std::filesystem::exists(paneStateFilePath(appRootDir(), ws_->key, 1012)));
    writer.release();
    ui::docking::waitForUiWriterIdle();
    Json::Value file = fileOf(ws_, 1012);
    // The file shows the revision and the value of the second write.
    EXPECT_EQ(file["revision"].asUInt64(), 2u);
    EXPECT_EQ(file["state"]["n"].asInt(), 2);

    // Writes still queued when the pane is let go (what the close check does) write nothing.
    writer.hold();
    v["n"] = 3;
    ASSERT_TRUE(p->writeStateSection("state", v));
    // The queued write with n = 3 is now out of date and skipped, so the file keeps n = 2.
    // Skipping is not a failure, so the flag stays off.
    p->windowState().supersedePendingWrites();
    writer.release();
    ui::docking::waitForUiWriterIdle();
    EXPECT_EQ(fileOf(ws_, 1012)["state"]["n"].asInt(), 2);
    EXPECT_FALSE(p->windowState().lastWriteFailed());
    // The close check writes the document through, then takes no more writes.
    ASSERT_TRUE(p->canClose());
    EXPECT_EQ(fileOf(ws_, 1012)["state"]["n"].asInt(), 3);
    EXPECT_FALSE(p->writeStateSection("state", v));
    DestroyWindow(p->hwnd());
}

TEST_F(PaneBaseTest, AFailedCheckpointKeepsThePaneOpenAndSaysSo) {
    TestPane* p = pane(1013);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->writeStateSection("state", Json::Value(Json::objectValue)));
    // Counts the calls of the confirm service, to show that one failed close gives one message.
    int told = 0;
    std::string title;
    installPaneBaseServices(PaneBaseServices{});
    PaneBaseServices services;
    services.confirm = [&](CDockingWndZRBase*, const char* t, const char*) {
        ++told;
        title = t;
    };
    installPaneBaseServices(services);
    // The folder becomes a file: nothing can be written there.
    std::filesystem::remove_all(folderOf(ws_->key));
    std::ofstream(folderOf(ws_->key)) << "x";
    platform::os::DebugCapture log;
    EXPECT_FALSE(p->canClose());
    EXPECT_EQ(told, 1);
    EXPECT_EQ(title, "\xB4\xB0\xBF\xDA\xC9\xE8\xD6\xC3");
    EXPECT_TRUE(log.contains("[WINDOW-STATE] checkpoint failed: " + ws_->key + "/1013"));
    // A refused close must leave the pane fully working: it still accepts state and its timers
    // still run.
    EXPECT_TRUE(p->stateActive());
    EXPECT_FALSE(p->trackedTimers().empty());

    // Once writable again, the close goes through; the id waits for a pane of its type.
    std::filesystem::remove(folderOf(ws_->key));
    // The same check can be repeated after a failure. The folder is gone by now, so this write
    // also has to create it again.
    EXPECT_TRUE(p->canClose());
    p->closePane();
    installPaneBaseServices(PaneBaseServices{});
    ASSERT_EQ(ws_->paneIds.inactive.size(), 1u);
    EXPECT_EQ(ws_->paneIds.inactive[0], (std::pair<int, int>{1013, kBasePaneType}));
    // Ids are allocated in the current workspace, so it is set for these calls and cleared again
    // at the end.
    QKWorkspaceList::instance().current = ws_;
    // With true the id of a closed pane of the same type is offered again, and it stays in the
    // inactive list. With false a new id above the highest used one is given, here 1014.
    EXPECT_EQ(allocatePaneId(kBasePaneType, true), 1013u);
    EXPECT_EQ(ws_->paneIds.inactive.size(), 1u);
    EXPECT_EQ(allocatePaneId(kBasePaneType, false), 1014u);
    QKWorkspaceList::instance().current = nullptr;
}

TEST_F(PaneBaseTest, AFailedQueuedWriteIsFlaggedAndToldOnce) {
    TestPane* p = pane(1015);
    ASSERT_NE(p, nullptr);
    std::mutex m;
    std::vector<std::pair<int, std::string>> told;
    // The services are global, so the ones in place are kept and put back at the end; the
    // capturing ones refer to locals of this test.
    const NoticeServices saved = noticeServices();
    NoticeServices capture;
    capture.postToMainWindow = [&](std::unique_ptr<UiNotice>& n) {
        // The notice comes out of a write done on the writer's thread, so the list is locked here
        // and again where it is read.
        std::lock_guard<std::mutex> lock(m);
        told.emplace_back(n->level, n->text);
        return true;  // taken: the notice is freed here
    };
    installNoticeServices(capture);
    UiWriterScope writer;
    std::filesystem::remove_all(folderOf(ws_->key));
    std::ofstream(folderOf(ws_->key)) << "x";
    Json::Value v(Json::objectValue);
    // Waiting after each write makes both of them reach the disk and fail. Posted together, the
    // older one could be skipped and there would be one failure instead of two in a row.
    for (int n = 1; n <= 2; ++n) {
        v["n"] = n;
        ASSERT_TRUE(p->writeStateSection("state", v));
        ui::docking::waitForUiWriterIdle();
    }
    EXPECT_TRUE(p->windowState().lastWriteFailed());
    {
        std::lock_guard<std::mutex> lock(m);
        ASSERT_EQ(told.size(), 1u);  // the second failure in a row tells nothing new
        EXPECT_EQ(told[0].first, 3);
        EXPECT_NE(told[0].second.find(ws_->key), std::string::npos);
    }
    std::filesystem::remove(folderOf(ws_->key));
    // One successful write clears the failure flag.
    v["n"] = 3;
    ASSERT_TRUE(p->writeStateSection("state", v));
    ui::docking::waitForUiWriterIdle();
    EXPECT_FALSE(p->windowState().lastWriteFailed());
    EXPECT_EQ(fileOf(ws_, 1015)["state"]["n"].asInt(), 3);
    installNoticeServices(saved);
    DestroyWindow(p->hwnd());
}

TEST_F(PaneBaseTest, IdentityFollowsThePaneIntoAnotherWorkspace) {
    QKWorkspace* b = makeWorkspace("b");
    ASSERT_NE(b, nullptr);
    struct Case {
        int highWater;
        bool occupy1021;
        int expected;
    };
    // The first case keeps 1010, as it is free and above the target's highest id of 1003. With
    // 1020 in use the pane takes 1021, and if a file for 1021 is already there, the next one,
    // 1022.
    for (const Case& c : {Case{1003, false, 1010}, Case{1020, false, 1021}, Case{1020, true, 1022}}) {
        SCOPED_TRACE(c.expected);
        TestPane* p = pane(1010);
        ASSERT_NE(p, nullptr);
        Json::Value kept(Json::objectValue);
        kept["k"] = "kept";
        ASSERT_TRUE(p->writeStateSection("binding", kept));
        b->paneIds.highWater = c.highWater;
        // Files from the round before would count as taken ids, so each round starts with an empty
        // target folder.
        std::filesystem::remove_all(folderOf(b->key));
        if (c.occupy1021) {
            ASSERT_TRUE(writePaneStateFile(appRootDir(), b->key, 1021, 5, Json::Value(Json::objectValue)));
        }
        const uint64_t before = p->stateRevision();
        // Taken before the move: a reference stands for the pane under its old identity and must
        // stop resolving once the workspace or the id changes.
        const PaneRef ref = p->getPaneRef();
        EXPECT_EQ(ref.resolve(), p);
        // The window gets its new parent first, then the pane is docked; the checks after that see
        // the new id, key and file.
        SetParent(p->hwnd(), b->manager.hwnd());
        b->manager.dockPane(p, nullptr, 0.5f);
        EXPECT_GT(p->stateRevision(), before);
        EXPECT_EQ(ref.resolve(), nullptr);
        EXPECT_EQ(p->paneId(), c.expected);
        EXPECT_EQ(GetDlgCtrlID(p->hwnd()), c.expected);
        EXPECT_EQ(p->windowState().workspaceKey(), b->key);
        // The state is saved under the new id as part of the move, before any further write. Until
        // the next write succeeds, the old file can still exist, so the state is on disk somewhere
        // at every moment.
        EXPECT_EQ(fileOf(b, static_cast<uint32_t>(c.expected))["binding"]["k"].asString(), "kept");
        // The old file goes with the next successful write.
        ASSERT_TRUE(p->writeStateSection("binding", kept));
        EXPECT_FALSE(std::filesystem::exists(paneStateFilePath(appRootDir(), ws_->key, 1010)));
        EXPECT_GE(ws_->paneIds.highWater, 1010);
        DestroyWindow(p->hwnd());
        PumpFor(1);
    }
}

TEST_F(PaneBaseTest, LinkGroupComesFromTheGroupButtonMenu) {
    TestPane* p = pane(1014);
    ASSERT_NE(p, nullptr);
    MoveWindow(p->hwnd(), 0, 0, 400, 300, false);
    p->buildHeaderBar({"A", "B", "C"}, 1, true, -1);
    ASSERT_TRUE(p->headerBarShown());
    const int h = headerBarHeight();
    const auto& b = p->headerBar()->buttons();
    ASSERT_EQ(b.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Each button is 100 wide and the first starts at 10, so they lie at 10-110, 110-210 and
        // 210-310.
        EXPECT_EQ(b[i]->rect.left, 10 + 100 * i);
        EXPECT_EQ(b[i]->rect.right, 110 + 100 * i);
        EXPECT_EQ(b[i]->rect.bottom, h);
    }
    const PaneRef before = p->getPaneRef();
    std::vector<std::u16string> offered;
    // Answers the menu in place of a user: it notes the offered texts and chooses 1033, which is
    // group 3. It has to be set before the click that opens the menu.
    SetMenuTestResponder([&](HMENU m) -> UINT {
        for (int i = 0; i < GetMenuItemCount(m); ++i) {
            MenuItemInfo item;
            GetMenuItem(m, i, &item);
            offered.push_back(item.text);
        }
        return 1033;
    });
    UpdateWindow(p->hwnd());  // places the group button
    const RECT g = p->headerBar()->groupButton()->rect;
    p->headerBar()->hitTestClick(POINT{(g.left + g.right) / 2, (g.top + g.bottom) / 2});
    EXPECT_TRUE(uit::PumpUntil([&] { return p->linkGroup() == 3; }));
    // Removed once the choice has arrived, because it refers to the local list.
    SetMenuTestResponder(nullptr);
    EXPECT_EQ(offered.size(), 10u);  // nine groups and a separator
    EXPECT_EQ(p->headerBar()->groupButton()->id, 3);
    // The link group is part of what a reference stands for, so one taken before the change no
    // longer finds the pane, while a new one does.
    EXPECT_EQ(before.resolve(), nullptr);
    EXPECT_EQ(p->getPaneRef().resolve(), p);

    // The same group again repaints but changes no state.
    const uint64_t rev = p->stateRevision();
    // Sent and not posted, so the command has been handled when the revision is compared.
    SendMessage(p->hwnd(), WM_COMMAND, 1033, 0);
    EXPECT_EQ(p->stateRevision(), rev);

    // A text button selects itself and reaches the pane.
    p->headerBar()->hitTestClick(POINT{150, h / 2});
    EXPECT_EQ(p->headerClicks, 1);
    EXPECT_EQ(p->lastHeaderButton, 1);
    EXPECT_EQ(p->headerBar()->selected, 1);
    DestroyWindow(p->hwnd());
}

TEST_F(PaneBaseTest, AccountFilterIsSavedAndLabelled) {
    TestPane* p = pane(1015);
    ASSERT_NE(p, nullptr);
    // Without a filter the label is a fixed text and not empty.
    EXPECT_EQ(p->accountFilterLabel(), "\xE5\x85\xA8\xE9\x83\xA8\xE8\xB4\xA6\xE6\x88\xB7");
    p->applyAccountFilter("8800123");
    EXPECT_EQ(p->accountFilter(), "8800123");
    EXPECT_EQ(p->accountFilterLabel(), "8800123");  // no proxy: the id itself
    EXPECT_EQ(fileOf(ws_, 1015)["state"]["accountFilter"].asString(), "8800123");
    // The filter has to survive a full close: the next pane with the same id reads it from the
    // file, as the first pane is gone.
    ASSERT_TRUE(p->canClose());
    p->closePane();
    PumpFor(1);
    TestPane* again = pane(1015);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->accountFilter(), "8800123");
    DestroyWindow(again->hwnd());
}

TEST_F(PaneBaseTest, RefreshTimerRepaintsOnlyWhenDirtyAndStopsAtClose) {
    TestPane* p = pane(1016);
    ASSERT_NE(p, nullptr);
    ShowWindow(p->hwnd(), SW_SHOW);
    ASSERT_TRUE(uit::PumpUntil([&] { return p->gdiPaints > 0; }));
    // Gives paints caused by showing the window time to finish before the count is taken as the
    // base line.
    PumpFor(60);
    const int settled = p->gdiPaints;
    PumpFor(60);
    EXPECT_EQ(p->gdiPaints, settled);  // nothing dirty: no repaint
    // Sets a flag and nothing more; the refresh timer finds it on its next tick and repaints.
    p->setDirty();
    EXPECT_TRUE(uit::PumpUntil([&] { return p->gdiPaints > settled; }));


    p->markClosing();
    const int closedAt = p->gdiPaints;
    p->setDirty();
    // Posts a timer message by hand, as one may still be in the queue when a pane starts to close.
    // It must neither paint nor clear the dirty flag.
    PostMessage(p->hwnd(), WM_TIMER, kRefreshTimerId, 0);
    PumpFor(60);
    EXPECT_EQ(p->gdiPaints, closedAt);
    EXPECT_TRUE(p->dirty());
    DestroyWindow(p->hwnd());
}

TEST_F(PaneBaseTest, PaintsThroughEachPath) {
    struct Case {
        const char* name;
        bool d2d, layered, persist, header;
    };
    for (const Case& c : {Case{"gdi", false, false, false, true}, Case{"plain", true, false, false, true},
                          Case{"persist-layer", true, false, true, true},
                          Case{"layered-toolbar", true, true, false, false}}) {
        SCOPED_TRACE(c.name);
        TestPane* p = pane(1017);
        ASSERT_NE(p, nullptr);
        // The switches are set before the window is shown, since the first paint already chooses
        // its path from them.
        p->useD2D = c.d2d;
        p->layeredToolbar = c.layered;
        p->keepLayer = c.persist;
        if (c.header) p->buildHeaderBar({"K"}, 0, true, -1);
        ShowWindow(p->hwnd(), SW_SHOW);
        UpdateWindow(p->hwnd());
        EXPECT_TRUE(p->paintedOnce());
        if (c.d2d) {
            // A Direct2D paint runs its 3D and 2D passes in pairs, so the counts stay equal
            // however many paints there were.
            EXPECT_EQ(p->d2dPasses3d, p->d2dPasses2d);
            EXPECT_GE(p->d2dPasses2d, 1);
            // A layer that is kept between paints exists just in the case that asks for it.
            EXPECT_EQ(p->persistentLayer() != nullptr, c.persist);
        } else {
            EXPECT_GE(p->gdiPaints, 1);
        }
        DestroyWindow(p->hwnd());
        PumpFor(1);
    }
}

// A header rebuilt with shorter texts (another account's name in the filter) is painted once: the
// longer texts of the last frame are gone.
TEST_F(PaneBaseTest, AHeaderRebuiltShorterLeavesNothingOfTheLongerOne) {
    TestPane* p = pane(1018);
    ASSERT_NE(p, nullptr);
    MoveWindow(p->hwnd(), 0, 0, 400, 300, false);
    ShowWindow(p->hwnd(), SW_SHOW);
    const int h = headerBarHeight();
    const auto headerAfterPaint = [&](const std::vector<std::string>& texts) {
        p->buildHeaderBar(texts, 0, false, 0);
        // Invalidated without erasing, so old texts can disappear only if the paint itself covers
        // them.
        InvalidateRect(p->hwnd(), nullptr, false);
        UpdateWindow(p->hwnd());
        PumpFor(2);
        const std::string path = uit::OutputPath("pane_header_rebuilt.png");
        POINT origin{0, 0};
        ClientToScreen(p->hwnd(), &origin);
        // Takes the picture from the desktop, not from the pane's own buffer, so it shows what a
        // user would see. The strip is 400 wide and one header high, at the client area's place on
        // the screen.
        EXPECT_TRUE(SaveDesktopPng(path.c_str(), RECT{origin.x, origin.y, origin.x + 400, origin.y + h}));
        auto shot = platform::gfx::Image::loadPng(path);
        std::filesystem::remove(path);
        return shot;
    };
    // Counts the pixels from fromX to the right edge that are not black. The mask leaves out the
    // alpha byte, which would make every opaque pixel count.
    const auto lit = [](const platform::gfx::Image& image, int fromX) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = fromX; x < image.width(); ++x) count += (image.pixel(x, y) & 0xFFFFFF) != 0 ? 1 : 0;
        return count;
    };
    const auto longer = headerAfterPaint({"账户: 模拟回测2 PAPERCTP2", "全部", "已成交", "未成交"});
    ASSERT_TRUE(longer.has_value());
    const auto shorter = headerAfterPaint({"全部"});
    ASSERT_TRUE(shorter.has_value());
    // Measured on the short header, which is the current one: everything right of its single
    // button must be background.
    const int from = p->headerBar()->buttons().front()->rect.right + 2;
    // Proves that the longer header did draw in this area; without it, the zero below would also
    // hold for a header that painted nothing.
    EXPECT_GT(lit(*longer, from), 0) << "the longer header has texts there";
    EXPECT_EQ(lit(*shorter, from), 0) << "nothing of them is left";
}

TEST_F(PaneBaseTest, ALostDeviceIsRebuiltAtTheNextPaint) {
    TestPane* p = pane(1018);
    ASSERT_NE(p, nullptr);
    p->useD2D = true;
    p->keepLayer = false;
    ShowWindow(p->hwnd(), SW_SHOW);
    UpdateWindow(p->hwnd());
    platform::os::DebugCapture log;
    // The log counts repeated failures, so the count is reset to make this one appear as repeat=1
    // whatever ran before.
    ui::docking::resetEndDrawFailureLog();
    // Makes the drawing of the next paint fail. That paint just marks the device as lost; the one
    // after it makes the device again and draws.
    platform::gfx::DeviceContext::InjectEndDrawFailure(platform::gfx::D2DERR_RECREATE_TARGET);
    InvalidateRect(p->hwnd(), nullptr, false);
    UpdateWindow(p->hwnd());
    EXPECT_TRUE(p->deviceLost());
    EXPECT_TRUE(log.contains("path=plain hr=0x8899000C repeat=1"));
    InvalidateRect(p->hwnd(), nullptr, false);
    UpdateWindow(p->hwnd());
    EXPECT_FALSE(p->deviceLost());
    EXPECT_TRUE(log.contains("TestPane device-lost"));

    // A frame the pane suppresses is drawn but not presented.
    p->suppressPresent = true;
    // The 2D pass count shows that drawing went on although the present was suppressed.
    const int passes = p->d2dPasses2d;
    InvalidateRect(p->hwnd(), nullptr, false);
    UpdateWindow(p->hwnd());
    EXPECT_GT(p->d2dPasses2d, passes);
    DestroyWindow(p->hwnd());
}

}  // namespace kestrune_docking_test

namespace kestrune_docking_test {

TEST_F(PaneBaseTest, AScaleChangeTellsTheInstalledHook) {
    installWindowSystemBindings([] { return HWND{}; });
    // Reads the scale through the bindings installed one line above, so the order of the two calls
    // matters.
    initSystemUiScale();
    const PaneBaseServices saved = paneBaseServices();
    std::vector<CDockingWndZRBase*> told;
    // Starts from a copy of the services in place, so replacing one hook leaves the others
    // working.
    PaneBaseServices s = saved;
    s.uiScaleChanged = [&](CDockingWndZRBase* p) { told.push_back(p); };
    installPaneBaseServices(s);
    TestPane* p = pane(1031);
    ASSERT_NE(p, nullptr);
    ShowWindow(p->hwnd(), SW_SHOW);
    ASSERT_TRUE(uit::PumpUntil([&] { return p->gdiPaints > 0; }));
    // The first paint happens at the starting scale and must not count as a change.
    EXPECT_TRUE(told.empty());
    // The host is moved, and the pane inside it changes screens with it.
    SetWindowPos(host_->hwnd(), nullptr, 1400, 100, 600, 400, SWP_NOZORDER | SWP_NOACTIVATE);
    // Marks the pane dirty so that a refresh follows the move.
    p->setDirty();
    EXPECT_TRUE(uit::PumpUntil([&] { return !told.empty(); })) << "moved onto the 144-DPI screen";
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told[0], p);
    // Everything global is put back before the test ends: the hook refers to a local list, and the
    // scale is worked out again after the bindings are removed.
    installPaneBaseServices(saved);
    installUiScaleWindowSystem({});
    initSystemUiScale();
    DestroyWindow(p->hwnd());
}

}  // namespace kestrune_docking_test

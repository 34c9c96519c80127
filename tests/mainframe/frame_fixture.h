#pragma once
// Offscreen tests of the main frame: a frame over a fresh root folder of the test's own, which is also
// the working folder (the program's root) while the test runs, test panes that record the messages
// they get, and the frame's questions and toasts answered and recorded by the test.

#include "ui_fixture.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_result_notice.h"
#include "contract/frontend_services.h"
#include "mainframe/main_frame.h"
#include "platform/os/debug_output.h"
#include "platform/os/process.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/paint.h"
#include "ui/docking/docking_pane.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/pane_type_registry.h"
#include "ui/docking/workspace.h"

namespace kestrune_frame_test {

using namespace platform::ui;
using namespace ui::docking;
using kestrune_ui_test::UiTest;
using platform::ui::testing::PumpFor;
namespace uit = platform::ui::testing;

struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// A pane that records the custom messages it gets and frees what they carry.
class RecordingPane : public CDockingWndZRBase {
 public:
  // The pane ids whose subscriptions were dropped, in order (the panes themselves are gone by then).
  static std::vector<int>& unsubscribedIds() {
    static std::vector<int> ids;
    return ids;
  }
  void unsubscribe() override { unsubscribedIds().push_back(paneId()); }
  std::vector<Received> got;
  std::vector<std::string> notices;
  LRESULT windowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m >= 0x700 && m < 0x8000) {
      got.push_back({m, w, l});
      if (m == tillerbay::kUiNoticeMessage) {
        notices.emplace_back(reinterpret_cast<tillerbay::UiNotice*>(l)->text);
        delete reinterpret_cast<tillerbay::UiNotice*>(l);
      }
      if (m == 0xB00) std::free(reinterpret_cast<void*>(l));
      return 0;
    }
    return CDockingWndZRBase::windowProc(m, w, l);
  }
  int count(UINT m) const {
    int n = 0;
    for (const Received& r : got) n += r.message == m;
    return n;
  }
};

// Pane types the tests build (others stay "not built").
inline constexpr int kBuiltTypes[] = {12, 13, 40, 57, 59, 53};

inline void registerFramePaneTypes() {
  static bool once = [] {
    for (int type : kBuiltTypes) registerPaneType(type, [] { return new RecordingPane; }, true, false);
    registerProgramPaneTypes();
    return true;
  }();
  (void)once;
}

// Collects the trace lines.
class TraceSink : public platform::os::DebugSink {
 public:
  std::string text;
  void write(std::string_view gbk) noexcept override { text.append(gbk); }
};

class FrameTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    registerFramePaneTypes();
    // One folder a test and a process: two runs of the program at once meet in none.
    root_ = std::filesystem::path(uit::OutputPath(
        "frame-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
        std::to_string(platform::os::currentProcessId())));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "data");
    // The panes keep their settings under the program's root, its working folder (data/window/...).
    previousFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
    MainFrameServices s;
    s.confirm = [this](HWND, const std::u16string& title, const std::u16string& text, bool twoButtons,
                       std::function<void()> onConfirmed) {
      questions.push_back(title + u"|" + text);
      if (twoButtons && confirmAnswer && onConfirmed) onConfirmed();
    };
    s.toast = [this](const std::u16string& title, const std::u16string& text, int, bool) {
      toasts.push_back(title + u"|" + text);
    };
    installMainFrameServices(s);
    // As the program has it: a notice posted to a pane that went before reading it is freed.
    SetPostedPayloadReleaser(tillerbay::kUiNoticeMessage,
                             [](WPARAM, LPARAM l) { delete reinterpret_cast<tillerbay::UiNotice*>(l); });
  }
  void TearDown() override {
    if (frame_ && frame_->hwnd()) DestroyWindow(frame_->hwnd());
    frame_.reset();
    auto& list = QKWorkspaceList::instance();
    while (!list.workspaces().empty()) list.removeWorkspace(list.workspaces().back().get());
    list.current = nullptr;
    installMainFrameServices({});
    SetMenuTestResponder(nullptr);
    std::error_code ec;
    std::filesystem::current_path(previousFolder_, ec);
    std::filesystem::remove_all(root_, ec);  // the test's files go with it
    UiTest::TearDown();
  }
  // A frame of 1000 × 600 at the screen's origin (or at `at`); `quickToolbar` lines go to
  // data/toolbar_quick.txt.
  CMainFrame& makeFrame(const std::string& quickToolbar = {}, RECT at = RECT{0, 0, 1000, 600}) {
    if (!quickToolbar.empty()) {
      FILE* f = std::fopen((root_ / "data" / "toolbar_quick.txt").c_str(), "wb");
      std::fputs(quickToolbar.c_str(), f);
      std::fclose(f);
    }
    frame_ = std::make_unique<CMainFrame>();
    frame_->setRootDir(root_.generic_string());
    EXPECT_TRUE(frame_->createFrame(at, false, [this] { ++closedRuns; }));
    repaint();
    return *frame_;
  }
  void repaint() {
    InvalidateRect(frame_->hwnd(), nullptr, false);
    UpdateWindow(frame_->hwnd());
  }
  // Dispatches everything posted so far, and what that posted in turn: posted messages are handled
  // in order, so a marker posted behind them arriving means they were handled.
  void drain() {
    if (marker_ == nullptr) marker_ = &top(RECT{1200, 700, 1210, 710});
    for (int round = 0; round < 2; ++round) {
      const int before = marker_->count(WM_USER + 1);
      PostMessage(marker_->hwnd(), WM_USER + 1, 0, 0);
      EXPECT_TRUE(uit::PumpUntil([&] { return marker_->count(WM_USER + 1) > before; }));
    }
  }
  POINT screen(POINT client) {
    ClientToScreen(frame_->hwnd(), &client);
    return client;
  }
  POINT centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  const TabRect& tab(int index) {
    for (const TabRect& t : frame_->tabBar().visibleTabs())
      if (t.index == index) return t;
    ADD_FAILURE() << "tab " << index << " is not shown";
    return frame_->tabBar().visibleTabs().front();
  }
  std::vector<std::u16string> titles() {
    std::vector<std::u16string> out;
    for (const auto& ws : QKWorkspaceList::instance().workspaces()) out.push_back(ws->title);
    return out;
  }
  int currentIndex() {
    const auto& list = QKWorkspaceList::instance();
    for (std::size_t i = 0; i < list.workspaces().size(); ++i)
      if (list.workspaces()[i].get() == list.current) return static_cast<int>(i);
    return -1;
  }
  // A docked pane of the type in the current workspace.
  RecordingPane* dockedPane(int type, int id) {
    QKWorkspace* ws = QKWorkspaceList::instance().current;
    auto* p = static_cast<RecordingPane*>(createPaneByType(type, u"p", id, ws->manager.hwnd()));
    if (p != nullptr) ws->manager.dockPane(p, nullptr, 0.5f);
    return p;
  }

  std::filesystem::path root_;
  std::filesystem::path previousFolder_;
  std::unique_ptr<CMainFrame> frame_;
  std::vector<std::u16string> questions;
  std::vector<std::u16string> toasts;
  bool confirmAnswer = true;
  int closedRuns = 0;
  kestrune_ui_test::Recorder* marker_ = nullptr;
};

}  // namespace kestrune_frame_test

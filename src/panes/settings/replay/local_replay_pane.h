#pragma once
// The local replay pane (pane type 62, never in a saved layout): drives the tick replay of the local
// simulated CTP account. Everything it shows comes from a progress query once a second; its buttons
// send the replay's control commands (speed, play, pause, product filter, change of source), restart
// the simulated account (which resets its funds, so it asks first; the stop and start run as a
// front-end job while the pane keeps polling) and choose the tick file, whose CSV profile the mapping
// pane chooses and hands back through the apply callback. The source in use is also the settings
// "backtest_csv_path" and "backtest_csv_profile". UI thread only; commands wait on the UI thread.

#include <cstdint>
#include <string>

#include "panes/settings/replay/replay_display.h"
#include "ui/docking/docking_pane_base.h"

namespace panes::settings {

constexpr int kLocalReplayPaneType = 62;
constexpr uintptr_t kReplayPollTimer = 71;
constexpr platform::ui::UINT kReplayPollPeriodMs = 1000;
// lParam: a heap ReplayRestartAnswer, owned by the handler.
constexpr platform::ui::UINT kReplayRestartDoneMessage = 0xA40;
constexpr int64_t kReplayNoticeMs = 6000;

struct ReplayRestartAnswer {
  bool started = false;
  std::string error;  // UTF-8
};

class CDockingPaperCtpReplayWnd : public ui::docking::CDockingWndZRBase {
 public:
  CDockingPaperCtpReplayWnd();

  const char* className() const override { return "CDockingPaperCtpReplayWnd"; }
  bool saveInLayout() override { return false; }
  bool paintsWithDirect2D() override { return true; }
  void paintDirect2D(ui::docking::D2DHwndSurface& surface, const platform::ui::RECT& client, bool d3dPass) override;
  void saveState(Json::Value& state) override;
  void loadState(const Json::Value& state) override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  // Command 150 (no effect without a client proxy).
  void sendControl(int action, int value, const std::string& text1, const std::string& text2);
  // Puts the file into use with the profile and records it as the source; the error text otherwise.
  bool applyDataSource(const std::string& path, const std::string& profile, std::string& error);
  // Opens the mapping pane for the path (the file dialog for an empty one).
  void onCsvFileChosen(const std::string& path);
  // The file dialog, or (serverPath) a typed path.
  void pickCsvFile(bool serverPath);
  int hitTestButton(platform::ui::POINT p) const;
  void onButtonClicked(int id);
  // One tick of the progress poll.
  void poll();
  // The restart itself, after the user agreed.
  void restart();

  const ReplayProgressFields& progress() const { return progress_; }
  bool progressAvailable() const { return progressAvailable_; }
  bool restarting() const { return restarting_; }
  bool restartJobRunning() const { return restartJob_; }
  bool reapplyPending() const { return reapply_; }
  const std::string& filterShown() const { return filterShown_; }
  const std::string& sourcePath() const { return sourcePath_; }
  const std::string& sourceProfile() const { return sourceProfile_; }
  const std::string& rememberedPath() const { return rememberedPath_; }
  const std::string& rememberedProfile() const { return rememberedProfile_; }
  const std::string& notice() const { return notice_; }
  int shownSpeed() const { return pending_.shownSpeed(progress_, progressAvailable_); }
  int shownState() const { return pending_.shownState(progress_, progressAvailable_); }
  int hoverButton() const { return hover_; }
  int pressedButton() const { return pressed_; }
  const ReplayLayout& layout() const { return layout_; }
  // The pending display's clock (tests move it on).
  void setClockForTest(int64_t (*now)()) { now_ = now; }
  std::string statusLine() const { return replayStatusLine(progress_, progressAvailable_); }

 private:
  int onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void queryProgress();
  void takeSettings();
  void setNotice(const std::string& text);
  void onRestartDone(ReplayRestartAnswer* answer);
  void toggleFilter();
  void reloadCharts();
  void relayout();
  platform::ui::LRESULT onButtonDown(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l);
  platform::ui::LRESULT onButtonUp(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l);
  platform::ui::LRESULT onMouseMove(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l);
  void onMouseLeave();

  ReplayProgressFields progress_{};
  bool progressAvailable_ = false;
  std::string filterShown_, filterSent_;
  bool restarting_ = false, restartJob_ = false, reapply_ = false;
  std::string sourcePath_, sourceProfile_;
  std::string rememberedPath_, rememberedProfile_;
  ReplayLayout layout_{};
  int hover_ = -1, pressed_ = -1;
  ReplayPendingDisplay pending_;
  std::string notice_;
  int64_t noticeMs_ = 0;
  int64_t (*now_)() = nullptr;
};

// Registers pane type 62 with the pane type registry.
void registerLocalReplayPaneType();

}  // namespace panes::settings

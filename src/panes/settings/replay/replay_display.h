#pragma once
// What the local replay pane shows, as values it paints from: the progress record of the back end's
// answer, the status and source lines, the speed and state shown while a control command waits for
// the back end to report it, and the fourteen button rectangles with their hit test. No window here.

#include <array>
#include <cstdint>
#include <string>

#include "platform/ui/types.h"
#include "transport/proxy/session_records.h"

namespace panes::settings {

// The shown part of the progress answer.
struct ReplayProgressFields {
  int32_t state = 0;  // 0 not started, 1 playing, 2 paused, 3 finished
  int32_t time = 0;   // HHMMSS of the last replayed tick
  int64_t rows = 0;
  int64_t total = 0;
  int32_t speed = 0;  // hundredths of real time; 0 no waiting
  int32_t replayDay = 0;  // the trading day under way as replayed
  int32_t dayIndex = -1;  // its index among the days replayed one after another
  int32_t dayCount = 0;
};
ReplayProgressFields replayProgressFields(const ReplayProgress& record);

// "状态: ..." (UTF-8) for the progress, or the hint to enable and log in the simulated account without.
std::string replayStatusLine(const ReplayProgressFields& p, bool available);
// The file's name after the last '/' or '\' (the whole path without one).
std::string replayFileName(const std::string& path);
// "文件: <name>  格式: <profile>" (UTF-8). Without a path: what the replay plays when it reports data
// (the data the back end's own configuration gave it), else the hint to choose a file.
std::string replaySourceLine(const std::string& path, const std::string& profile, bool configuredDataPlays = false);
// Whether the progress reports data to play: rows, or a state other than "not started".
bool replayHasData(const ReplayProgressFields& p, bool available);

// The speed and state shown before the back end confirms them: an accepted command shows its value
// at once; it goes when the progress reports it or after kHoldMs.
struct ReplayPendingDisplay {
  static constexpr int64_t kHoldMs = 2500;
  int speed = -1;
  int state = -1;
  int64_t stampMs = 0;

  // An accepted control action (1 play, 2 pause, 3 speed with `value`).
  void accepted(int action, int value, int64_t nowMs);
  void clear() { speed = state = -1; }
  void settle(const ReplayProgressFields& p, bool available, int64_t nowMs);
  // -1: none.
  int shownSpeed(const ReplayProgressFields& p, bool available) const;
  int shownState(const ReplayProgressFields& p, bool available) const;
};

// Button ids: 0-6 the speeds, then play, pause, restart, filter, choose-file, server path, re-map.
enum ReplayButton : int {
  kReplaySpeed0 = 0, kReplayPlay = 10, kReplayPause = 11, kReplayRestart = 12, kReplayFilter = 13,
  kReplayChooseFile = 14, kReplayServerPath = 15, kReplayRemap = 16
};
inline constexpr std::array<int, 7> kReplaySpeeds{50, 100, 200, 500, 1000, 5000, 0};
inline constexpr std::array<const char*, 7> kReplaySpeedCaptions{"0.5x", "1x", "2x", "5x", "10x", "50x", "全速"};

// The rectangles in client pixels at the scale: index 0-6 the speeds, 7-13 the ids 10-16.
struct ReplayLayout {
  std::array<platform::ui::RECT, 14> buttons{};
  int x0 = 0, w = 0, t0 = 0;
  platform::ui::RECT rectOf(int id) const;
};
ReplayLayout replayLayout(const platform::ui::RECT& client, float scale);
// The id under the point: the speeds first, then 10-16; -1 outside.
int replayHitTest(const ReplayLayout& layout, platform::ui::POINT p);

}  // namespace panes::settings

/*
 * Turns a raw progress record into the fields, text lines and button rectangles a pane paints
 * from. The free functions work from their arguments alone; the pending display is the part with
 * state, holding a speed and a state that accepted() sets, settle() takes back and the two shown
 * functions prefer over the progress. Layout and hit test use the same rectangles, so a click is
 * tested against what the layout placed.
 */
#include "panes/settings/replay/replay_display.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace panes::settings {

namespace pui = platform::ui;

namespace {

// Copying the bytes avoids alignment and aliasing trouble when a number starts at some offset in a
// byte record. The caller must keep offset plus the size of T inside the record.
template <typename T>
T readAt(const ReplayProgress& record, std::size_t offset) {
  T value{};
  std::memcpy(&value, record.data() + offset, sizeof value);
  return value;
}

const char* stateText(int32_t state) {
  switch (state) {
    case 1: return "播放中";
    case 2: return "已暂停";
    case 3: return "已播完";
    default: return "未开播";
  }
}

int scaled(int n, float scale) { return static_cast<int>(static_cast<float>(n) * scale + 0.5f); }

}  // namespace

// The offsets are the record's layout: bytes 28 to 35 are skipped, and the last read ends at byte
// 48.
ReplayProgressFields replayProgressFields(const ReplayProgress& record) {
  ReplayProgressFields p;
  p.state = readAt<int32_t>(record, 0);
  p.time = readAt<int32_t>(record, 4);
  p.rows = readAt<int64_t>(record, 8);
  p.total = readAt<int64_t>(record, 16);
  p.speed = readAt<int32_t>(record, 24);
  p.replayDay = readAt<int32_t>(record, 36);
  p.dayIndex = readAt<int32_t>(record, 40);
  p.dayCount = readAt<int32_t>(record, 44);
  return p;
}

std::string replayStatusLine(const ReplayProgressFields& p, bool available) {
  if (!available) return "状态: 请在系统参数启用模拟回测，并单独登录模拟回测账户。";
  if (p.state == 3 && p.total == 0) return "状态: 未读取到可回放数据，请重新选择 CSV 文件并核对列映射。";
  char text[224];
  // A time of 93015 splits into 9, 930 % 100 = 30 and 15, and prints as 09:30:15.
  const int n = std::snprintf(text, sizeof text, "状态: %s   %02d:%02d:%02d   %" PRId64 " / %" PRId64 " 行",
                              stateText(p.state), p.time / 10000, p.time / 100 % 100, p.time % 100, p.rows, p.total);
  // Several days replayed one after another: the day under way.
  if (p.dayCount > 1 && p.dayIndex >= 0 && p.replayDay > 0 && n > 0 && n < static_cast<int>(sizeof text))
    std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "   交易日 %d  第 %d/%d 天", p.replayDay,
                  p.dayIndex + 1, p.dayCount);
  return text;
}

std::string replayFileName(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool replayHasData(const ReplayProgressFields& p, bool available) {
  return available && (p.total > 0 || p.rows > 0 || p.state == 1 || p.state == 2);
}

std::string replaySourceLine(const std::string& path, const std::string& profile, bool configuredDataPlays) {
  if (path.empty() && configuredDataPlays) return "文件: 后台配置的样本行情 (conf/backend.json)";
  if (path.empty()) return "请先选择行情 CSV 文件并配置列映射。";
  return "文件: " + replayFileName(path) + "  格式: " + profile;
}

// Speed and state share one stamp, so a pause accepted while a speed is pending prolongs the
// speed's hold too.
void ReplayPendingDisplay::accepted(int action, int value, int64_t nowMs) {
  if (action == 3) speed = value;
  if (action == 1 || action == 2) state = action;
  stampMs = nowMs;
}

// The comparison is strict: a value is still held at exactly 2500 ms and dropped at 2501. Without
// progress, time alone ends it.
void ReplayPendingDisplay::settle(const ReplayProgressFields& p, bool available, int64_t nowMs) {
  const bool expired = nowMs - stampMs > kHoldMs;
  if (speed != -1 && (expired || (available && p.speed == speed))) speed = -1;
  if (state != -1 && (expired || (available && p.state == state))) state = -1;
}

int ReplayPendingDisplay::shownSpeed(const ReplayProgressFields& p, bool available) const {
  return speed != -1 ? speed : available ? p.speed : -1;
}

int ReplayPendingDisplay::shownState(const ReplayProgressFields& p, bool available) const {
  return state != -1 ? state : available ? p.state : -1;
}

// Ids 7 to 9 do not exist, so id 10 maps to index 7 and id 16 to index 13; an unknown id gets an
// empty rectangle.
pui::RECT ReplayLayout::rectOf(int id) const {
  if (id >= 0 && id <= 6) return buttons[static_cast<std::size_t>(id)];
  if (id >= kReplayPlay && id <= kReplayRemap) return buttons[static_cast<std::size_t>(id - kReplayPlay + 7)];
  return pui::RECT{};
}

ReplayLayout replayLayout(const pui::RECT& client, float scale) {
  ReplayLayout l;
  l.x0 = client.left + scaled(12, scale);
  l.w = (client.right - client.left) - scaled(24, scale);
  l.t0 = client.top + scaled(10, scale);
  const auto at = [&](int x, int top, int width, int height) {
    return pui::RECT{x, l.t0 + scaled(top, scale), x + scaled(width, scale), l.t0 + scaled(top, scale) + scaled(height, scale)};
  };
  // At scale 1 the buttons are 46 wide with gaps of 6, the last one starting at x0 + 358.
  for (int i = 0; i < 7; ++i)
    l.buttons[static_cast<std::size_t>(i)] = at(l.x0 + scaled(46 + 52 * i, scale), 52, 46, 22);
  // A row of buttons from x0, 8 pixels apart.
  const auto row = [&](std::size_t first, std::initializer_list<int> widths, int top) {
    int x = l.x0;
    std::size_t i = first;
    for (int width : widths) {
      l.buttons[i++] = at(x, top, width, 24);
      x += scaled(width, scale) + scaled(8, scale);
    }
  };
  row(7, {92, 92, 92, 120}, 84);
  row(11, {120, 120, 36}, 110);
  return l;
}

// Right and bottom edges count as outside, so an empty rectangle cannot be hit.
int replayHitTest(const ReplayLayout& layout, pui::POINT p) {
  for (int id : {0, 1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15, 16}) {
    const pui::RECT r = layout.rectOf(id);
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return id;
  }
  return -1;
}

}  // namespace panes::settings

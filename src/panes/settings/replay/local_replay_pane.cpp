/*
 * Drives a tick replay and paints its controls. A timer runs poll, which reads progress from the
 * client proxy, carries a restart forward and marks the pane dirty; painting draws from the
 * members poll left and refreshes the layout that mouse messages are tested against. Clicks become
 * commands through sendControl, or a file choice that passes through the mapping pane and returns
 * to applyDataSource. A restart logs accounts out and in on a background task, which answers with
 * a posted message; restarting_, restartJob_ and reapply_ hold its stage between that message and
 * the polls.
 */
#include "panes/settings/replay/local_replay_pane.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/app_settings.h"
#include "app/frontend_tasks.h"
#include "app/ui_scale.h"
#include "contract/frontend_account_list.h"
#include "chart/engine/draw/icons.h"
#include "core/code_page.h"
#include "core/trace_print_utf8.h"
#include "panes/settings/autotrade/posted_answer.h"
#include "panes/settings/replay/csv_mapping_pane.h"
#include "platform/gfx/device_context.h"
#include "platform/os/clock.h"
#include "platform/os/code_page.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"
#include "shared/records/ctp_account.h"
#include "transport/proxy/client_proxy.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/controls/popups/product_select_wnd.h"
#include "ui/controls/popups/property_grid_wnd.h"
#include "ui/docking/pane_type_registry.h"
#include "ui/docking/theme_manager.h"

namespace panes::settings {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
using ui::controls::CPopupPropertyGridWnd;
using ui::controls::PropertyGridItem;
using ui::docking::rectF;

namespace {

constexpr const char* kPaperAccount = "PAPERCTP";
constexpr int kPaperKind = 4;
constexpr int kRemapIcon = 395;
// Limits for loadState, in bytes. A longer string is ignored as a whole rather than cut, since
// half a path or profile name would point at something else.
constexpr std::size_t kMaxStatePath = 4096, kMaxStateProfile = 128;
// COLORREF values hold blue in the high byte and red in the low one: kFailure 0x6470E8 is red E8,
// green 70, blue 64.
constexpr pui::COLORREF kText = 0xDCDCDC, kMuted = 0x969696, kFrame = 0x645E5A, kNormal = 0x403834,
                        kActive = 0x8C5C2E, kRestartFill = 0x283060, kPressed = 0x928076, kHover = 0x5C504A,
                        kBar = 0x3C6428, kFailure = 0x6470E8, kBackground = 0x1C1818;

// A steady clock, so that changing the system time neither keeps a notice on screen nor drops it
// early. The pane reads it through now_.
int64_t steadyNow() { return platform::os::steadyMs(); }

}  // namespace

// The source in use starts from the application settings; the remembered path and profile, which
// prefill the pickers, come from loadState instead.
CDockingPaperCtpReplayWnd::CDockingPaperCtpReplayWnd() : now_(&steadyNow) {
  setPaneType(kLocalReplayPaneType);
  sourcePath_ = appSettings().backtestCsvPath;
  sourceProfile_ = appSettings().backtestCsvProfile;
}

int CDockingPaperCtpReplayWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  // The base must accept the window first. If it answers -1, creation fails and no poll timer is
  // started.
  if (OnCreate(w, l) == -1) return -1;
  startTrackedTimer(kReplayPollTimer, kReplayPollPeriodMs);
  return 0;
}

// Without a proxy, or when the query fails, progress_ goes back to its default fields, so no stale
// counts from an earlier answer remain. Readers check progressAvailable_ to tell a missing answer
// from a replay at row 0.
void CDockingPaperCtpReplayWnd::queryProgress() {
  QKClientProxy* proxy = clientProxy();
  ReplayProgress record{};
  progressAvailable_ = proxy != nullptr && proxy->queryReplayProgress(record, nullptr);
  progress_ = progressAvailable_ ? replayProgressFields(record) : ReplayProgressFields{};
}

void CDockingPaperCtpReplayWnd::takeSettings() {
  sourcePath_ = appSettings().backtestCsvPath;
  sourceProfile_ = appSettings().backtestCsvProfile;
}

// Stamps the text with the time from which poll measures its expiry; a new notice replaces the old
// one and starts the period again.
void CDockingPaperCtpReplayWnd::setNotice(const std::string& text) {
  notice_ = text;
  noticeMs_ = now_();
}

// The pane's heartbeat. The order matters: fetch progress, put the data source back after a
// restart, settle the pending command against the newest answer, then decide whether the restart
// is over.
void CDockingPaperCtpReplayWnd::poll() {
  // Both values must be taken before queryProgress overwrites them; the test for the end of a
  // restart compares them with the new answer.
  const bool hadProgress = progressAvailable_;
  const int64_t rowsBefore = progress_.rows;
  queryProgress();
  // While a reapply is due, sourcePath_ and sourceProfile_ hold the file that was in use when the
  // restart began. Reading the settings now could swap it for another one before it is applied.
  if (!reapply_) takeSettings();
  // While the restart's stop and start still run, what the replay answers is the old account's.
  if (!restartJob_ && progressAvailable_ && reapply_) {
    // Cleared before the attempt, so a source that is refused gives one notice and is not tried
    // again on the next tick.
    reapply_ = false;
    std::string error;
    if (!applyDataSource(sourcePath_, sourceProfile_, error)) {
      // Pause comes before the notice because an accepted command clears notice_; the other way
      // round, the reason for the refusal would be lost.
      sendControl(2, 0, "", "");
      setNotice(error);
    } else if (restarting_) {
      // Play resumes only if the restart is still under way. After a failed login restarting_ is
      // already false while reapply_ is still set, so the file is put back without starting
      // playback.
      sendControl(1, 0, "", "");
    }
    // The commands above may have changed the replay, so the checks below need a fresh answer.
    queryProgress();
  }
  const int64_t now = now_();
  pending_.settle(progress_, progressAvailable_, now);
  if (!notice_.empty() && now - noticeMs_ > kReplayNoticeMs) notice_.clear();
  // Three signs that the replay began again: it answers after a poll without an answer, its row
  // count fell (500 before, 0 now), or it left row 0 (0 before, 20 now). onRestartDone clears
  // progressAvailable_, so after a successful login the first answer normally meets the first
  // sign.
  if (restarting_ && !restartJob_ && progressAvailable_ &&
      (!hadProgress || progress_.rows < rowsBefore || (rowsBefore == 0 && progress_.rows > 0))) {
    restarting_ = false;
    reloadCharts();
  }
  setDirty();
}

void CDockingPaperCtpReplayWnd::reloadCharts() {
  const auto& services = ui::docking::paneBaseServices();
  // The chart reload is an optional service and needs a main frame; without either one the request
  // is dropped.
  if (!services.reloadPaperCtpChartPanes || !services.mainFrameWindow || services.mainFrameWindow() == nullptr) return;
  services.reloadPaperCtpChartPanes();
}

// Callers use action 1 for play, 2 for pause, 3 for speed (in value) and 4 for the product filter
// (in text1, empty for no filter). Without a proxy the command is dropped silently. An accepted
// one is recorded in pending_ with its time, for poll to settle; a refused one clears pending_.
void CDockingPaperCtpReplayWnd::sendControl(int action, int value, const std::string& text1, const std::string& text2) {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  std::string error;
  if (proxy->controlReplay(action, value, text1.c_str(), text2.c_str(), &error)) {
    notice_.clear();
    pending_.accepted(action, value, now_());
  } else {
    TracePrintUtf8("[回放窗] 控制失败 action=%d: %s\n", action, error.c_str());
    // An empty notice is not painted, so a refusal without text gets a general message.
    setNotice(error.empty() ? "控制命令失败(无错误信息)" : error);
    pending_.clear();
  }
  setDirty();
}

// Returns false with the reason in error, leaving the pane's source and the saved settings as they
// were. State changes only after the proxy has taken the switch.
bool CDockingPaperCtpReplayWnd::applyDataSource(const std::string& path, const std::string& profile, std::string& error) {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) {
    error = "连接尚未就绪";
    return false;
  }
  if (!proxy->switchReplayDataSource(path.c_str(), profile.c_str(), &error)) return false;
  sourcePath_ = rememberedPath_ = path;
  sourceProfile_ = rememberedProfile_ = profile;
  saveWindowState();
  // A file applied by hand during a restart replaces the one waiting to be put back.
  reapply_ = false;
  // The settings must follow the switch: with reapply_ false, the next poll copies them into
  // sourcePath_ and sourceProfile_, and old values there would make the pane show the previous
  // file.
  appSettings().backtestCsvPath = path;
  appSettings().backtestCsvProfile = profile;
  saveConfigJson();
  notice_.clear();
  pending_.clear();
  queryProgress();
  reloadCharts();
  setDirty();
  return true;
}

// Common entry for the file dialog, the typed server path and the remap button. An empty path, as
// when remap is pressed with no source, opens the file dialog, which calls back here only with a
// non-empty choice.
void CDockingPaperCtpReplayWnd::onCsvFileChosen(const std::string& path) {
  if (path.empty()) {
    pickCsvFile(false);
    return;
  }
  // Remembered before the mapping is applied, so the picker starts from this path next time even
  // if the mapping pane is closed without applying. sourcePath_ changes only in applyDataSource.
  rememberedPath_ = path;
  saveWindowState();
  // The callback is kept by another pane and may run after this one has closed. It therefore holds
  // a reference to resolve at call time, not a this pointer.
  const ui::docking::PaneRef ref = getPaneRef();
  openCsvMappingPane(this, path, rememberedProfile_, [ref, path](const std::string& profile, std::string& error) {
    auto* pane = dynamic_cast<CDockingPaperCtpReplayWnd*>(ref.resolve());
    if (pane == nullptr) {
      error = "回测控制窗口已关闭，请重新选择文件。";
      return false;
    }
    return pane->applyDataSource(path, profile, error);
  });
}

// Two ways to get a path: a dialog over local files, or a one-row property grid for a path typed
// as the server sees it. Both end in onCsvFileChosen.
void CDockingPaperCtpReplayWnd::pickCsvFile(bool serverPath) {
  if (!serverPath) {
    const std::u16string initial = platform::os::utf8ToUtf16(rememberedPath_);
    const auto chosen = pui::GetOpenFileName(
        hwnd(), u"行情文件 (*.csv;*.txt;*.hqtxt;*.tsv)|*.csv;*.txt;*.hqtxt;*.tsv|所有文件 (*.*)|*.*||", u"csv", initial);
    if (chosen && !chosen->empty()) onCsvFileChosen(platform::os::utf16ToUtf8(*chosen));
    return;
  }
  pui::RECT frame{};
  pui::GetWindowRect(hwnd(), &frame);
  PropertyGridItem row(1, ui::controls::Text, utf8ToAcpString("服务端文件路径").c_str());
  // The grid works in the ANSI code page while the pane keeps UTF-8, so the text is converted here
  // and back again in the confirm callback.
  std::string initial = utf8ToAcpString(rememberedPath_);
  if (initial.size() > 255) initial.resize(255);
  row.setValue(initial);
  const ui::docking::PaneRef ref = getPaneRef();
  CPopupPropertyGridWnd::show(
      utf8ToAcpString("输入服务端 CSV 路径").c_str(),
      pui::POINT{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2}, {row},
      [ref](int button, CPopupPropertyGridWnd* grid) {
        // Only button 1 takes the typed text; another button, or a call without a grid, leaves
        // everything as it was.
        if (button != 1 || grid == nullptr) return;
        const char* utf8 = acpToUtf8(grid->getValue(1).c_str());
        const std::string text = utf8 != nullptr ? utf8 : "";
        auto* pane = dynamic_cast<CDockingPaperCtpReplayWnd*>(ref.resolve());
        if (!text.empty() && pane != nullptr) pane->onCsvFileChosen(text);
      },
      nullptr);
}

int CDockingPaperCtpReplayWnd::hitTestButton(pui::POINT p) const { return replayHitTest(layout_, p); }

void CDockingPaperCtpReplayWnd::onButtonClicked(int id) {
  // Ids from 0 up to the number of speeds are the speed buttons, and the id is the index into
  // kReplaySpeeds: id 2 sends the third speed. The named button ids have to stay outside that
  // range.
  if (id >= 0 && id < static_cast<int>(kReplaySpeeds.size())) {
    sendControl(3, kReplaySpeeds[static_cast<std::size_t>(id)], "", "");
    return;
  }
  switch (id) {
    case kReplayPlay: sendControl(1, 0, "", ""); return;
    case kReplayPause: sendControl(2, 0, "", ""); return;
    case kReplayRestart: {
      // Checked here to avoid a pointless question, and again in restart(), because the state may
      // change while the confirmation is open.
      if (clientProxy() == nullptr || restarting_) return;
      const ui::docking::PaneRef ref = getPaneRef();
      ui::controls::CPopupConfirmWnd::show(
          utf8ToAcpString("模拟回测").c_str(),
          utf8ToAcpString("重新开始将重新登录模拟回测账户，并把它的资金、持仓和委托重置为初始状态。\n继续吗？").c_str(), 1,
          [ref](int32_t result) {
            auto* pane = dynamic_cast<CDockingPaperCtpReplayWnd*>(ref.resolve());
            if (result == ui::controls::ConfirmOk && pane != nullptr) pane->restart();
          });
      return;
    }
    case kReplayFilter: toggleFilter(); return;
    case kReplayChooseFile: pickCsvFile(false); return;
    case kReplayServerPath: pickCsvFile(true); return;
    case kReplayRemap: onCsvFileChosen(sourcePath_); return;
    default: return;
  }
}

// Sets the flags on the UI thread, then leaves the logins to a background task. restartJob_ spans
// the task alone; restarting_ lasts until poll sees the replay again or the login fails.
void CDockingPaperCtpReplayWnd::restart() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || restarting_) return;
  restarting_ = true;
  // With no source in use there is nothing to put back, and poll then leaves the replay's own
  // state alone.
  reapply_ = !sourcePath_.empty();
  progressAvailable_ = false;
  progress_ = ReplayProgressFields{};
  restartJob_ = true;
  const pui::HWND window = hwnd();
  // The paper CTP begins its books afresh only when no simulated account stays logged in on it: every
  // one logged in is logged out and in again, the first account first.
  std::vector<std::string> accounts{kPaperAccount};
  // The paper account is already first in the list, so it is skipped here to avoid a second logout
  // and login. Ids without an account record, or of another exchange type, are left out.
  for (const std::string& id : proxy->loggedInAccounts()) {
    const CTPAccount* account = tillerbay::findAccountById(id.c_str());
    if (id != kPaperAccount && account != nullptr && account->exchange_type == kPaperKind) accounts.push_back(id);
  }
  // The lambda takes copies and touches no pane member, as it runs off the UI thread. Two separate
  // loops matter: the first login starts after the last logout has been requested.
  const auto posted = qk_frontend_tasks::post(this, [proxy, window, accounts] {
    for (const std::string& id : accounts) proxy->StopAccount(id.c_str(), kPaperKind);
    auto answer = std::make_unique<ReplayRestartAnswer>();
    answer->started = true;
    for (const std::string& id : accounts) {
      std::string error;
      int32_t code = 0;
      if (proxy->StartAccount(id.c_str(), &error, &code)) continue;
      // Only the first failure is kept as text, but the remaining accounts are still logged in. If
      // the first of three fails, the other two are tried and the answer carries the first one's
      // id and error.
      if (answer->started) answer->error = id + ": " + error;
      answer->started = false;
    }
    postAnswer(window, kReplayRestartDoneMessage, std::move(answer));
  });
  // A task that was not queued posts no message, so the failure is handed to onRestartDone
  // directly; otherwise restartJob_ and restarting_ would stay set and block later restarts.
  if (posted != qk_frontend_tasks::PostResult::Posted) {
    auto answer = std::make_unique<ReplayRestartAnswer>();
    answer->error = "后台任务队列已满";
    onRestartDone(answer.get());
  }
  setDirty();
}

void CDockingPaperCtpReplayWnd::onRestartDone(ReplayRestartAnswer* answer) {
  restartJob_ = false;
  // The first poll that finds the replay again ends the restart.
  progressAvailable_ = false;
  // A failed login ends the restart here, without a chart reload. A successful one leaves
  // restarting_ set for poll to finish.
  if (!answer->started) {
    restarting_ = false;
    TracePrintUtf8("[回放窗] Restart 重登录被拒: %s\n", answer->error.c_str());
    setNotice("重新开始未能重新登录 " + answer->error);
  }
  setDirty();
}

// One button for both directions: with a filter shown it clears the filter at once, otherwise it
// opens the product list below the button.
void CDockingPaperCtpReplayWnd::toggleFilter() {
  if (!filterShown_.empty()) {
    filterShown_.clear();
    filterSent_.clear();
    sendControl(4, 0, "", "");
    return;
  }
  const pui::RECT button = layout_.rectOf(kReplayFilter);
  pui::POINT anchor{button.left, button.bottom};
  // The popup is placed in screen coordinates, while the layout holds client ones.
  pui::ClientToScreen(hwnd(), &anchor);
  const pui::HWND window = hwnd();
  ui::controls::CPopupProductSelectWnd::show(
      this, "replayFilter", anchor, ui::controls::buildProductSelectItems(kPaperKind, false, kPaperAccount, nullptr),
      kPaperKind, kPaperAccount, nullptr, nullptr,
      [this, window](int32_t, const char* productCode, const char*, const char*, const char*) {
        // An empty choice, or a pane window that is gone by then, must leave the filter untouched,
        // so both are tested before a member is used.
        if (productCode == nullptr || *productCode == '\0' || !pui::IsWindow(window)) return;
        filterShown_ = filterSent_ = productCode;
        sendControl(4, 0, productCode, "");
      });
}

void CDockingPaperCtpReplayWnd::relayout() {
  // The scale scope has to be alive when currentUiScale is read, so that the layout matches the
  // scale of this window's display.
  const UiScaleScope scale(hwnd());
  pui::RECT client{};
  pui::GetClientRect(hwnd(), &client);
  layout_ = replayLayout(client, currentUiScale());
}

void CDockingPaperCtpReplayWnd::paintDirect2D(ui::docking::D2DHwndSurface& surface, const pui::RECT& client, bool d3dPass) {
  if (d3dPass) return;
  gfx::DeviceContext* ctx = surface.target();
  if (ctx == nullptr) return;
  const UiScaleScope scale(hwnd());
  const float s = currentUiScale();
  // Computed again on each paint with the same function as relayout, so the rectangles drawn are
  // the ones replayHitTest checks.
  layout_ = replayLayout(client, s);
  // Scales a design size and rounds to the nearest pixel: 26 at scale 1.25 is 32.5, plus 0.5 gives
  // 33.
  const auto px = [s](int n) { return static_cast<int>(static_cast<float>(n) * s + 0.5f); };
  ctx->FillRectangle(rectF(client), *surface.brush(kBackground));
  gfx::TextFormat* font = surface.textFormat(ui::docking::QKThemeManager::instance().current().faceName,
                                             static_cast<float>(std::max(1, static_cast<int>(std::lround(uiFontSize() * s)))), false, true);
  if (font == nullptr) return;
  const auto text = [&](const std::string& utf8, const pui::RECT& r, pui::COLORREF colour, bool centred) {
    font->SetTextAlignment(centred ? gfx::TextAlignment::Center : gfx::TextAlignment::Leading);
    ctx->DrawText(platform::os::utf8ToUtf16(utf8), *font, rectF(r), *surface.brush(colour));
  };
  const int x0 = layout_.x0, w = layout_.w, t0 = layout_.t0, right = x0 + w;
  text(statusLine(), pui::RECT{x0, t0, right, t0 + px(26)}, progressAvailable_ ? kText : kMuted, false);

  const pui::RECT bar{x0, t0 + px(26), right, t0 + px(26) + px(14)};
  // The half-pixel inset centres the one-pixel line on whole pixels, which keeps it sharp.
  ctx->DrawRectangle(gfx::RectF{bar.left + 0.5f, bar.top + 0.5f, bar.right - 0.5f, bar.bottom - 0.5f},
                     *surface.brush(kFrame), 1.0f);
  // A total of 0 would divide by zero, so the bar stays empty until the total is known.
  if (progressAvailable_ && progress_.total > 0) {
    // The cap keeps the fill inside the frame if rows exceed total. With 50 of 200 rows and a bar
    // 202 pixels wide, the fraction is 0.25 and the fill is 50 of the 200 inner pixels.
    const double fraction = std::min(1.0, static_cast<double>(progress_.rows) / static_cast<double>(progress_.total));
    const float inner = static_cast<float>(bar.right - bar.left - 2);
    ctx->FillRectangle(gfx::RectF{bar.left + 1.0f, bar.top + 1.0f, bar.left + 1.0f + inner * static_cast<float>(fraction),
                                  bar.bottom - 1.0f},
                       *surface.brush(kBar));
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.1f%%",
                  static_cast<double>(progress_.rows) / static_cast<double>(progress_.total) * 100.0);
    text(percent, bar, kText, true);
  }

  text("速度:", pui::RECT{x0, t0 + px(52), x0 + px(46), t0 + px(52) + px(22)}, kMuted, false);
  const int speed = shownSpeed(), state = shownState();
  // Fill colours rank pressed, shown, hovered, normal. A chosen speed passes shown and keeps its
  // highlight under the mouse; play and pause pass theirs as the normal colour, so hovering
  // replaces it.
  const auto button = [&](int id, const std::string& caption, pui::COLORREF normal, bool shown) {
    const pui::RECT r = layout_.rectOf(id);
    const pui::COLORREF fill = pressed_ == id ? kPressed : shown ? kActive : hover_ == id ? kHover : normal;
    ctx->FillRectangle(rectF(r), *surface.brush(fill));
    ctx->DrawRectangle(gfx::RectF{r.left + 0.5f, r.top + 0.5f, r.right - 0.5f, r.bottom - 0.5f}, *surface.brush(kFrame),
                       1.0f);
    if (!caption.empty()) text(caption, r, kText, true);
  };
  for (int i = 0; i < static_cast<int>(kReplaySpeeds.size()); ++i)
    button(i, kReplaySpeedCaptions[static_cast<std::size_t>(i)], kNormal,
           speed != -1 && speed == kReplaySpeeds[static_cast<std::size_t>(i)]);
  // Pressed, hovered, then the state's highlight for play and pause.
  const auto stateFill = [&](int shownAs) { return state == shownAs ? kActive : kNormal; };
  button(kReplayPlay, "▶ 播放", stateFill(1), false);
  button(kReplayPause, "‖ 暂停", stateFill(2), false);
  button(kReplayRestart, "⟲ 重新开始", kRestartFill, false);
  button(kReplayFilter, "品种: " + (filterShown_.empty() ? std::string("全部") : filterShown_), kNormal, false);
  button(kReplayChooseFile, "选择 CSV 文件", kNormal, false);
  button(kReplayServerPath, "服务端路径", kNormal, false);
  button(kReplayRemap, "", kNormal, false);
  // The remap button has no caption; if the icon cannot be loaded, only its frame and fill appear.
  if (const gfx::Image* icon = chart::engine::getCachedImage(chart::engine::mapIconId(kRemapIcon, px(20)))) {
    const pui::RECT r = layout_.rectOf(kReplayRemap);
    const float size = static_cast<float>(px(20));
    const float cx = (r.left + r.right) / 2.0f, cy = (r.top + r.bottom) / 2.0f;
    ctx->DrawImage(*icon, gfx::RectF{cx - size / 2, cy - size / 2, cx + size / 2, cy + size / 2}, 1.0f);
  }

  text(replaySourceLine(sourcePath_, sourceProfile_, replayHasData(progress_, progressAvailable_)),
       pui::RECT{x0, t0 + px(136), right, t0 + px(162)}, kMuted, false);
  const pui::RECT noticeBand{x0, t0 + px(162), right, t0 + px(188)};
  // The restart message takes the band first; a notice set meanwhile shows once restarting_ is
  // false, if it has not expired.
  if (restarting_)
    text("重新开始中: 重登录回测账户并重置资金, 完成后图表自动重载…", noticeBand, kMuted, false);
  else if (!notice_.empty())
    text("控制失败: " + notice_, noticeBand, kFailure, false);
}

// Stores the picker's memory, not the source in use, which lives in the application settings.
void CDockingPaperCtpReplayWnd::saveState(Json::Value& state) {
  CDockingWndZRBase::saveState(state);
  Json::Value picker(Json::objectValue);
  picker["path"] = rememberedPath_;
  picker["profile"] = rememberedProfile_;
  state["replayPicker"] = picker;
}

void CDockingPaperCtpReplayWnd::loadState(const Json::Value& state) {
  CDockingWndZRBase::loadState(state);
  // State of another shape is ignored, and the two fields are checked separately, so a bad profile
  // does not discard a good path.
  if (!state.isObject() || !state["replayPicker"].isObject()) return;
  const Json::Value& picker = state["replayPicker"];
  if (picker["path"].isString() && picker["path"].asString().size() <= kMaxStatePath)
    rememberedPath_ = picker["path"].asString();
  if (picker["profile"].isString() && picker["profile"].asString().size() <= kMaxStateProfile)
    rememberedProfile_ = picker["profile"].asString();
}

// Marks the button as pressed without acting yet. The capture makes the release arrive here even
// when the mouse has left the window.
pui::LRESULT CDockingPaperCtpReplayWnd::onButtonDown(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const int id = hitTestButton(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
  if (id < 0) return CDockingWndZRBase::windowProc(m, w, l);
  pressed_ = id;
  pui::SetCapture(hwnd());
  setDirty();
  return 0;
}

// Acts only when the mouse is released over the button it was pressed on, so dragging off cancels
// the click.
pui::LRESULT CDockingPaperCtpReplayWnd::onButtonUp(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  if (pressed_ < 0) return CDockingWndZRBase::windowProc(m, w, l);
  const int id = pressed_;
  // Reset before the action runs: a click may open a dialog, and the button must not stay pressed
  // behind it.
  pressed_ = -1;
  if (pui::GetCapture() == hwnd()) pui::ReleaseCapture();
  setDirty();
  if (hitTestButton(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)}) == id) onButtonClicked(id);
  return 0;
}

pui::LRESULT CDockingPaperCtpReplayWnd::onMouseMove(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const int id = hitTestButton(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
  if (id != hover_) {
    hover_ = id;
    setDirty();
  }
  if (id >= 0) {
    // Leave tracking ends once its message has been sent, so it is requested again on moves over a
    // button; without it the hover colour would remain after the mouse left.
    pui::TRACKMOUSEEVENT track{};
    track.dwFlags = pui::TME_LEAVE;
    track.hwndTrack = hwnd();
    pui::TrackMouseEvent(&track);
  }
  return CDockingWndZRBase::windowProc(m, w, l);
}

void CDockingPaperCtpReplayWnd::onMouseLeave() {
  if (hover_ == -1 && pressed_ == -1) return;
  hover_ = -1;
  // While this window holds the capture the release will still arrive, so the press survives
  // leaving the window; without capture it is dropped.
  if (pui::GetCapture() != hwnd()) pressed_ = -1;
  setDirty();
}

pui::LRESULT CDockingPaperCtpReplayWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_CREATE: return onCreate(w, l);
    case pui::WM_SIZE: {
      // The base handles the new size first, then the buttons are laid out again, so clicks before
      // the next paint already meet the new rectangles.
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      relayout();
      return r;
    }
    case pui::WM_TIMER:
      if (w == kReplayPollTimer) {
        poll();
        return 0;
      }
      return CDockingWndZRBase::windowProc(m, w, l);
    case pui::WM_LBUTTONDOWN: return onButtonDown(m, w, l);
    case pui::WM_LBUTTONUP: return onButtonUp(m, w, l);
    case pui::WM_MOUSEMOVE: return onMouseMove(m, w, l);
    case pui::WM_MOUSELEAVE: {
      onMouseLeave();
      return CDockingWndZRBase::windowProc(m, w, l);
    }
    case kReplayRestartDoneMessage: {
      // The message carries ownership of the answer; the unique_ptr frees it when the handler
      // returns.
      std::unique_ptr<ReplayRestartAnswer> answer(reinterpret_cast<ReplayRestartAnswer*>(l));
      if (answer) onRestartDone(answer.get());
      return 0;
    }
    default: return CDockingWndZRBase::windowProc(m, w, l);
  }
}

void registerLocalReplayPaneType() {
  ui::docking::registerPaneType(kLocalReplayPaneType, [] { return new CDockingPaperCtpReplayWnd; }, false, true);
  // The payload travels as a plain integer, so the message queue needs this function to know its
  // type and delete an answer that windowProc does not receive.
  pui::SetPostedPayloadReleaser(kReplayRestartDoneMessage, [](pui::WPARAM, pui::LPARAM l) {
    delete reinterpret_cast<ReplayRestartAnswer*>(l);
  });
}

}  // namespace panes::settings

/*
 * Shows the program's settings as rows of one property grid and writes edited rows back to the
 * shared settings, the back end and the config file. Row ids join the two halves: buildRows gives
 * each value an id, and applyChanges, the grid's callback, finds the value again by that id. A
 * process-wide revision counter tells a pane that another one has applied since its rows were
 * built. Rebuilds asked for during an apply go through a short timer, so the rows are not replaced
 * while the callback still reads them.
 */
#include "panes/settings/system/system_config_pane.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <json/value.h>

#include "app/account_risk_options.h"
#include "app/app_settings.h"
#include "app/ui_scale.h"
#include "app/web_service_client.h"
#include "backend/account_commands.h"
#include "contract/frontend_account_list.h"
#include "core/code_page.h"
#include "panes/diag/output_pane.h"
#include "panes/settings/accounts/account_connection_pane.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/timers.h"
#include "platform/ui/window.h"
#include "shared/records/ctp_account.h"
#include "transport/proxy/client_proxy.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/controls/popups/property_grid_wnd.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::settings {

namespace pui = platform::ui;
using ui::controls::CPopupConfirmWnd;
using ui::controls::CPopupPropertyGridWnd;
using ui::controls::PropertyGridItem;
namespace kind = ui::controls;

namespace {

constexpr platform::ui::UINT kGridId = 1;
constexpr uintptr_t kRebuildTimer = 1;
constexpr pui::COLORREF kBackground = 0x1C1818;
// Runs parallel to the pointers from hotKeySettings: entry i here and entry i there are the same
// key, so id 304 at index 3 goes to domHotkeyPriceMode. The two lists must change together.
constexpr int kHotKeyIds[] = {301, 302, 303, 304, 305, 307, 308};

// Shared by the panes of the process and raised once by each apply that gets past its checks. It
// is a plain integer without a lock, so it relies on use from one thread.
int64_t g_settingsRevision = 0;

std::string gbk(const char* utf8) { return utf8ToAcpString(utf8); }

void popup(const char* titleUtf8, const std::string& textUtf8) {
  CPopupConfirmWnd::show(gbk(titleUtf8).c_str(), utf8ToAcpString(textUtf8).c_str(), 0, nullptr);
}

PropertyGridItem row(int id, int kindOf, int group, const char* labelUtf8) {
  PropertyGridItem r(id, kindOf, gbk(labelUtf8).c_str());
  r.group = group;
  return r;
}
PropertyGridItem check(int id, int group, const char* label, int32_t value) {
  PropertyGridItem r = row(id, kind::Bool, group, label);
  r.ticked = value != 0;
  return r;
}
PropertyGridItem text(int id, int group, const char* label, const std::string& value) {
  PropertyGridItem r = row(id, kind::Text, group, label);
  r.setValue(value);
  return r;
}
PropertyGridItem number(int id, int group, const char* label, int32_t value) {
  PropertyGridItem r = text(id, group, label, std::to_string(value));
  r.numeric = true;
  return r;
}
PropertyGridItem hotKey(int id, const char* label, int32_t code) {
  PropertyGridItem r = row(id, kind::HotKey, 300, label);
  r.intValue = code;
  return r;
}

// The pointer goes into grid->rows and is good only until the rows are replaced. Null is a normal
// result: rows 101, 106 and 109 are left out when the account or its limits are not available.
const PropertyGridItem* rowOf(const CPopupPropertyGridWnd* grid, int id) {
  for (const PropertyGridItem& r : grid->rows)
    if (r.id == id) return &r;
  return nullptr;
}

// The value of a number row: only a text that is wholly one number counts; a missing row, an empty
// text or any other text keeps the old value (the grid's editor refuses such texts with a beep).
int32_t integerOf(const CPopupPropertyGridWnd* grid, int id, int32_t old) {
  if (rowOf(grid, id) == nullptr) return old;
  long value = 0;
  if (!ui::controls::parseWholeInteger(grid->getValue(id), value)) return old;
  return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}
double doubleOf(const CPopupPropertyGridWnd* grid, int id, double old) {
  if (rowOf(grid, id) == nullptr) return old;
  std::string number;
  if (!ui::controls::parseWholeNumber(grid->getValue(id), number)) return old;
  return std::strtod(number.c_str(), nullptr);
}
int32_t checkOf(const CPopupPropertyGridWnd* grid, int id, int32_t old) {
  const PropertyGridItem* r = rowOf(grid, id);
  return r == nullptr ? old : (r->ticked ? 1 : 0);
}

std::array<int32_t*, 7> hotKeySettings(AppSettings& s) {
  return {&s.domHotkeyBuy,       &s.domHotkeySell,       &s.domHotkeyCancel,    &s.domHotkeyPriceMode,
          &s.hotkeyReverseView,  &s.domHotkeyAddTickInc, &s.domHotkeyAddTickDec};
}

// Every open log output pane shows its kept lines again at the level now set.
void refillLogOutputPanes() {
  std::vector<ui::docking::CDockingWndZRBase*> panes;
  ui::docking::collectPanesOfType(::panes::diag::kOutputPaneType, panes, 0);
  for (ui::docking::CDockingWndZRBase* p : panes)
    if (auto* output = dynamic_cast<::panes::diag::CDockingOutputWnd*>(p)) output->refill();
}

}  // namespace

int64_t settingsRevision() noexcept { return g_settingsRevision; }

CDockingSystemConfigWnd::CDockingSystemConfigWnd() { setPaneType(kSystemConfigPaneType); }

// Starts a 10 ms timer that WM_TIMER stops at its first tick, so the rebuild runs from the message
// loop and not on the caller's stack.
void CDockingSystemConfigWnd::scheduleRebuild() { startTrackedTimer(kRebuildTimer, 10); }

// Gives null without a proxy, and also when the chosen account is not logged in: it is not
// replaced by another one, so edited limits cannot land on a different account. With nothing
// chosen, a single login is taken and remembered. Logins {A} give A, while {A, B} or no login give
// null until the user picks one.
CTPAccount* CDockingSystemConfigWnd::selectedAccount() {
  QKClientProxy* proxy = clientProxy();
  if (!chosenAccountId_.empty()) {
    if (proxy == nullptr) return nullptr;
    const std::vector<std::string> ids = proxy->loggedInAccounts();
    if (std::find(ids.begin(), ids.end(), chosenAccountId_) == ids.end()) return nullptr;
    return tillerbay::findAccountById(chosenAccountId_.c_str());
  }
  if (proxy == nullptr) return nullptr;
  const std::vector<std::string> ids = proxy->loggedInAccounts();
  if (ids.size() != 1) return nullptr;
  CTPAccount* account = tillerbay::findAccountById(ids.front().c_str());
  if (account != nullptr) chosenAccountId_ = ids.front();
  return account;
}

void CDockingSystemConfigWnd::buildRows() {
  // This is the revision that the values read below belong to; once the global counter moves on,
  // applyChanges refuses these rows.
  rowsRevision_ = g_settingsRevision;
  QKClientProxy* proxy = clientProxy();
  CTPAccount* account = selectedAccount();
  // Without the back end's current limits the two rows stay out, so no apply can write stale ones.
  bool takeOver = false;
  const bool riskRows = account != nullptr && proxy != nullptr && fetchAccountRiskOptions(*proxy, *account, &takeOver) == 0;
  const AppSettings& s = appSettings();
  const NodeOption& n = s.nodeOption;
  char rate[64];
  std::snprintf(rate, sizeof rate, "%g", s.optionInterestRate);
  PropertyGridItem level = row(2, kind::Choice, 1, "日志级别");
  level.choices = {gbk("调试"), gbk("信息"), gbk("警告"), gbk("错误")};
  level.choiceIndex = std::clamp(s.displayOutputLevel, 0, 3);
  std::vector<PropertyGridItem> rows{
      row(1, kind::Group, 0, "客户端参数"),
      level,
      check(5, 1, "浮盈包含已发生费用", s.strategyProfitIncludesHistoryFee),
      number(6, 1, "显示最近成交订单数", s.displayTradeNumberLimit),
      check(7, 1, "显示收盘价水平线", s.displayCloseHorizontalLine),
      number(8, 1, "超长K线转为收盘线", s.klineLengthToConvertToLine),
      check(11, 1, "策略同步到Web网页查看", s.strategySyncToWeb),
      check(12, 1, "启用模拟回测", s.simulatedBacktestEnabled ? 1 : 0),
      check(13, 1, "写诊断日志(logs/trace.log)", s.diagnosticLog),
      text(9, 1, "期权计算的利率水平", rate),
      number(10, 1, "界面字体大小", uiFontSize()),
      row(200, kind::Group, 0, "交易参数(全局)"),
      number(3, 200, "新建策略初始止损点数", n.m_strategy_init_stop_tick),
      check(4, 200, "新建策略平仓后自动关闭", n.m_is_strategy_auto_close_after_zero_position),
      number(102, 200, "单笔订单头寸上限", n.m_ctp_single_order_position_upepr_limit),
      number(103, 200, "自动撤单等待毫秒数", n.m_ctp_batch_order_cancel_timeout_millsecond),
      number(104, 200, "自动撤单重发次数", n.m_ctp_order_resend_retry_count),
      check(105, 200, "多腿策略开仓失败是否回滚", n.m_is_singal_strategy_open_fail_rollback),
      number(107, 200, "收盘前N分钟禁止开仓(0=不启用)", n.m_forbid_open_minutes_before_close),
      check(108, 200, "浮盈使用收盘价计算", n.m_is_profit_use_last_price),
      row(300, kind::Group, 0, "交易快捷键"),
      hotKey(301, "买入", s.domHotkeyBuy),
      hotKey(302, "卖出", s.domHotkeySell),
      hotKey(303, "全部撤单", s.domHotkeyCancel),
      hotKey(304, "切换下单价", s.domHotkeyPriceMode),
      hotKey(305, "反转视角", s.hotkeyReverseView),
      hotKey(307, "市价单增加加点", s.domHotkeyAddTickInc),
      hotKey(308, "市价单减少加点", s.domHotkeyAddTickDec),
  };
  PropertyGridItem accounts = row(100, kind::Group, 0, "账户交易参数");
  // accountIds_ and choices must keep the same length and order, because the grid hands back only
  // an index. With no usable account, entry 0 is an empty id under a hint text. For logins A and B
  // with nothing chosen, the ids are {"", A, B} and the index is 0; after B is chosen and the rows
  // are rebuilt, they are {A, B} and the index is 1.
  accountIds_.clear();
  std::vector<std::string> choices;
  if (account == nullptr) {
    accountIds_.emplace_back();
    choices.push_back(gbk(chosenAccountId_.empty() ? "请选择账户" : "所选账户未登录"));
  }
  if (proxy != nullptr) {
    std::vector<std::string> ids = proxy->loggedInAccounts();
    std::sort(ids.begin(), ids.end());
    for (const std::string& id : ids)
      if (const CTPAccount* a = tillerbay::findAccountById(id.c_str()); a != nullptr) {
        accountIds_.push_back(id);
        // The length is bounded by the array, so a name that fills it without a terminating zero
        // is still read correctly.
        choices.emplace_back(a->account_name, strnlen(a->account_name, sizeof a->account_name));
      }
  }
  const auto at = std::find(accountIds_.begin(), accountIds_.end(), chosenAccountId_);
  chosenIndex_ = at == accountIds_.end() ? 0 : static_cast<int>(at - accountIds_.begin());
  accounts.choices = std::move(choices);
  accounts.choiceIndex = chosenIndex_;
  rows.push_back(std::move(accounts));
  if (riskRows) {
    rows.push_back(number(101, 100, "单个策略持仓上限", account->m_single_strategy_hold_position_upper_limit));
    rows.push_back(number(106, 100, "手动交易每日最大平仓亏损限额", account->m_n_max_loss_per_day_to_open_position));
    rows.push_back(check(109, 100, "登录时接管其他终端的挂单", takeOver ? 1 : 0));
  }
  takeOverShown_ = riskRows && takeOver;
  if (grid_ == nullptr) return;
  // Whether a group is open is carried over by row id before setRows replaces the old rows.
  // Otherwise each rebuild would undo what the user folded or opened.
  for (PropertyGridItem& r : rows)
    if (r.kind == kind::Group)
      if (const PropertyGridItem* old = rowOf(grid_, r.id); old != nullptr) r.expanded = old->expanded;
  grid_->setRows(rows, [this](CPopupPropertyGridWnd* g) { applyChanges(g); }, true);
}

// The early steps only refuse or redirect, then the back end must agree to the backtest switch,
// and only after that are the other values stored. An early return therefore leaves the settings
// as they were.
void CDockingSystemConfigWnd::applyChanges(CPopupPropertyGridWnd* grid) {
  if (grid == nullptr) return;
  // Two panes may both show rows of revision 4. When the first applies, the counter and its own
  // rowsRevision_ become 5; the second still has 4, and storing its rows would bring back old
  // values of settings the first one changed.
  if (g_settingsRevision != rowsRevision_) {
    scheduleRebuild();
    popup("系统设置", "设置已被另一窗口修改，已重新加载。请在最新值上修改。");
    return;
  }
  // A new account choice is handled alone. The limit rows still hold the former account's numbers,
  // so going on would write them to the new one. The test for an empty id keeps the hint entry
  // from counting as a choice.
  if (const PropertyGridItem* a = rowOf(grid, 100); a != nullptr) {
    const int index = a->choiceIndex;
    if (index != chosenIndex_ && index >= 0 && index < static_cast<int>(accountIds_.size()) &&
        !accountIds_[static_cast<std::size_t>(index)].empty()) {
      chosenAccountId_ = accountIds_[static_cast<std::size_t>(index)];
      chosenIndex_ = index;
      saveWindowState();
      scheduleRebuild();
      return;
    }
  }
  // Everything is checked before anything is taken, so memory and conf/config.json never differ.
  AppSettings& s = appSettings();
  std::array<int32_t, 7> codes{};
  const auto targets = hotKeySettings(s);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const PropertyGridItem* r = rowOf(grid, kHotKeyIds[i]);
    codes[i] = r == nullptr ? *targets[i] : r->intValue;
  }
  // Compares each pair once and passes over 0, so several rows may hold 0. On a clash no code has
  // been stored yet, and the rebuild puts the old ones back into the rows.
  for (std::size_t i = 0; i < codes.size(); ++i)
    for (std::size_t j = i + 1; j < codes.size(); ++j)
      if (codes[i] != 0 && codes[i] == codes[j]) {
        popup("交易快捷键", "按键重复，请换一个键");
        scheduleRebuild();
        return;
      }

  QKClientProxy* proxy = clientProxy();
  const bool backtest = checkOf(grid, 12, s.simulatedBacktestEnabled ? 1 : 0) != 0;
  // If the back end refuses or there is no proxy, the tick in row 12 is put back and the apply
  // ends here. Without a proxy the error text stays empty, which is why a fixed message stands in.
  if (backtest != s.simulatedBacktestEnabled) {
    std::string error;
    if (proxy == nullptr || !proxy->updateSimBacktestSettings(backtest, &error)) {
      popup("模拟回测", error.empty() ? std::string("无法更新模拟回测设置") : error);
      for (PropertyGridItem& r : grid->rows)
        if (r.id == 12) r.ticked = s.simulatedBacktestEnabled;
      pui::InvalidateRect(grid->hwnd(), nullptr, false);
      return;
    }
    s.simulatedBacktestEnabled = backtest;
    std::vector<ui::docking::CDockingWndZRBase*> panes;
    ui::docking::collectPanesOfType(kAccountConnectionPaneType, panes, 0);
    for (ui::docking::CDockingWndZRBase* p : panes) pui::SendMessage(p->hwnd(), kAccountsReloadMessage, 0, 0);
  }

  // Raises the counter and adopts the new value in one step: this pane stays current, while the
  // rows of other open panes become outdated.
  rowsRevision_ = ++g_settingsRevision;
  if (const PropertyGridItem* level = rowOf(grid, 2); level != nullptr) {
    const int32_t chosen = std::clamp(level->choiceIndex, 0, 3);
    if (chosen != s.displayOutputLevel) {
      s.displayOutputLevel = chosen;
      refillLogOutputPanes();
    }
  }
  s.strategyProfitIncludesHistoryFee = checkOf(grid, 5, s.strategyProfitIncludesHistoryFee);
  s.displayTradeNumberLimit = integerOf(grid, 6, s.displayTradeNumberLimit);
  s.displayCloseHorizontalLine = checkOf(grid, 7, s.displayCloseHorizontalLine);
  s.klineLengthToConvertToLine = integerOf(grid, 8, s.klineLengthToConvertToLine);
  // An edit of any other row also comes through here with this switch unchanged, so the sync is
  // told only about a real change.
  if (const int32_t sync = checkOf(grid, 11, s.strategySyncToWeb); sync != s.strategySyncToWeb) {
    s.strategySyncToWeb = sync;
    if (sync != 0) strategySync().onSettingTurnedOn(static_cast<int64_t>(std::time(nullptr)));
    else strategySync().onSettingTurnedOff();
  }
  s.optionInterestRate = doubleOf(grid, 9, s.optionInterestRate);
  if (const int32_t diagnostics = checkOf(grid, 13, s.diagnosticLog); diagnostics != s.diagnosticLog) {
    s.diagnosticLog = diagnostics;
    applyDiagnosticLogSetting();
  }

  for (std::size_t i = 0; i < codes.size(); ++i) *targets[i] = codes[i];

  setUiFontSize(std::max(10, integerOf(grid, 10, uiFontSize())));

  // Row 101 stands for all three account rows. Without it selectedAccount is not called, since
  // that could pick and remember a login whose limits are not on show.
  CTPAccount* account = rowOf(grid, 101) != nullptr ? selectedAccount() : nullptr;
  if (account != nullptr) {
    // The position cap is at least 1, so a typed 0 becomes 1; the loss limit has no such bound.
    // Both also go into the account record, from which buildRows fills the rows next time.
    const int32_t cap = std::max(1, integerOf(grid, 101, account->m_single_strategy_hold_position_upper_limit));
    const int32_t loss = integerOf(grid, 106, account->m_n_max_loss_per_day_to_open_position);
    if (proxy != nullptr) {
      proxy->applyAccountOption(account->id, cap, loss);
      saveAccountRiskOptions(*proxy, *account, cap, loss);
    }
    account->m_single_strategy_hold_position_upper_limit = cap;
    account->m_n_max_loss_per_day_to_open_position = loss;
    // The take-over switch is stored only when it changed; the worker reads it at the next login.
    const bool takeOver = checkOf(grid, 109, takeOverShown_ ? 1 : 0) != 0;
    if (rowOf(grid, 109) != nullptr && takeOver != takeOverShown_ && proxy != nullptr) {
      if (saveAccountTakeOverExternalOrders(*proxy, *account, takeOver) == 0) {
        // Remembering the stored state keeps the next apply from sending the same switch again.
        // After a failure the rebuild fetches the state from the back end instead.
        takeOverShown_ = takeOver;
      } else {
        popup("账户交易参数", "接管其他终端挂单的设置未能保存");
        scheduleRebuild();
      }
    }
  }

  NodeOption& n = s.nodeOption;
  // Numbers out of range are corrected and not refused: an order limit of 0 becomes 1, a stop of
  // -5 becomes 0, and a resend count of 25 becomes 10.
  const auto atLeastOne = [](int32_t v) { return std::max(1, v); };
  const auto belowOneIsZero = [](int32_t v) { return v < 1 ? 0 : v; };
  n.m_strategy_init_stop_tick = belowOneIsZero(integerOf(grid, 3, n.m_strategy_init_stop_tick));
  n.m_is_strategy_auto_close_after_zero_position = checkOf(grid, 4, n.m_is_strategy_auto_close_after_zero_position);
  n.m_ctp_single_order_position_upepr_limit = atLeastOne(integerOf(grid, 102, n.m_ctp_single_order_position_upepr_limit));
  n.m_ctp_batch_order_cancel_timeout_millsecond =
      atLeastOne(integerOf(grid, 103, n.m_ctp_batch_order_cancel_timeout_millsecond));
  n.m_ctp_order_resend_retry_count = std::clamp(integerOf(grid, 104, n.m_ctp_order_resend_retry_count), 1, 10);
  n.m_is_singal_strategy_open_fail_rollback = checkOf(grid, 105, n.m_is_singal_strategy_open_fail_rollback);
  n.m_forbid_open_minutes_before_close = belowOneIsZero(integerOf(grid, 107, n.m_forbid_open_minutes_before_close));
  n.m_is_profit_use_last_price = checkOf(grid, 108, n.m_is_profit_use_last_price);
  // Has to come before wire is filled, so that the back end and the config file get the same
  // normalized values.
  normalizeNodeOption(n);
  s.nodeOptionInitialized = 1;
  if (proxy != nullptr) {
    NodeTradeOptions wire{};
    for (std::size_t i = 0; i < kNodeOptionCount; ++i) wire[i] = nodeOptionField(n, i);
    proxy->setNodeTradeOptions(wire);
  }
  saveConfigJson();
}

// Stores the chosen account and which groups are open, keyed by row id, for example "expanded":
// {"1": true, "200": false}. The setting values themselves are not part of this state.
void CDockingSystemConfigWnd::saveState(Json::Value& state) {
  CDockingWndZRBase::saveState(state);
  Json::Value settings(Json::objectValue);
  settings["accountId"] = chosenAccountId_;
  Json::Value expanded(Json::objectValue);
  if (grid_ != nullptr)
    for (const PropertyGridItem& r : grid_->rows)
      if (r.kind == kind::Group) expanded[std::to_string(r.id)] = r.expanded;
  settings["expanded"] = expanded;
  state["settings"] = settings;
}

// The open groups are set on the rows the grid holds now, and buildRows then copies them to the
// new rows, so it must run last. An account id that is no string or is longer than 32 bytes is
// ignored, as is a group entry that is no bool; the present value then stays.
void CDockingSystemConfigWnd::loadState(const Json::Value& state) {
  CDockingWndZRBase::loadState(state);
  const Json::Value& settings = state["settings"];
  if (settings.isObject()) {
    const Json::Value& id = settings["accountId"];
    if (id.isString() && id.asString().size() <= 32) chosenAccountId_ = id.asString();
    const Json::Value& expanded = settings["expanded"];
    if (grid_ != nullptr && expanded.isObject())
      for (PropertyGridItem& r : grid_->rows)
        if (r.kind == kind::Group)
          if (const Json::Value& e = expanded[std::to_string(r.id)]; e.isBool()) r.expanded = e.asBool();
  }
  buildRows();
}

void CDockingSystemConfigWnd::paintGdi(platform::gfx::DC& dc, const pui::RECT& client) {
  dc.FillRect(client, platform::gfx::CreateSolidBrush(kBackground));
}

pui::LRESULT CDockingSystemConfigWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_CREATE: {
      if (OnCreate(w, l) == -1) return -1;
      grid_ = CPopupPropertyGridWnd::create(hwnd(), kGridId);
      // Returning -1 from WM_CREATE makes the window's creation fail, so no pane comes up without
      // its grid.
      if (grid_ == nullptr) return -1;
      buildRows();
      return 0;
    }
    case pui::WM_SIZE: {
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      if (grid_ != nullptr) {
        pui::RECT c{};
        pui::GetClientRect(hwnd(), &c);
        pui::MoveWindow(grid_->hwnd(), 0, 0, c.right - c.left, c.bottom - c.top, true);
      }
      pui::InvalidateRect(hwnd(), nullptr, false);
      return r;
    }
    case pui::WM_TIMER:
      if (w == kRebuildTimer) {
        // Window timers repeat until they are killed; without this the pane would rebuild every 10
        // ms.
        pui::KillTimer(hwnd(), kRebuildTimer);
        buildRows();
        return 0;
      }
      return CDockingWndZRBase::windowProc(m, w, l);
    default:
      return CDockingWndZRBase::windowProc(m, w, l);
  }
}

void registerSystemConfigPaneType() {
  ui::docking::registerPaneType(kSystemConfigPaneType, [] { return new CDockingSystemConfigWnd; }, false, false);
}

}  // namespace panes::settings

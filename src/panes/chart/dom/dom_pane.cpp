/*
 * Binds one contract, optionally with a strategy and leg, to a ladder window and keeps that ladder
 * current. Ticks enter through onTick, become tick indices in the ladder model, and ask for a
 * redraw when the book or the row range differs from the last snapshot. Trading actions copy their
 * inputs into a DomTradeTarget and run as posted jobs, which afterwards post kDomOrderRowsRefresh
 * to have the order rows rebuilt. Changes of contract go through setContract; rememberedBinding_
 * and restoringBinding_ keep a blank or contract-only ladder from replacing the binding it stands
 * in for.
 */
#include "panes/chart/dom/dom_pane.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "app/frontend_tasks.h"
#include "app/logged_in_accounts.h"
#include "app/ui_scale.h"
#include "chart/engine/view/chart_view_model.h"
#include "broker/instrument_tables.h"
#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "core/trace_print_utf8.h"
#include "formula/chart_link/pane_layer_surface.h"
#include "panes/chart/chart_caption.h"
#include "panes/chart/dom/dom_hotkey_target.h"
#include "paperctp/sample_calendar.h"
#include "platform/os/clock.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"
#include "shared/records/contract_trade_info.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"
#include "ui/docking/link_groups.h"
#include "ui/docking/pane_accounts.h"
#include "ui/docking/pane_binding_json.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::chart::dom {

namespace pui = platform::ui;
namespace ud = ui::docking;
using tillerbay::ZRContract;

namespace {

constexpr pui::COLORREF kReversedViewAccent = 0x2828DC;
constexpr uint8_t kSimulatedExchangeKind = 4;

// A tick of the simulated exchange later than the last one its replay has played is of an earlier run
// of the replay (it began again since), and so is every tick while the replay, begun again, has
// played nothing yet: the ladder shows none of it.
bool isOfAnEarlierReplayRun(const ZRContract& contract, int64_t tickSeconds) {
  // Ticks of other exchange kinds are never filtered by the replay's position.
  if (contract.exchange_type != kSimulatedExchangeKind) return false;
  const paperCTP::ReplayPosition position = paperCTP::replayPosition();
  if (position.begunAgain) return true;
  // A zero position means there is nothing to compare with, so the tick is kept. With the last
  // played tick at second 1000, a tick at 1200 is rejected and one at 1000 is shown.
  return position.lastTickSecondsUtc > 0 && tickSeconds > position.lastTickSecondsUtc;
}

// A volume that went down is a tick not to apply, except where the day's volume starts over: the
// first tick of a replay begun again (the ladder was blanked for it, or the tick lies before the
// last one taken), and the first tick of a new trading day (its night session's, or the day
// session's of a contract without one).
bool volumeStartsOver(const QKTick& tick, uint64_t previousSeconds) {
  const auto seconds = static_cast<uint64_t>(tick.receiveTimeSec);
  if (tick.exchangeType == kSimulatedExchangeKind && (previousSeconds == 0 || seconds < previousSeconds)) return true;
  // Both times must be known and moving forward before their trading days are compared; within one
  // trading day a falling volume therefore stays a reason to drop the tick.
  return previousSeconds != 0 && seconds > previousSeconds &&
         paperCTP::tradingDayAt(tick.receiveTimeSec) != paperCTP::tradingDayAt(static_cast<int64_t>(previousSeconds));
}

uint64_t nowMs() { return static_cast<uint64_t>(platform::os::steadyMs()); }

// NaN fails t > 0, and infinity is left to isfinite.
bool validTick(double t) { return t > 0 && std::isfinite(t); }

// Copies a fixed-size character field that may fill its array without a terminator; strnlen keeps
// the read inside the array.
std::string fixed(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

}  // namespace

// NaN means that no cancel press is pending. It compares unequal to every price, so no price can
// match it before onLadderLeftClick stores a real one.
CDockingContractDOMWnd::CDockingContractDOMWnd() : cancelPressPrice_(std::nan("")) {
  setPaneType(ud::kDomPaneType);
  titleText_ = elidedTitle_ = "选择合约";
}

CDockingContractDOMWnd::~CDockingContractDOMWnd() {
  std::lock_guard lock(mutex_);
  // The hot-key target is a plain pointer, so it has to be cleared before this object goes away.
  if (hotkeyTarget() == this) setHotkeyTarget(nullptr);
  if (QKClientProxy* proxy = clientProxy()) {
    if (strategyId_ != 0) proxy->unsubscribeStrategySnapshot(strategyId_);
    // A ladder destroyed without its unsubscribe must not stay a tick handler.
    proxy->ticks().unsubscribeTicksForHandler(this);
  }
  // boundContract points into the object contract_ owns, so it is cleared before that object is
  // released.
  boundContract = nullptr;
  contract_.reset();
  legIndex_ = -1;
  surface_.reset();
}

// Returns null when the memory cannot be had, so the caller must test the result.
CDockingContractDOMWnd* createDomPane() { return new (std::nothrow) CDockingContractDOMWnd; }

// --- lifecycle ---

pui::LRESULT CDockingContractDOMWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  if (OnCreate(w, l) == -1) return -1;
  if (tooltips_.createChild(hwnd())) {
    tooltips_.create(hwnd());
    tooltips_.setTipProvider([this](pui::POINT at) { return platform::os::utf8ToUtf16(tooltipText(at.x, at.y)); });
  }
  // Starts with five columns. The boundaries are worked out again in subscribe and onSize, when
  // the client size is known.
  setLadderMode(1);
  return 0;
}

// Brings the ladder to life in a fixed order. The settings come first because the row height is
// one of them, then the client rectangle that columns and rows are measured from. The rows must
// exist before retryBinding, since setContract ends in refreshOrderRows, which does nothing while
// the row arrays are empty.
void CDockingContractDOMWnd::subscribe() {
  loadDomSettings();
  {
    std::lock_guard lock(mutex_);
    pui::RECT client{};
    if (hwnd() != nullptr) pui::GetClientRect(hwnd(), &client);
    clientRect_ = client;
  }
  layoutColumns();
  recalcRows();
  rememberedBinding_ = CDockingWndZRBase::readStateSection("binding");
  // Anything but an object is replaced by an empty one, which the other methods read as nothing
  // left to restore.
  if (!rememberedBinding_.isObject()) rememberedBinding_ = Json::Value(Json::objectValue);
  digitHeight_ = std::max(1, static_cast<int>(std::lround(12 * currentUiScale())));
  layoutHeaderBar();
  retryBinding();
  // The listener captures this and is keyed by the window handle; unsubscribe removes it under the
  // same key, so the handle must still be the same then.
  if (QKClientProxy* proxy = clientProxy())
    proxy->setTradeListener(reinterpret_cast<TypedSub::Key>(hwnd()), [this](const QKTradeData&) { setDirty(); });
  if (!contract_) updateTitle();
}

bool CDockingContractDOMWnd::preTranslateMessage(pui::MSG& msg) {
  if (tooltips_.hwnd() != nullptr) tooltips_.preTranslateMessage(msg);
  return CDockingWndZRBase::preTranslateMessage(msg);
}

void CDockingContractDOMWnd::unsubscribe() {
  if (QKClientProxy* proxy = clientProxy()) {
    // Only the tick and listener subscriptions end here; the strategy's snapshot subscription is
    // given up by the destructor or by a change of binding.
    if (contract_) proxy->ticks().unsubscribeTicksForHandler(this);
    proxy->listeners().unsubscribeAll(reinterpret_cast<TypedSub::Key>(hwnd()));
  }
}

void CDockingContractDOMWnd::onUiScaleChanged(float, float) {
  // The digits are 12 pixels high at scale 1 and 18 at scale 1.5. Rows and header bar also depend
  // on the scale, so both are laid out again before the redraw.
  digitHeight_ = std::max(1, static_cast<int>(std::lround(12 * currentUiScale())));
  recalcRows();
  layoutHeaderBar();
  setDirty();
}

pui::COLORREF CDockingContractDOMWnd::accentColor() {
  return ::chart::engine::chartReversedView() ? kReversedViewAccent : CDockingWndZRBase::accentColor();
}

// --- binding ---

void CDockingContractDOMWnd::setContract(const ZRContract* contract, int64_t strategyId, int32_t legIndex) {
  // Blocks a nested call while a binding is being changed. onTick and retryBinding test the same
  // flag, so neither works on a half-changed contract.
  if (settingContract_) return;
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    bumpStateRevision();
    if (ud::paneBaseServices().clearDomHoverPrice) ud::paneBaseServices().clearDomHoverPrice(this);
    settingContract_ = true;
    // A binding chosen outside a restore replaces the remembered one. During a restore it is kept,
    // because the ladder may still be waiting for its strategy.
    if (!restoringBinding_) rememberedBinding_ = Json::Value(Json::objectValue);
    // False only when both contracts exist and match; then just the strategy and leg change, and
    // the tick subscription, centre and book are left alone.
    changed = !(contract_ && contract != nullptr && contract->sameAs(contract_.get()));
    QKClientProxy* proxy = clientProxy();
    // Without a contract there is no strategy either, whatever id was passed.
    const int64_t effective = contract != nullptr ? strategyId : 0;
    if (proxy != nullptr && effective != strategyId_) {
      if (strategyId_ != 0) proxy->unsubscribeStrategySnapshot(strategyId_);
      if (effective != 0) proxy->subscribeStrategySnapshot(effective);
    }
    strategyId_ = effective;
    // A value no ordinary position has, so the next onStrategyChanged sees a difference and
    // redraws.
    lastNetPosition_ = INT32_MIN;
    legIndex_ = contract != nullptr ? legIndex : -1;
    if (changed) {
      // Has to come before contract_ is reset, because contract_ tells whether there was a
      // subscription to end.
      if (contract_ && proxy != nullptr) proxy->ticks().unsubscribeTicksForHandler(this);
      boundContract = nullptr;
      contract_.reset();
      contractHasTick_ = false;
      if (contract != nullptr) {
        // The ladder keeps its own clone, so the caller's contract need not outlive this call.
        contract_.reset(contract->clone());
        contract_->resolve(10);
        boundContract = contract_.get();
        // Lets resolveMinTick log once more for the new contract.
        minTickLogged_ = false;
        resolveMinTick("setContract");
        if (proxy != nullptr) proxy->ticks().subscribeTickForWindow(contract_.get(), this, 0, true);
        // Offset mode 3 is turned into 2 for exchange codes 3 to 6. The change is made in memory
        // only and reaches the saved state with the next saveDomSettings.
        if (settings_.offsetMode == 3) {
          const uint8_t code = exchangeIdToCode(contract_->exchange);
          if (code >= 3 && code <= 6) settings_.offsetMode = 2;
        }
      }
      titleText_ = "选择合约";
      if (contract_) {
        // A combination shows its long name and a plain contract its contract name; either falls
        // back to the contract code when empty.
        std::string name = contract_->isMultiLeg ? fixed(contract_->longName, sizeof contract_->longName)
                                                 : fixed(contract_->contractName, sizeof contract_->contractName);
        if (name.empty()) name = fixed(contract_->contract, sizeof contract_->contract);
        titleText_ = acpToUtf8(name.c_str());
      }
      layoutHeaderBar();
      // The old centre and book belong to another price range. The next tick accepted centres the
      // rows at once, and with lastTickTime_ at 0 it counts as the first one.
      ladder_.needsRecentre = true;
      snapshotValid_ = false;
      lastTickTime_ = 0;
      if (!contract_) ladder_.pricesFilled = false;
    }
    updateTitle();
    refreshOrderRows();
    settingContract_ = false;
  }
  // Runs after the block above because onTick ignores ticks while settingContract_ is set and
  // takes mutex_ itself. A change of strategy alone needs no stored tick.
  if (changed && contract_ && clientProxy() != nullptr) feedStoredTick();
  saveBinding();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

// Shows a price at once instead of leaving the ladder empty until the market moves. The stored
// tick goes through onTick like a live one, so it meets the same checks.
void CDockingContractDOMWnd::feedStoredTick() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || !contract_) return;
  QKTick tick{};
  const int32_t kind = static_cast<int32_t>(contract_->exchange_type);
  bool found = false;
  if (contract_->isMultiLeg) {
    // The first leg with a stored tick is enough: onTick accepts the code of any leg and prices
    // the combination from its legs.
    for (const auto& leg : contract_->legList)
      if (leg && (found = proxy->ticks().getLatestTick(kind, leg->contract, tick))) break;
  } else {
    found = proxy->ticks().getLatestTick(kind, contract_->contract, tick);
  }
  if (found) onTick(tick);
}

void CDockingContractDOMWnd::onPaneLink(int kind, const ud::PaneLinkBinding& binding) {
  // A link message without a contract is ignored, so it cannot blank the ladder.
  if (kind != ud::kLinkDoms || binding.contract == nullptr) return;
  setContract(binding.contract, binding.strategyId, binding.legIndex);
}

// Makes sure the contract has a usable minimum tick, since rows, prices and orders all derive from
// it. The sources are tried in order: the contract itself, the record held by its first leg, the
// table entry for that leg, and for a plain contract the entry under its own code. False means
// none had one; onTick then shows nothing and asks again with the next tick.
bool CDockingContractDOMWnd::resolveMinTick(const char* where) {
  if (!contract_) return false;
  if (validTick(contract_->minTick)) return true;
  tillerbay::ZRContractLeg* leg0 = contract_->legList.empty() ? nullptr : contract_->legList.front().get();
  tillerbay::ContractInfoRef record;
  const char* leg0Info = "n/a";
  const char* selfInfo = "miss/skip";
  bool fromLeg = false;
  if (leg0 != nullptr && leg0->contractInfo && validTick(leg0->contractInfo->minTick)) {
    record = leg0->contractInfo;
    leg0Info = "hit";
  } else if (leg0 != nullptr && leg0->contract[0] != '\0') {
    record = tillerbay::findContractTradeInfo(leg0->contract, leg0->contractType,
                                              static_cast<int>(contract_->exchange_type));
    // A record without a usable tick is dropped so that the next source gets its turn.
    if (record && !validTick(record->minTick)) record.reset();
    leg0Info = record ? "hit" : "miss";
    fromLeg = record != nullptr;
  }
  // A combination is not looked up under its own code; it depends on its first leg.
  if (!record && !contract_->isMultiLeg && contract_->contract[0] != '\0') {
    record = tillerbay::findContractTradeInfo(contract_->contract, static_cast<int>(contract_->contractType),
                                              static_cast<int>(contract_->exchange_type));
    if (record && !validTick(record->minTick)) record.reset();
    if (record) selfInfo = "hit";
  }
  if (record) {
    contract_->minTick = record->minTick;
    // A multiplier that is already usable is kept, even when the tick had to come from the record.
    if (!validTick(contract_->multiplier)) contract_->multiplier = record->multiplier;
    // Stored in the leg so that the next call finds the record there without a table lookup.
    if (fromLeg && !leg0->contractInfo) leg0->contractInfo = record;
  }
  const bool ok = validTick(contract_->minTick);
  // onTick can come here with every tick, so the outcome is logged once per bound contract.
  if (!minTickLogged_) {
    minTickLogged_ = true;
    TracePrintUtf8("[DOM-MINTICK] where=%s contract=%s isMulti=%d legs=%zu leg0=%s underlying=%s ex=%d leg0Info=%s "
                   "selfInfo=%s -> %s\n",
                   where, contract_->contract, contract_->isMultiLeg ? 1 : 0, contract_->legList.size(),
                   leg0 != nullptr && leg0->contract[0] != '\0' ? leg0->contract : "(none)", contract_->underlying,
                   static_cast<int>(contract_->exchange_type), leg0Info, selfInfo, ok ? "fixed" : "STILL-INVALID");
  }
  return ok;
}

void CDockingContractDOMWnd::updateTitle() {
  ChartCaptionInput in;
  in.prefix = "交易";
  in.contract = contract_.get();
  // The shared pointer has to live until chartCaption returns, because the input holds only the
  // raw pointer.
  const std::shared_ptr<FutureStrategy> strategy = strategyId_ != 0 ? getClientFutureStrategy(strategyId_) : nullptr;
  in.strategy = strategy.get();
  in.legIndex = legIndex_;
  in.multipleAccounts = hasMultipleLoggedInAccounts();
  in.accountName = [](const std::string& id) {
    // An account that is not in the list is shown by its id.
    return tillerbay::findAccountById(id.c_str()) != nullptr ? ud::accountDisplayName(id) : id;
  };
  caption_ = chartCaption(in);
  // The caption is GBK text, while the window title takes UTF-16.
  if (hwnd() != nullptr) setTitle(platform::os::gbkToUtf16(caption_));
}

void CDockingContractDOMWnd::saveBinding() {
  if (restoringBinding_) return;
  // A remembered binding wins over the live one. A ladder trading the contract alone therefore
  // still saves the strategy it is waiting for.
  const Json::Value binding =
      !rememberedBinding_.empty() ? rememberedBinding_ : ud::writeBindingJson(contract_.get(), strategyId_, legIndex_);
  CDockingWndZRBase::writeStateSection("binding", binding);
}

// Tries to take up the remembered binding, at subscription and then periodically from the refresh
// timer. The full binding is preferred; if its strategy cannot be found, the contract is bound
// alone and the remembered binding stays for the next try. An empty remembered binding means there
// is nothing to do.
void CDockingContractDOMWnd::retryBinding() {
  if (rememberedBinding_.empty() || restoringBinding_ || settingContract_ || closing()) return;
  int64_t strategyId = 0;
  int32_t legIndex = -1;
  std::unique_ptr<ZRContract> restored = ud::readBindingJson(rememberedBinding_, strategyId, legIndex);
  const bool alone = !restored;
  if (alone) {
    // Its strategy is not the client's (closed since, or not come yet): the ladder trades the
    // contract alone meanwhile, and takes the strategy up again should it come.
    restored = ud::readBindingContractWithoutStrategy(rememberedBinding_);
    // Already showing this contract without a strategy: binding it again on each retry would
    // achieve nothing.
    if (!restored || (contract_ && strategyId_ == 0 && restored->sameAs(contract_.get()))) return;
    strategyId = 0;
    legIndex = -1;
  }
  // While set, setContract keeps rememberedBinding_ and saveBinding writes nothing, so a partial
  // restore does not overwrite the saved state.
  restoringBinding_ = true;
  setContract(restored.get(), strategyId, legIndex);
  restoringBinding_ = false;
  // The whole binding has been taken up, so the retries end and saveBinding writes the live values
  // from now on.
  if (contract_ && !alone && strategyId_ == strategyId) rememberedBinding_ = Json::Value(Json::objectValue);
}

void CDockingContractDOMWnd::loadDomSettings() {
  const Json::Value state = CDockingWndZRBase::readStateSection("state");
  // A missing "dom" section reaches load as a null value.
  settings_.load(state.isObject() && state.isMember("dom") ? state["dom"] : Json::Value());
}

void CDockingContractDOMWnd::saveDomSettings() { CDockingWndZRBase::writeStateSection("state", settings_.toJson(), "dom"); }

// Blanks the ladder when its account has no id or is no longer logged in, or when its strategy has
// gone. The binding is remembered first, so retryBinding can bring it back later.
void CDockingContractDOMWnd::onAccountListChanged() {
  if (!contract_) return;
  bool unbind = false;
  if (clientProxy() != nullptr)
    unbind = contract_->accountId[0] == '\0' || !clientProxy()->isAccountLoggedIn(contract_->accountId);
  if (!unbind && strategyId_ != 0) unbind = getClientFutureStrategy(strategyId_) == nullptr;
  if (!unbind) return;
  // An earlier remembered binding is kept, because it may name a strategy that the present
  // contract-only ladder lacks.
  if (rememberedBinding_.empty()) rememberedBinding_ = ud::writeBindingJson(contract_.get(), strategyId_, legIndex_);
  // With the flag set saveBinding is silent, which is why the binding is written explicitly at the
  // end.
  restoringBinding_ = true;
  setContract(nullptr, 0, -1);
  restoringBinding_ = false;
  // The blank ladder still stands for its binding.
  CDockingWndZRBase::writeStateSection("binding", rememberedBinding_);
}

// Takes up or drops a strategy selected elsewhere, sent as a decimal id in text; null text counts
// as id 0. A strategy is accepted only if it fits the bound contract, and a deselection counts
// only for the strategy this ladder holds. Each early return leaves the binding as it was.
void CDockingContractDOMWnd::onStrategyLink(bool selected, const char* text) {
  const int64_t id = text != nullptr ? std::strtoll(text, nullptr, 10) : 0;
  {
    std::lock_guard lock(mutex_);
    QKClientProxy* proxy = clientProxy();
    if (selected) {
      if (!contract_) return;
      const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(id);
      // Only a strategy of the contract's own account that trades this contract.
      bool fits = s != nullptr && std::strncmp(s->account_id, contract_->accountId, sizeof s->account_id) == 0;
      if (fits && !contract_->isMultiLeg) {
        fits = false;
        // Clamped to the array's capacity, so a larger leg_count cannot lead the loop past the
        // legs.
        for (int32_t i = 0; i < std::min(s->leg_count, kStrategyMaxLegs); ++i)
          fits = fits || std::strncmp(s->legs[i].contract, contract_->contract, sizeof s->legs[i].contract) == 0;
      } else if (fits) {
        // Combinations are matched by identity: the strategy's numeric combination id, written in
        // decimal, must equal the contract's GUID text.
        fits = s->is_multi_leg != 0 && s->multileg_contract_id != 0 &&
               std::to_string(static_cast<long long>(s->multileg_contract_id)) == fixed(contract_->GUID, sizeof contract_->GUID);
      }
      if (!fits) {
        TracePrintUtf8("[ACCT-INVARIANT] DOM 策略联动: 策略 %lld 不属于合约 %s 的账户 %s, 不绑定\n",
                       static_cast<long long>(id), contract_->contract, contract_->accountId);
        return;
      }
      // Selecting the strategy already bound must not end and renew its subscription.
      if (proxy != nullptr && id != strategyId_) {
        if (strategyId_ != 0) proxy->unsubscribeStrategySnapshot(strategyId_);
        if (id != 0) proxy->subscribeStrategySnapshot(id);
      }
      strategyId_ = id;
      // The link names a strategy but no leg, so an earlier leg index no longer applies.
      legIndex_ = -1;
      refreshOrderRows();
    } else {
      if (id != strategyId_ || strategyId_ == 0) return;
      if (proxy != nullptr) proxy->unsubscribeStrategySnapshot(strategyId_);
      strategyId_ = 0;
      legIndex_ = -1;
      refreshOrderRows();
    }
  }
  // This is a deliberate choice, so it replaces whatever binding was waiting to be restored and is
  // saved as the live one.
  rememberedBinding_ = Json::Value(Json::objectValue);
  saveBinding();
  updateTitle();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

void CDockingContractDOMWnd::onStrategyChanged(int64_t id) {
  if (id == 0 || id != strategyId_) return;
  const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(id);
  if (!s) return;
  // Only a change of the net quantity asks for a redraw; other changes of the strategy are passed
  // over.
  if (s->accumulate_quantity != lastNetPosition_) {
    lastNetPosition_ = s->accumulate_quantity;
    setDirty();
  }
}

void CDockingContractDOMWnd::onTriggerLineEvent(int64_t lineId) {
  if (strategyId_ == 0) return;
  // Id 0 names no particular line and refreshes the rows. A line that is not found does so too,
  // since it may have been removed; only a line known to belong to another strategy is skipped.
  if (lineId != 0) {
    const std::shared_ptr<TriggerOrder> line = snapshotOfClientTriggerLine(lineId);
    if (line && line->strategy_id != strategyId_) return;
  }
  {
    std::lock_guard lock(mutex_);
    refreshOrderRows();
  }
  setDirty();
}

// --- the model ---

double CDockingContractDOMWnd::tickSize() const { return contract_ ? contract_->minTick : 0.0; }

// Takes mutex_ itself, unlike layoutColumns, recalcRows, centreOnTick and refreshOrderRows, whose
// callers see to the locking.
void CDockingContractDOMWnd::setLadderMode(int mode) {
  std::lock_guard lock(mutex_);
  columns_.setMode(mode);
  columns_.layout(pui::Width(clientRect_));
}

void CDockingContractDOMWnd::layoutColumns() { columns_.layout(pui::Width(clientRect_)); }

int CDockingContractDOMWnd::barHeight() const {
  // Follows the default row height, so the bars keep their size when the user changes the height
  // of the rows.
  return std::max(1, static_cast<int>(std::lround(kDefaultRowHeight * currentUiScale())));
}

// The rows lie below two bars and above one. With 28-pixel bars and a client height of 800 the
// area runs from 56 to 772; in a very low window the bottom stops at the top, so the height never
// becomes negative.
platform::gfx::RectF CDockingContractDOMWnd::ladderArea() const {
  const float b = static_cast<float>(barHeight());
  return platform::gfx::RectF{0.0f, 2 * b, static_cast<float>(pui::Width(clientRect_)),
                              std::max(2 * b, static_cast<float>(pui::Height(clientRect_)) - b)};
}

void CDockingContractDOMWnd::recalcRows() {
  const platform::gfx::RectF area = ladderArea();
  // True means the row arrays were replaced by empty ones, so the orders have to be entered again.
  if (ladder_.recalcRows(static_cast<int>(area.bottom - area.top), currentUiScale(), settings_.rowHeight,
                         contract_ != nullptr))
    refreshOrderRows();
}

void CDockingContractDOMWnd::centreOnTick(double c) {
  // The ticks move to other rows, so summaries stored by row would show orders at wrong prices
  // until they are rebuilt.
  ladder_.centreOnTick(c, contract_ != nullptr);
  refreshOrderRows();
}

void CDockingContractDOMWnd::refreshOrderRows() {
  if (!contract_ || ladder_.rowOrders.empty()) return;
  // Uses a snapshot of the client's lines for this strategy.
  ladder_.refreshOrders(snapshotOfClientTriggerLinesOfStrategy(strategyId_), tickSize());
}

// Centres at once on the configured basis: 1 bid, 2 ask, 3 upper limit, 4 lower limit, otherwise
// the last price. A basis that yields zero or NaN falls back to the last price, and if that is
// unusable too the ladder stays where it is.
void CDockingContractDOMWnd::centreNow() {
  if (!contract_ || !validTick(tickSize())) return;
  const double tick = tickSize();
  double price = 0;
  const int basis = settings_.centerBasis;
  if (basis == 1 || basis == 2) {
    price = contract_->currentQuote(basis == 1 ? -1 : 1, false);
  } else if (basis == 3 || basis == 4) {
    QKTick t{};
    const char* code = contract_->contract;
    // A combination with one leg, or without a code of its own, has its limit prices under the
    // first leg's code.
    if (contract_->isMultiLeg && (contract_->legList.size() == 1 || code[0] == '\0') && !contract_->legList.empty())
      code = contract_->legList.front()->contract;
    if (QKClientProxy* proxy = clientProxy();
        proxy != nullptr && proxy->ticks().getLatestTick(static_cast<int32_t>(contract_->exchange_type), code, t))
      price = basis == 3 ? t.upperLimitPrice : t.lowerLimitPrice;
  }
  if (!(price != 0) || std::isnan(price)) price = contract_->currentQuote(0, false);
  if (!(price != 0) || std::isnan(price)) return;
  std::lock_guard lock(mutex_);
  // Target and centre are set to the same tick, so nothing remains to scroll; stopAnimation also
  // drops the pixel offset of a scroll under way.
  ladder_.targetCentreTick = static_cast<double>(priceToTick(price, tick));
  centreOnTick(ladder_.targetCentreTick);
  ladder_.stopAnimation();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

void CDockingContractDOMWnd::wheel(int notches) {
  std::lock_guard lock(mutex_);
  // Target and centre move by the same 3 ticks per notch, so a running scroll keeps its remaining
  // distance.
  ladder_.targetCentreTick += 3 * notches;
  centreOnTick(ladder_.centreTick + 3 * notches);
  // Another price now lies under the resting pointer. Clicks take their price from hover_.tick, so
  // without this a click right after the wheel would use the old one.
  hover_.tick += 3 * notches;
}

void CDockingContractDOMWnd::onTick(const QKTick& tick) {
  if (settingContract_ || !contract_) return;
  const char* code = tick.instrumentId;
  // Matches the contract's own code or that of any leg, on the same exchange kind.
  bool ours = std::strncmp(code, contract_->contract, sizeof tick.instrumentId) == 0;
  for (const auto& leg : contract_->legList) ours = ours || (leg && std::strncmp(code, leg->contract, sizeof tick.instrumentId) == 0);
  if (!ours || tick.exchangeType != contract_->exchange_type) return;
  // However it comes (the stored tick, a subscription's first delivery), a tick the replay played
  // before it began again is not shown.
  if (isOfAnEarlierReplayRun(*contract_, tick.receiveTimeSec)) return;
  std::lock_guard lock(mutex_);
  const uint64_t previous = lastTickTime_;
  // A market snapshot (no receive time) stands in until the first tick; one answered after a tick
  // came is older than what the ladder shows.
  if (tick.receiveTimeSec == 0 && previous != 0) return;
  // Set before the volume test, so a tick dropped there still moves the time that later ticks are
  // compared with.
  lastTickTime_ = static_cast<uint64_t>(tick.receiveTimeSec);
  if (tick.volumeDelta < 0 && !volumeStartsOver(tick, previous)) return;
  // Once true it is not asked again until setContract resets it.
  if (!contractHasTick_) contractHasTick_ = contract_->hasTick();
  if (!contractHasTick_ || !resolveMinTick("tick")) return;
  const double t = tickSize();
  layoutInProgress_ = true;
  bool lastPriceLegs = false;
  // True for a combination with at least one leg in price mode 0; its quotes are then requested
  // with the legs at their last prices.
  for (const auto& leg : contract_->legList) lastPriceLegs = lastPriceLegs || (leg && leg->priceMode == 0);
  lastPriceLegs = lastPriceLegs && contract_->isMultiLeg;
  // A plain contract's quotes are this tick's own (the tick maps hold it already); a combination
  // prices its legs.
  const bool own = !contract_->isMultiLeg;
  auto quote = [&](int side, bool legsLast) {
    if (own) return side == 0 ? tick.lastPrice : side < 0 ? tick.bidPrice1 : tick.askPrice1;
    return contract_->currentQuote(side, legsLast);
  };
  const double lastPrice = quote(0, true);
  const double a = static_cast<double>(priceToTick(lastPrice, t));
  double target = a;
  bool locked = false;
  const int basis = settings_.centerBasis;
  if (settings_.autoCenter) {
    // A limit price is used only if the tick speaks for the whole contract: a plain contract's own
    // tick, or the single leg of a combination. One leg's limit says nothing about a combination
    // of several.
    const bool ownTick = contract_->isMultiLeg ? contract_->legList.size() == 1 &&
                                                     std::strncmp(code, contract_->legList.front()->contract, 32) == 0
                                               : std::strncmp(code, contract_->contract, 32) == 0;
    const double limit = basis == 3 ? tick.upperLimitPrice : tick.lowerLimitPrice;
    // The upper bound keeps out a DBL_MAX placeholder. Without a usable limit the target stays the
    // last price.
    if ((basis == 3 || basis == 4) && ownTick && limit > 0 && !std::isnan(limit) && limit < 1e300) {
      target = static_cast<double>(priceToTick(limit, t));
      locked = true;
    } else if (basis == 1 || basis == 2) {
      target = static_cast<double>(priceToTick(quote(basis == 1 ? -1 : 1, lastPriceLegs), t));
    }
  }
  // Applies even with automatic centring off; the first tick after a new contract or size has to
  // place the rows somewhere.
  if (ladder_.needsRecentre) {
    centreOnTick(target);
    ladder_.needsRecentre = false;
  }
  ladder_.targetCentreTick = target;
  // While the pointer is on a row the ladder holds still, so that the price under it does not
  // change just before a click.
  const bool overRows = hover_.inside && hover_.row >= 0;
  if (settings_.autoCenter) {
    if (locked) {
      // A limit price is centred on directly, without a scroll towards it.
      ladder_.animating = false;
      if (!overRows && target != ladder_.centreTick) {
        centreOnTick(target);
        ladder_.offsetPx = 0;
      }
    } else if (!overRows) {
      const double centre = ladder_.centreTick;
      ladder_.follow(target, true);
      if (ladder_.centreTick != centre) refreshOrderRows();  // a jump refilled the rows
    }
  } else {
    ladder_.stopAnimation();
  }
  layoutInProgress_ = false;
  // The book.
  DomBook b;
  const double ask1 = quote(1, lastPriceLegs);
  // With legs at their last prices one value serves both sides.
  const double bid1 = lastPriceLegs ? ask1 : quote(-1, false);
  b.askTick[0] = static_cast<int32_t>(priceToTick(ask1, t));
  b.bidTick[0] = static_cast<int32_t>(priceToTick(bid1, t));
  b.askVolume[0] = tick.askVolume1;
  b.bidVolume[0] = tick.bidVolume1;
  // The first level was filled above; index 0 of the tick's arrays is the second level, so i = 0
  // goes to slot 1.
  for (int i = 0; i < 4; ++i) {
    b.askTick[i + 1] = static_cast<int32_t>(priceToTick(tick.askPrice[i], t));
    b.bidTick[i + 1] = static_cast<int32_t>(priceToTick(tick.bidPrice[i], t));
    b.askVolume[i + 1] = tick.askVolume[i];
    b.bidVolume[i + 1] = tick.bidVolume[i];
  }
  if (strategyId_ != 0)
    if (const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(strategyId_)) {
      // The position mark uses the bound leg's average cost, or the strategy's own when no valid
      // leg is bound.
      const double price = legIndex_ >= 0 && legIndex_ < s->leg_count ? s->legs[legIndex_].average_cost_price
                                                                       : s->average_cost_price;
      b.positionTick = static_cast<int32_t>(priceToTick(price, t));
    }
  book_ = b;
  // Ticks that leave the book and the row range as they were cause no redraw. Centre and top are
  // compared as well, because the same book lies on other rows after a move.
  if (!snapshotValid_ || !(bookSnapshot_ == book_) || snapshotCentre_ != ladder_.centreTick ||
      snapshotTop_ != ladder_.topTick) {
    bookSnapshot_ = book_;
    snapshotCentre_ = ladder_.centreTick;
    snapshotTop_ = ladder_.topTick;
    snapshotValid_ = true;
    ++tickRedrawRequests_;
    setDirty();
  }
}

void CDockingContractDOMWnd::onRefreshTimer() {
  // A scroll pauses while the pointer is inside the window and goes on when it leaves.
  if (!hover_.inside && ladder_.animating) {
    std::lock_guard lock(mutex_);
    if (ladder_.animate(contract_ != nullptr)) refreshOrderRows();
    setDirty();
  }
  const uint64_t now = nowMs();
  // The timer ticks far more often than bindings need checking, so these two run only once per
  // kDomBindingRetryMs.
  if (!closing() && now >= nextSecondCheck_) {
    nextSecondCheck_ = now + kDomBindingRetryMs;
    retryBinding();
    forgetAnEarlierReplayRun();
  }
}

// Clears a book left over from before the replay began again. It is called from the timer because
// a restarted replay may not yet have sent a tick that would replace it.
void CDockingContractDOMWnd::forgetAnEarlierReplayRun() {
  std::lock_guard lock(mutex_);
  if (!contract_ || lastTickTime_ == 0 || !isOfAnEarlierReplayRun(*contract_, static_cast<int64_t>(lastTickTime_)))
    return;
  // Blank until the replay plays the contract's next tick.
  lastTickTime_ = 0;
  book_ = DomBook{};
  snapshotValid_ = false;
  ladder_.needsRecentre = true;
  setDirty();
}

// --- trading captures ---

bool CDockingContractDOMWnd::isTradeLocked() const {
  const std::shared_ptr<FutureStrategy> s = strategyId_ != 0 ? getClientFutureStrategy(strategyId_) : nullptr;
  return dom::isTradeLocked(settings_.noClick, s.get(), legIndex_);
}

DomTradeTarget CDockingContractDOMWnd::tradeTarget() const {
  DomTradeTarget t;
  // The job gets its own clone, so a change of contract on the ladder after the click cannot alter
  // the order being placed.
  if (contract_) t.contract = std::shared_ptr<const ZRContract>(contract_->clone());
  t.strategyId = strategyId_;
  t.legIndex = legIndex_;
  t.timeCondition = settings_.timeCondition;
  t.offsetMode = settings_.offsetMode;
  t.quantity = settings_.quantity;
  return t;
}

// Hands a job to the frontend task queue; if it is not accepted the user is told that nothing was
// sent. The jobs here capture copies and the window handle instead of this, since the pane may be
// gone when they run.
bool CDockingContractDOMWnd::postJob(std::function<void()> job) {
  const auto posted = qk_frontend_tasks::post(hwnd(), std::move(job));
  if (posted == qk_frontend_tasks::PostResult::Posted) return true;
  showDomNoticeUtf8("交易任务未受理(任务队列已满或正在退出), 本次操作未发送");
  return false;
}

void CDockingContractDOMWnd::onLadderLeftClick() {
  // All three at zero means the ladder was never centred, so its rows have no prices to click on.
  if (!contract_ || (ladder_.centreTick == 0 && ladder_.topTick == 0 && ladder_.bottomTick == 0)) return;
  const double tick = tickSize();
  if (!validTick(tick)) return;
  // Rounds to a whole tick first, so the price is a multiple of the minimum tick: index 17502 with
  // tick 0.2 gives 3500.4.
  const double price = static_cast<double>(std::llround(hover_.tick)) * tick;
  const DomColumn role = columns_.roleOf(hover_.column);
  // Handled before the trade lock and strategy checks, because the press only records a price and
  // sends nothing. It is recorded only if the row holds orders.
  if (role == DomColumn::Cancel) {
    {
      std::lock_guard lock(mutex_);
      const int row = ladder_.rowOfTick(std::llround(hover_.tick));
      if (row >= 0 && ladder_.rowOrders[static_cast<std::size_t>(row)].any()) {
        cancelPressPrice_ = price;
        handCursor_ = true;
      }
    }
    return;  // the release decides: cancel at the same price, move elsewhere
  }
  if (isTradeLocked()) {
    playRefusalSound();
    return;
  }
  if (!contract_->legList.empty() && contract_->legList.front()->contractType == tillerbay::kContractStock) {
    showDomNoticeUtf8("系统不支持股票交易！");
    return;
  }
  if (strategyId_ == 0) {
    showDomNoticeUtf8("当前交易窗口没有策略, 请先在策略窗口选择/创建策略!");
    return;
  }
  if (role != DomColumn::Bid && role != DomColumn::Ask) return;
  const DomTradeTarget target = tradeTarget();
  const bool isBuy = role == DomColumn::Bid;
  // The quotes are read at the click, so the job works with the market the user saw and not with a
  // later one.
  const double bid = contract_->currentQuote(-1, false), ask = contract_->currentQuote(1, false);
  const pui::HWND window = hwnd();
  postJob([target, isBuy, price, bid, ask, window] {
    placeClickOrder(target, isBuy, price, bid, ask);
    // The window may have closed while the job ran. The refresh is posted, so windowProc rebuilds
    // the rows and not the job.
    if (pui::IsWindow(window)) pui::PostMessage(window, kDomOrderRowsRefresh, 0, 0);
  });
}

void CDockingContractDOMWnd::onLadderRightClick() {
  // lastTickTime_ stays 0 while only a snapshot without receive time has come, so trigger orders
  // need a real tick first.
  if (lastTickTime_ == 0 || !contract_) return;
  if (isTradeLocked()) {
    playRefusalSound();
    return;
  }
  if (strategyId_ == 0) return;
  const DomColumn role = columns_.roleOf(hover_.column);
  const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(strategyId_);
  // Trigger orders are refused for a strategy that is neither new nor normal.
  if (s && s->status != kStrategyNew && s->status != kStrategyNormal) {
    showDomNoticeUtf8("策略状态不是新建/激活！");
    return;
  }
  if (role != DomColumn::Bid && role != DomColumn::Ask) return;
  const double price = static_cast<double>(std::llround(hover_.tick)) * tickSize();
  const DomTradeTarget target = tradeTarget();
  const bool isBuy = role == DomColumn::Bid;
  const pui::HWND window = hwnd();
  postJob([target, isBuy, price, window] {
    placeTriggerClick(target, isBuy, price);
    if (pui::IsWindow(window)) pui::PostMessage(window, kDomOrderRowsRefresh, 0, 0);
  });
}

void CDockingContractDOMWnd::placeQuoteOrderJob(bool isBuy) {
  if (!contract_) return;
  if (isTradeLocked()) {
    playRefusalSound();
    return;
  }
  const DomTradeTarget target = tradeTarget();
  // Copied now, so a hot key that changes the price mode or extra ticks right afterwards does not
  // affect this order.
  const int priceMode = settings_.priceMode, addTick = settings_.addTick;
  const pui::HWND window = hwnd();
  postJob([target, isBuy, priceMode, addTick, window] {
    placeQuoteOrder(target, isBuy, priceMode, addTick);
    if (pui::IsWindow(window)) pui::PostMessage(window, kDomOrderRowsRefresh, 0, 0);
  });
}

void CDockingContractDOMWnd::cancelAllLinesJob() {
  if (!contract_ || strategyId_ == 0) return;
  // The lock covers cancelling all lines as well as placing orders.
  if (isTradeLocked()) {
    playRefusalSound();
    return;
  }
  const DomTradeTarget target = tradeTarget();
  const pui::HWND window = hwnd();
  postJob([target, window] {
    cancelAllLines(target);
    if (pui::IsWindow(window)) pui::PostMessage(window, kDomOrderRowsRefresh, 0, 0);
  });
}

void CDockingContractDOMWnd::togglePriceMode() {
  // Switches between 0 and 1; any other stored value becomes 1.
  settings_.priceMode = settings_.priceMode == 1 ? 0 : 1;
  saveDomSettings();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

void CDockingContractDOMWnd::changeAddTick(int delta) {
  // Holds the extra ticks within kMaxAddTick on both sides; at the limit a further press changes
  // nothing.
  settings_.addTick = std::clamp(settings_.addTick + delta, -kMaxAddTick, kMaxAddTick);
  saveDomSettings();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

// --- messages ---

void CDockingContractDOMWnd::onSize(int width, int height) {
  {
    std::lock_guard lock(mutex_);
    clientRect_ = pui::RECT{0, 0, width, height};
    layoutInProgress_ = true;
    columns_.layout(width);
    recalcRows();
    // A new height changes how many rows lie on each side of the centre, so the next tick centres
    // again even if the pointer is on a row.
    ladder_.needsRecentre = true;
    layoutInProgress_ = false;
  }
  layoutHeaderBar();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, true);
}

// Routes the window's messages. Cases that return have finished with the message, while those that
// break pass it on to the base class as well.
pui::LRESULT CDockingContractDOMWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const UiScaleScope scale(hwnd());
  try {
    switch (m) {
      case pui::WM_CREATE:
        return onCreate(w, l);
      case pui::WM_SIZE: {
        // The base class handles the new size first, then the ladder lays itself out.
        const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
        onSize(pui::LOWORD(l), pui::HIWORD(l));
        return r;
      }
      case pui::WM_TIMER:
        if (w == ud::kRefreshTimerId) onRefreshTimer();
        break;
      case ud::kAccountListChangedMessage: {
        const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
        if (!closing()) onAccountListChanged();
        return r;
      }
      case kDomAccountListChanged:
        if (!closing()) onAccountListChanged();
        return 0;
      case kDomStrategyLink: {
        // The message carries a malloc'd string that becomes ours here; the unique_ptr frees it on
        // every way out, including an exception.
        const std::unique_ptr<char, decltype(&std::free)> owned(reinterpret_cast<char*>(l), &std::free);
        onStrategyLink(w == 1, owned.get());
        return 0;
      }
      case kDomStrategyChanged: {
        const std::unique_ptr<char, decltype(&std::free)> owned(reinterpret_cast<char*>(l), &std::free);
        if (owned) onStrategyChanged(std::strtoll(owned.get(), nullptr, 10));
        return 0;
      }
      case kDomTriggerLineEvent:
        onTriggerLineEvent(static_cast<int64_t>(w));
        return 0;
      // Posted by the trading jobs when they finish, so that new or cancelled lines appear in the
      // rows.
      case kDomOrderRowsRefresh: {
        std::lock_guard lock(mutex_);
        refreshOrderRows();
        setDirty();
        return 0;
      }
      case kDomHotkeyTargetChanged:
        pui::InvalidateRect(hwnd(), nullptr, true);
        return 0;
      case pui::WM_SETCURSOR:
        if (pui::LOWORD(l) == pui::HTCLIENT) {
          pui::SetCursor(pui::LoadCursor(handCursor_ ? pui::IDC_HAND : pui::IDC_ARROW));
          // Returning 1 keeps the default handling from setting another cursor over this one.
          return 1;
        }
        break;
      case pui::WM_MOUSEMOVE:
        onMouseMove(pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l));
        break;
      case pui::WM_MOUSELEAVE:
        onMouseLeave();
        break;
      case pui::WM_LBUTTONDOWN:
        // A negative y lies above the client area, so the press is left to the base class.
        if (pui::GET_Y_LPARAM(l) < 0) break;
        onLeftButtonDown(pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l));
        return 0;
      case pui::WM_LBUTTONUP:
        onLeftButtonUp();
        break;
      case pui::WM_RBUTTONDOWN:
        if (pui::GET_Y_LPARAM(l) < 0) break;
        onRightButtonDown(pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l));
        return 0;
      case pui::WM_MOUSEWHEEL:
        // Only the sign of the delta counts: each wheel message moves one notch, however large its
        // delta.
        wheel(pui::GET_WHEEL_DELTA_WPARAM(w) > 0 ? 1 : -1);
        pui::InvalidateRect(hwnd(), nullptr, false);
        return 0;
      case pui::WM_COMMAND: {
        const int id = static_cast<int>(pui::LOWORD(w));
        const int group = ud::linkGroupFromCommand(static_cast<pui::UINT>(id));
        // Link group commands are recognised first; choosing the group already set falls through
        // to the menu commands.
        if (group >= 0 && group != getPaneRef().linkGroup) {
          setLinkGroup(group);
          pui::InvalidateRect(hwnd(), nullptr, false);
        } else if (onMenuCommand(id)) {
          pui::InvalidateRect(hwnd(), nullptr, false);
        }
        break;
      }
      default:
        break;
    }
  } catch (const std::exception& e) {
    // An exception must not leave a window procedure, so it is logged and the message counts as
    // handled.
    TracePrintUtf8("[交易窗口] 消息处理异常 msg=%u %s\n", m, e.what());
    return 0;
  }
  return CDockingWndZRBase::windowProc(m, w, l);
}

void registerDomPaneType() {
  // The two messages that carry a malloc'd string register how to release it, with the same free
  // that windowProc uses on delivery.
  pui::SetPostedPayloadReleaser(kDomStrategyLink, [](pui::WPARAM, pui::LPARAM l) { std::free(reinterpret_cast<char*>(l)); });
  pui::SetPostedPayloadReleaser(kDomStrategyChanged, [](pui::WPARAM, pui::LPARAM l) { std::free(reinterpret_cast<char*>(l)); });
  ud::registerPaneType(ud::kDomPaneType, [] { return createDomPane(); }, true, false);
}

}  // namespace panes::chart::dom

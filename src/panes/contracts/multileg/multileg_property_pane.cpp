// The multi-leg property pane's frame: creation, the sliders and the scroll bar, its messages, the
// binding to a combination with its caption, strategy snapshot and tick subscriptions, the ticks, the
// price lookups and the pane type's registration.

#include "panes/contracts/multileg/multileg_property_pane.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>
#include <utility>

#include "app/frontend_tasks.h"
#include "app/logged_in_accounts.h"
#include "app/ui_scale.h"
#include "chart/engine/draw/text_extent_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"
#include "contract/strategy_contract.h"
#include "core/code_page.h"
#include "core/trace_print.h"
#include "platform/os/code_page.h"
#include "platform/ui/keys.h"
#include "platform/ui/messages.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/qk_tick.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "ui/docking/floating_frame_lookup.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::contracts::multileg_pane {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {

constexpr const char* kSnapshotTag = "组合属性窗";

// Rounds to the nearest whole number for values from 0 up: 7.5 gives 8. The cast cuts towards
// zero, so a negative value would not round the same way.
int rounded(double x) { return static_cast<int>(x + 0.5); }

// A price a lookup may answer: finite, above 0 and below the unset marker.
double usable(double price) { return std::isfinite(price) && price > 0.0 && price < DBL_MAX ? price : NAN; }

// Shared by all panes of this type, so together they print the NaN diagnostic at most once per
// clock second.
std::atomic<std::int64_t> g_tickNanSecond{0};

}  // namespace

// True for one caller per second. Two threads may both read the old second, but the
// compare-and-exchange lets only one of them replace it. The test is for a different second, not a
// later one, so it also works after the clock has been set back.
bool firstInWallClockSecond(std::atomic<std::int64_t>& lastSecond) {
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  std::int64_t before = lastSecond.load();
  return before != now && lastSecond.compare_exchange_strong(before, now);
}

// Reads the number at the start of a text and ignores what follows: "123,x" gives 123. Null, or a
// text that does not start with a number, gives 0.
int64_t leadingStrategyId(const char* text) {
  if (text == nullptr) return 0;
  return std::strtoll(text, nullptr, 10);
}

// Builds the caption in GBK, so the account part has to be GBK already. Account A1 with a strategy
// of sequence 3 gives 组合-A1-策略3.
std::string multiLegCaption(const std::string& accountPart, const FutureStrategy* strategy) {
  std::string caption = utf8ToAcpString("组合");
  if (!accountPart.empty()) {
    // Room for the dash, 79 bytes of the account part and the closing zero; snprintf cuts a longer
    // one.
    char buffer[81];
    std::snprintf(buffer, sizeof buffer, "-%s", accountPart.c_str());
    caption += buffer;
  }
  if (strategy != nullptr) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%d", utf8ToAcpString("-策略").c_str(), strategy->sequence);
    caption += buffer;
  }
  return caption;
}

CDockingMultiLegPropertyWnd::CDockingMultiLegPropertyWnd()
    : snapshotCache_(std::make_unique<SnapshotTickCache>()), lotsRequests_(std::make_shared<LotsRequests>()) {
  lotsRequests_->pane = this;
  setPaneType(kMultiLegPaneType);
  rememberFloatingGeometry = true;
  // The destructor stops jobs under the pane's address, and a new pane can be allocated at that
  // same address, so the owner is resumed here before the pane posts any job.
  qk_frontend_tasks::resumeOwner(this);
  greekCache_.lastScenario.rate = 0.02;
}

CDockingMultiLegPropertyWnd::~CDockingMultiLegPropertyWnd() {
  // Stopped first and then joined, so that no job of this pane is still running when its members
  // are destroyed. After that the pane's address is withdrawn from the hover follower and the tick
  // subscriptions, which would otherwise keep a dangling pointer.
  qk_frontend_tasks::stopOwner(this, false);
  qk_frontend_tasks::joinJobsOf(this, false);
  multileg::clearHoverPriceFollower(this);
  QKClientProxy* proxy = clientProxy();
  if (proxy != nullptr) {
    proxy->ticks().unsubscribeTicksForHandler(this);
    if (subscribedStrategyId_ != 0) proxy->unsubscribeStrategySnapshot(subscribedStrategyId_);
  }
  boundContract = nullptr;
}

void CDockingMultiLegPropertyWnd::replaceSnapshotCache(std::unique_ptr<SnapshotTickCache> cache) {
  // A null cache is ignored because lookupPrice and quotePrice use snapshotCache_ without testing
  // it.
  if (cache) snapshotCache_ = std::move(cache);
}

pui::LRESULT CDockingMultiLegPropertyWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  // An answer of -1 to WM_CREATE makes Windows destroy the new window, so a pane without its
  // scroll bar is not opened. Missing tips, further down, are tolerated.
  if (OnCreate(w, l) == -1) return -1;
  if (!scrollBar_.create(true, hwnd(), kScrollBarControlId)) return -1;
  scrollBar_.onScroll = [this](int32_t) {
    toolTips_.hideTip();
    // The rows move under a pointer that stands still, so the hovered column is no longer known
    // until the next mouse move. UpdateWindow then paints at once instead of waiting for the queue
    // to run empty.
    hoverColumn_ = -1;
    if (hwnd() != nullptr) {
      pui::InvalidateRect(hwnd(), nullptr, false);
      pui::UpdateWindow(hwnd());
    }
  };
  // Zero lies inside all three ranges, so each slider starts at 0; for the price, running from
  // -0.5 to 0.5, that is the middle. The sliders are created parked, and layoutSimulationArea
  // moves them into place when the area is shown.
  const struct {
    ui::controls::CRangeSlider* slider;
    pui::UINT id;
    double low, high;
  } sliders[] = {{&dateSlider_, 1, 0.0, 1.0}, {&priceSlider_, 2, -0.5, 0.5}, {&volSlider_, 3, 0.0, 1.0}};
  for (const auto& s : sliders) {
    s.slider->notifyWindow = hwnd();
    s.slider->minValue = s.low;
    s.slider->maxValue = s.high;
    s.slider->value = std::clamp(0.0, s.low, s.high);
    s.slider->tag = static_cast<int32_t>(s.id);
    s.slider->createChild(hwnd(), multileg::kParkedSlider, s.id);
  }
  if (toolTips_.createChild(hwnd())) {
    toolTips_.create(hwnd());
    toolTips_.setTipProvider([this](pui::POINT p) { return multiLegToolTipText(p); });
  }
  return 0;
}

bool CDockingMultiLegPropertyWnd::preTranslateMessage(pui::MSG& msg) {
  // The tips see the message first, and one they consume does not reach the base.
  if (toolTips_.hwnd() != nullptr && toolTips_.preTranslateMessage(msg)) return true;
  return CDockingWndZRBase::preTranslateMessage(msg);
}

void logPaneException(const char* where, const char* what) {
  static std::atomic<uint64_t> count{0};
  const uint64_t n = ++count;
  // True only when n is a power of two, so the 1st, 2nd, 4th and 8th exceptions are printed and
  // repeated ones do not flood the trace. For 6, 110 & 101 = 100, so it is skipped; for 8, 1000 &
  // 0111 = 0. The count is shared by all callers, whatever the place or text.
  if ((n & (n - 1)) == 0)
    TracePrint("[MULTILEG-PANE] %s: %s (count=%llu)\n", where, what != nullptr ? what : "",
               static_cast<unsigned long long>(n));
}

// A C++ exception must not unwind through the system code that calls a window procedure, so it
// ends here: logged, with the message answered by 0.
pui::LRESULT CDockingMultiLegPropertyWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  try {
    return handleMessage(m, w, l);
  } catch (const std::exception& e) {
    logPaneException("message", e.what());
  } catch (...) {
    logPaneException("message", "unknown");
  }
  return 0;
}

// Messages that return 0 directly are finished here; the others also go to the base, mostly after
// the pane has done its part. For WM_SIZE the base comes first, and the sliders are laid out after
// it.
pui::LRESULT CDockingMultiLegPropertyWnd::handleMessage(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_CREATE:
      return onCreate(w, l);
    case pui::WM_TIMER:
      onTimer(static_cast<uintptr_t>(w));
      return CDockingWndZRBase::windowProc(m, w, l);
    case kSnapshotsArrivedMessage: {
      const std::lock_guard<std::recursive_mutex> lock(dataMutex);
      if (contract_) refreshCurrentPricePoint();
      repaint();
      return 0;
    }
    case kLinkedStrategyMessage: {
      // The message owns its text: it arrives in LPARAM and is released here with std::free, so
      // the sender must have allocated it with malloc or an equivalent. The handler gets its own
      // std::string copy.
      char* text = reinterpret_cast<char*>(l);
      onLinkedStrategy(w == 1, text != nullptr ? std::string(text) : std::string());
      std::free(text);
      return 0;
    }
    case kStrategyChangedMessage: {
      char* text = reinterpret_cast<char*>(l);
      // The pointer is valid only during this call, because the text is freed right after it.
      onStrategyChanged(text);
      std::free(text);
      return 0;
    }
    case kSliderMovedMessage: {
      // A slider names itself by its object; a window handle is taken too.
      pui::HWND slider = reinterpret_cast<pui::HWND>(w);
      // WPARAM is first taken as a window handle and replaced if it equals the address of one of
      // the three slider objects.
      for (const ui::controls::CRangeSlider* s : {&dateSlider_, &priceSlider_, &volSlider_})
        if (w == reinterpret_cast<pui::WPARAM>(s)) slider = s->hwnd();
      onSliderMoved(slider);
      return 0;
    }
    case kSliderReleasedMessage:
      // Posted and not called, so the recomputation runs after the handling of the release has
      // returned. WPARAM 0 reaches onRecompute as false.
      pui::PostMessage(hwnd(), kRecomputeMessage, 0, 0);
      return 0;
    case kRecomputeMessage:
      onRecompute(w == 1);
      return 0;
    case pui::WM_SIZE: {
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      layoutSimulationArea();
      repaint();
      return r;
    }
    case pui::WM_MOUSEMOVE:
      onMouseMove(pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l), (w & pui::MK_LBUTTON) != 0);
      return CDockingWndZRBase::windowProc(m, w, l);
    case pui::WM_MOUSELEAVE:
      onMouseLeave();
      return CDockingWndZRBase::windowProc(m, w, l);
    case pui::WM_LBUTTONDOWN:
      onLButtonDown(pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l));
      return 0;
    case pui::WM_RBUTTONUP:
      // Column 5 is the lots column, the one whose left press opens the lots picker.
      if (hoverColumn_ == 5) restoreLegLots();
      return CDockingWndZRBase::windowProc(m, w, l);
    case pui::WM_MOUSEWHEEL:
      // The wheel distance is a signed 16-bit value in the high word: without the cast, 0xFF88
      // would be read as 65416 and not as -120.
      onMouseWheel(static_cast<int16_t>(pui::HIWORD(w)), pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l));
      return CDockingWndZRBase::windowProc(m, w, l);
    default:
      return CDockingWndZRBase::windowProc(m, w, l);
  }
}

// Marks the pane dirty and also invalidates its window; onTick does only the first.
void CDockingMultiLegPropertyWnd::repaint() {
  setDirty();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, true);
}

void CDockingMultiLegPropertyWnd::onTimer(uintptr_t) {
  if (closing()) return;
  const uint64_t now = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now().time_since_epoch())
                                                 .count());
  // Limits the work to once per second, whatever the timer's interval: after a run at 5000 ms, a
  // timer message at 5400 does nothing and the next run comes at 6000 or later. The steady clock
  // keeps this working when the system time is changed.
  if (now >= nextRefreshTick_) {
    nextRefreshTick_ = now + 1000;
    restoreRememberedBinding();
    // Opened while the linked chart already shows a combination: the chart hands it on.
    if (!contract_ && !restoringBinding_) ui::docking::askLinkGroup(this, ui::docking::kLinkMultiLegs);
  }
}

// --- subscription and measuring ---

void CDockingMultiLegPropertyWnd::subscribe() {
  rememberedBinding_ = readStateSection("binding");
  // A missing or malformed section becomes an empty object, so code that reads the binding can
  // rely on its type.
  if (!rememberedBinding_.isObject()) rememberedBinding_ = Json::Value(Json::objectValue);
  measureFixedTexts();
  buildHeaderBar({}, -1, true, 0);
  payoffChart_.owner = hwnd();
  // The chart gets its model before the axes are built from it.
  payoffChart_.payoffModel = &payoffModel_;
  payoffChart_.rebuildAxes();
}

void CDockingMultiLegPropertyWnd::unsubscribe() {
  multileg::clearHoverPriceFollower(this);
  // Stops this owner's jobs without joining them; the destructor does the joining.
  qk_frontend_tasks::stopOwner(this, false);
  dropTickSubscriptions();
}

void CDockingMultiLegPropertyWnd::measureFixedTexts() {
  if (hwnd() == nullptr) return;
  const UiScaleScope own(hwnd());  // measured in this window's pixels, whoever asks
  pui::HDC dc = pui::GetDC(hwnd());
  if (dc == nullptr) return;
  const chart::engine::UiScaleFontSet* fonts = chart::engine::getUIScaleFontSet();
  const gfx::HFONT& font = fonts->fonts[chart::engine::Normal];
  auto width = [&](const std::string& utf8) {
    return static_cast<int>(chart::engine::getCachedTextExtent(dc, utf8ToAcpString(utf8).c_str(), font).cx);
  };
  // Starting from fresh widths also discards legCodeWidth. Where a combination is bound,
  // measureLegCodes has to run afterwards, as onUiScaleChanged does.
  widths = multileg::LegTableWidths{};
  widths.scale = currentUiScale();
  widths.tableRowHeight = fonts->metrics[chart::engine::RowHeight];
  widths.greeksExpanded = greeksExpanded;
  multileg::measureGreekPanel(widths, fonts->metrics[chart::engine::RowHeight], width);
  widths.shortLabelWidth = width("行情") + 10;
  labelWidths.underlyingPriceLabel = width("标的价格");
  labelWidths.impliedVolLabel = width("隐含波动率");
  // Measured from a sample with a three-digit day count, so the column does not shift as the shown
  // date changes.
  labelWidths.dateValue = width("2026-08-14 (999天) ");
  labelWidths.percentValue = width("100.0%");
  pui::ReleaseDC(hwnd(), dc);
}

// Sizes the code column to its widest leg, but not below what the chart's header needs. The codes
// are measured as stored, without conversion.
void CDockingMultiLegPropertyWnd::measureLegCodes() {
  if (!contract_ || hwnd() == nullptr) return;
  const UiScaleScope own(hwnd());  // measured in this window's pixels, whoever asks
  pui::HDC dc = pui::GetDC(hwnd());
  if (dc == nullptr) return;
  const gfx::HFONT& font = chart::engine::getUIScaleFontSet()->fonts[chart::engine::Normal];
  const float scale = currentUiScale();
  int widest = 0;
  for (const auto& leg : contract_->legList)
    if (leg) widest = std::max(widest, static_cast<int>(chart::engine::getCachedTextExtent(dc, leg->contract, font).cx));
  // At scale 1.5 a header of 200 pixels gives a floor of 200 - 30 - 8 = 162. A widest code of 120
  // needs only 120 + 12 = 132, so the column gets 162.
  const int floor = payoffChart_.headerWidth(*dc) - rounded(20 * scale) - rounded(5 * scale);
  widths.legCodeWidth = std::max(widest + rounded(8 * scale), floor);
  pui::ReleaseDC(hwnd(), dc);
}

void CDockingMultiLegPropertyWnd::onUiScaleChanged(float, float) {
  measureFixedTexts();
  if (contract_) measureLegCodes();
  hoverColumn_ = -1;
  setDirty();
}

// The added sizes belong to the floating window in which the pane was enlarged. In another window,
// or once docked, they no longer apply and are zeroed. On the first attach they are kept if the
// pane is floating, so values set before that survive.
void CDockingMultiLegPropertyWnd::onFrameChanged() {
  const pui::HWND floating = ui::docking::soleFloatingFrameOf(this);
  if (awaitingFirstAttach && frame() != nullptr) {
    awaitingFirstAttach = false;
    if (floating == nullptr) greekAddedWidth = greekAddedHeight = 0;
  } else if (floating != hostFloatingWindow) {
    greekAddedWidth = greekAddedHeight = 0;
  }
  hostFloatingWindow = floating;
  CDockingWndZRBase::onFrameChanged();
}

// --- binding ---

void CDockingMultiLegPropertyWnd::bindCombination(CDockingWndZRBase* chartPane, const ZRContract* contract,
                                                  std::shared_ptr<FutureStrategy> strategy) {
  // The whole rebinding runs under the lock, so code that holds dataMutex never sees a
  // half-replaced binding. The mutex is recursive, so a caller may already hold it.
  const std::lock_guard<std::recursive_mutex> lock(dataMutex);
  rebind(chartPane, contract, std::move(strategy));
}

void CDockingMultiLegPropertyWnd::onPaneLink(int kind, const ui::docking::PaneLinkBinding& binding) {
  // A link without a contract is ignored, so a linked chart cannot empty the pane this way.
  if (kind != ui::docking::kLinkMultiLegs || binding.contract == nullptr) return;
  bindCombination(nullptr, binding.contract, binding.strategy);
}

// Keeps at most one strategy subscription: the same id changes nothing, another id drops the old
// one first, and 0 only drops it.
void CDockingMultiLegPropertyWnd::subscribeStrategySnapshot(int64_t id) {
  if (id == subscribedStrategyId_) return;
  QKClientProxy* proxy = clientProxy();
  if (subscribedStrategyId_ != 0 && proxy != nullptr) proxy->unsubscribeStrategySnapshot(subscribedStrategyId_);
  subscribedStrategyId_ = id;
  if (id != 0 && proxy != nullptr) proxy->subscribeStrategySnapshot(id);
}

// Needs contract_ to be set already, because slots beyond its legs are marked vacant: with three
// legs, slots 0 to 2 are in use and the rest are vacant.
void CDockingMultiLegPropertyWnd::resetSimulationState() {
  for (int i = 0; i < kLegSlots; ++i) {
    legEditPending[i] = false;
    simConfigIncrements[i] = simPositionIncrements[i] = 0;
    legSimulatedCosts[i] = legAverageCosts[i] = 0;
    legSlotVacant[i] = !(contract_ && i < static_cast<int>(contract_->legList.size()));
  }
}

void CDockingMultiLegPropertyWnd::loadStrategyLegValues() {
  if (!strategy_) return;
  // Bounded by the slot array as well as by the strategy's leg count. It has to follow
  // resetSimulationState, which zeroes the same costs.
  for (int i = 0; i < kLegSlots && i < strategy_->leg_count; ++i)
    legAverageCosts[i] = strategy_->legs[i].average_cost_price;
}

// Replaces the binding in two stages. First, everything derived from the former one is dropped:
// jobs, caches, tick subscriptions. Then a null contract leaves the pane empty, while any other is
// cloned and its caption, widths and subscriptions are built anew. Called with dataMutex held,
// through bindCombination.
void CDockingMultiLegPropertyWnd::rebind(CDockingWndZRBase* chartPane, const ZRContract* contract,
                                         std::shared_ptr<FutureStrategy> strategy) {
  ++bindingGeneration_;
  bumpStateRevision();  // answers of jobs for the former binding no longer resolve
  lotsRequests_->queuedLeg = -1;
  greekCache_ = multileg::GreekValuationCache{};
  // Cleared together with the cache. If the old codes stayed, a new binding with the same codes
  // would look already requested and the new, empty cache would not be filled.
  snapshotRequestCodes_.clear();
  snapshotCache_ = std::make_unique<SnapshotTickCache>(snapshotServices);
  // A new binding replaces the remembered one, but while that one is being restored it must be
  // kept.
  if (!restoringBinding_) rememberedBinding_ = Json::Value(Json::objectValue);
  dropTickSubscriptions();
  sourceChartPane_ = chartPane;
  payoffModel_.needsCentring = true;
  QKClientProxy* proxy = clientProxy();

  if (contract == nullptr) {
    contract_.reset();
    original_.reset();
    boundContract = nullptr;
    strategy_.reset();
    subscribeStrategySnapshot(0);
    strategyLegCount_ = -1;
    payoffModel_.clearLegs();
    updateCaption();
    saveBindingSection();
    repaint();
    return;
  }

  // The pane owns a clone, so the caller may free its contract right after the call;
  // onLinkedStrategy does so. boundContract is only a raw alias and has to change whenever
  // contract_ does.
  contract_.reset(contract->clone());
  boundContract = contract_.get();
  if (contract_->underlying[0] != '\0' && proxy != nullptr) {
    if (tillerbay::ContractInfoRef info = tillerbay::findContractTradeInfo(
            contract_->underlying, static_cast<int>(contract_->contractType), static_cast<int>(contract_->exchange_type))) {
      if (info->contract[0] != '\0') std::snprintf(contract_->contract, sizeof contract_->contract, "%s", info->contract);
      if (!contract_->underlyingInfo) contract_->underlyingInfo = info;
    }
  }
  // Cloned after the trade info has been filled in, so both copies start from the same state.
  original_.reset(contract_->clone());
  strategy_ = std::move(strategy);
  subscribeStrategySnapshot(strategy_ ? strategy_->id : 0);
  // Minus one means no strategy, which keeps that case apart from a strategy with 0 legs.
  strategyLegCount_ = strategy_ ? strategy_->leg_count : -1;
  resetSimulationState();
  loadStrategyLegValues();
  updateCaption();
  measureLegCodes();
  simulatedRate = kUnset;
  postHistoricalVolatilityJob();
  if (proxy != nullptr) {
    proxy->ticks().subscribeTickForWindow(contract_.get(), this, 0, true);
    subscribeLegUnderlyings();
  }
  saveBindingSection();
  repaint();
}

// The account appears only when several are logged in. The strategy's account goes before the
// contract's, and an account without a name is shown by its id.
void CDockingMultiLegPropertyWnd::updateCaption() {
  std::string account;
  if (contract_ && clientProxy() != nullptr && hasMultipleLoggedInAccounts()) {
    const std::string id = strategy_ ? std::string(strategy_->account_id) : std::string(contract_->accountId);
    if (!id.empty() && tillerbay::frontendAccountList) {
      const CTPAccount* a = tillerbay::findAccountById(id.c_str());
      account = a != nullptr && a->account_name[0] != '\0' ? std::string(a->account_name) : id;
    }
  }
  const std::string caption = multiLegCaption(account, contract_ ? strategy_.get() : nullptr);
  setTitle(platform::os::gbkToUtf16(caption));
}

// When a strategy is selected, its contract is built from the client's map and bound; an id that
// is not found there leaves the binding as it is. When it is deselected, the same combination is
// bound again without a strategy.
void CDockingMultiLegPropertyWnd::onLinkedStrategy(bool selected, const std::string& text) {
  if (selected) {
    const int64_t id = leadingStrategyId(text.c_str());
    if (std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(id)) {
      const std::unique_ptr<ZRContract> c(tillerbay::strategyContract(s.get()));
      if (c) bindCombination(nullptr, c.get(), s);
    }
  } else {
    std::unique_ptr<ZRContract> copy;
    {
      const std::lock_guard<std::recursive_mutex> lock(dataMutex);
      // Copied under the lock and then bound from the copy. With no combination the copy stays
      // null, and bindCombination then leaves the pane empty.
      if (contract_) copy.reset(contract_->clone());
    }
    bindCombination(nullptr, copy.get(), nullptr);
  }
  repaint();
}

// --- ticks and prices ---

void CDockingMultiLegPropertyWnd::onTick(const QKTick&) {
  if (!contract_) return;
  const std::lock_guard<std::recursive_mutex> lock(dataMutex);
  // Tested again because the binding may have been cleared while this call waited for the lock.
  if (!contract_) return;
  QKClientProxy* proxy = clientProxy();
  const int kind = static_cast<int>(contract_->exchange_type);
  QKTick tick{};
  if (proxy != nullptr && contract_->underlying[0] != '\0' && proxy->ticks().getLatestTick(kind, contract_->underlying, tick)) {
    underlyingPrice = tick.lastPrice;
    // A simulated price keeps its hold on the payoff model, while underlyingPrice goes on
    // following the market.
    if (simulatedUnderlyingPrice == kUnset) payoffModel_.underlyingPrice = tick.lastPrice;
  }
  if (contract_->hasTick()) {
    contract_->comboPrice = contract_->currentQuote(0, false);
    if (std::isnan(contract_->comboPrice) && firstInWallClockSecond(g_tickNanSecond)) {
      // The contract's name is GBK: the format is converted once and the name passed as it is.
      static const std::string format = utf8ToAcpString(
          "[nan-diag] 写点后 price=nan 重调calc=%f tickReady=%d this=%p obj=%p minTick=%f mult=%f strike=%f isML=%d "
          "legs=%d ex=%d %s\n");
      TracePrint(format.c_str(),
          contract_->currentQuote(0, false), contract_->hasTick() ? 1 : 0, static_cast<const void*>(this),
          static_cast<const void*>(contract_.get()), contract_->minTick, contract_->multiplier, contract_->strikePrice,
          contract_->isMultiLeg ? 1 : 0, static_cast<int>(contract_->legList.size()),
          static_cast<int>(contract_->exchange_type), contract_->contractName);
    }
  }
  if (proxy != nullptr) {
    // A leg of direction 1 is priced at the bid, any other at the ask: with 10.2 bid and 10.4
    // asked, direction 1 gives 10.2. A leg without a tick keeps its former price.
    for (std::size_t i = 0; i < contract_->legList.size() && i < kLegSlots; ++i) {
      const tillerbay::ZRContractLeg* leg = contract_->legList[i].get();
      if (leg != nullptr && proxy->ticks().getLatestTick(kind, leg->contract, tick))
        legPrices[i] = leg->direction == 1 ? tick.bidPrice1 : tick.askPrice1;
    }
  }
  setDirty();
}

// Asks the live ticks first and then the snapshot cache, which is not used for kind 4. Basis 0 is
// the last price, 1 the bid and 2 the ask; failure is always NAN. A live tick that is found
// settles the matter: if its bid is 0, basis 1 gives NAN without trying the snapshot.
double CDockingMultiLegPropertyWnd::lookupPrice(const char* code, int basis) {
  if (!contract_ || code == nullptr || code[0] == '\0' || contract_->exchange_type > 7) return NAN;
  const int kind = static_cast<int>(contract_->exchange_type);
  QKTick tick{};
  bool found = false;
  if (QKClientProxy* proxy = clientProxy()) found = proxy->ticks().getLatestTick(kind, code, tick);
  if (!found && kind != 4) found = snapshotCache_->lookup(code, &tick);
  if (!found) return NAN;
  switch (basis) {
    case 0: return usable(tick.lastPrice);
    case 1: return usable(tick.bidPrice1);
    case 2: return usable(tick.askPrice1);
    default: return NAN;
  }
}

// Gives the last price only. Unlike lookupPrice, it goes on to the snapshot when the live tick
// holds 0 or the unset marker. On false, price is left as the caller set it.
bool CDockingMultiLegPropertyWnd::quotePrice(const char* code, double& price) {
  if (!contract_ || code == nullptr || code[0] == '\0') return false;
  QKTick tick{};
  QKClientProxy* proxy = clientProxy();
  if (proxy != nullptr && proxy->ticks().getLatestTick(static_cast<int>(contract_->exchange_type), code, tick) &&
      tick.lastPrice != 0 && tick.lastPrice != DBL_MAX) {
    price = tick.lastPrice;
    return true;
  }
  if (snapshotCache_->lookup(code, &tick) && tick.lastPrice > 0) {
    price = tick.lastPrice;
    return true;
  }
  return false;
}

// Gathers the codes of the combination's underlying, its legs and the legs' own underlyings. Only
// the last group is subscribed here; the whole set goes into one snapshot request.
void CDockingMultiLegPropertyWnd::subscribeLegUnderlyings() {
  QKClientProxy* proxy = clientProxy();
  if (!contract_ || proxy == nullptr || contract_->exchange_type > 7) return;
  const int kind = static_cast<int>(contract_->exchange_type);
  std::set<std::string> codes;
  if (contract_->underlying[0] != '\0') codes.insert(contract_->underlying);
  for (const auto& leg : contract_->legList)
    if (leg) codes.insert(leg->contract);
  const std::shared_ptr<tillerbay::ContractTable> table = tillerbay::frontendContractTable(kind);
  for (const auto& leg : contract_->legList) {
    if (!leg || !table) continue;
    const ContractTradeInfo* info = table->find(leg->contract);
    if (info == nullptr || !info->isOption || info->underlying[0] == '\0') continue;
    const std::string code = info->underlying;
    // An option on the combination's own underlying adds nothing, as that code is already in the
    // set.
    if (code == contract_->underlying) continue;
    codes.insert(code);
    // The code is already in the set by now, so one that is subscribed or longer than 32 bytes
    // still takes part in the snapshot request.
    if (subscribedExtraCodes_.count(code) != 0 || code.size() > 32) continue;
    ZRContract underlying(code.c_str(), 2);
    underlying.exchange_type = static_cast<uint32_t>(kind);
    // Recorded only if the subscription was accepted, so a refused one is tried again at the next
    // call.
    if (proxy->ticks().subscribeTickForWindow(&underlying, this, 1, true) >= 0) subscribedExtraCodes_.insert(code);
  }
  // Sets are ordered and free of duplicates, so the same codes compare equal whatever the order of
  // the legs, and no second request is made.
  if (codes == snapshotRequestCodes_) return;
  snapshotRequestCodes_ = codes;
  if (kind != 4) snapshotCache_->request(std::vector<std::string>(codes.begin(), codes.end()), hwnd(), kSnapshotTag);
}

int32_t CDockingMultiLegPropertyWnd::dropTickSubscriptions() {
  // Forgotten along with the subscriptions; otherwise subscribeLegUnderlyings would take these
  // codes as still subscribed and skip them.
  subscribedExtraCodes_.clear();
  QKClientProxy* proxy = clientProxy();
  return proxy != nullptr ? proxy->ticks().unsubscribeTicksForHandler(this) : 0;
}

// --- registration ---

ui::docking::CDockingWndZRBase* createMultiLegPropertyPane() {
  // Gives null when memory runs out, so the caller must be ready for that; exceptions from the
  // constructor still get through.
  return new (std::nothrow) CDockingMultiLegPropertyWnd;
}

void registerMultiLegPropertyPaneType() {
  ui::docking::registerPaneType(kMultiLegPaneType, [] { return static_cast<ui::docking::QKDockingPane*>(createMultiLegPropertyPane()); },
                                true, false);
  // Covers messages that are discarded before the pane handles them: their text is freed here with
  // std::free, the same call handleMessage uses for delivered ones. A new message that carries a
  // text needs both.
  pui::SetPostedPayloadReleaser(kLinkedStrategyMessage,
                                [](pui::WPARAM, pui::LPARAM l) { std::free(reinterpret_cast<void*>(l)); });
  pui::SetPostedPayloadReleaser(kStrategyChangedMessage,
                                [](pui::WPARAM, pui::LPARAM l) { std::free(reinterpret_cast<void*>(l)); });
}

}  // namespace panes::contracts::multileg_pane

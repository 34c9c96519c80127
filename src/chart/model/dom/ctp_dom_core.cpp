/*
 * Turns the ticks delivered for one contract into records on a shared queue. Each tick first
 * passes the session check; a combination then gets a record built from its contract's quotes,
 * while a single contract's tick is matched by code, tested for a restarted replay and classified
 * against the tick before it. That comparison rests on lastTick_, which only the single-contract
 * path advances. The session bounds are looked up from the tick path itself until the product is
 * found.
 */
#include "chart/model/dom/ctp_dom_core.h"

#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "chart/model/dom/dom_tick_stock.h"
#include "chart/model/dom/tick_class.h"
#include "contract/zr_contract.h"
#include "core/trace_print.h"
#include "core/trace_print_utf8.h"
#include "core/trading_session.h"
#include "transport/proxy/client_proxy.h"

namespace chart::model {

using chart::engine::DomTickQueue;
using chart::engine::DomTickRecord;

namespace {

constexpr int64_t kGapSeconds = 6;

void fillFromTick(DomTickRecord& r, const QKTick& tick) {
  r.marketData = tick;
  r.lastPrice = tick.lastPrice;
  r.bestBid = tick.bidPrice1;
  r.bestAsk = tick.askPrice1;
  r.volume = tick.volumeDelta;
  r.time = static_cast<double>(static_cast<int32_t>(tick.receiveTimeSec));
}

bool anyLegPriced(const tillerbay::ZRContract& c) {
  for (const auto& leg : c.legList)
    if (leg && leg->priceMode != 0) return true;
  return false;
}

}  // namespace

std::shared_ptr<DomTickRecord> makeDomTick() {
  return std::allocate_shared<DomTickRecord>(DomTickAllocator<DomTickRecord>{});
}

CTPDomCore::CTPDomCore(const tillerbay::ZRContract* contract)
    : tickRing_(std::allocate_shared<DomTickQueue>(std::allocator<DomTickQueue>{}, engine::kIntradayTickCapacity)) {
  if (contract != nullptr) {
    contract_.reset(contract->clone());
    minTick_ = contract->minTick;
  }
}

CTPDomCore::~CTPDomCore() {
  // Unsubscribing comes first, so the proxy no longer has this handler when its members go. The
  // queue is emptied explicitly because others may still share it after the core is gone.
  if (QKClientProxy* proxy = clientProxy()) proxy->ticks().unsubscribeTicksForHandler(this);
  if (contract_) contract_->clearLegs();
  contract_.reset();
  emptyQueue();
}

void CTPDomCore::emptyQueue() {
  // The exclusive lock covers the slots and both indexes, so a reader under the shared lock never
  // meets a count that refers to emptied slots.
  std::unique_lock<std::shared_mutex> guard(tickRing_->lock);
  for (auto& slot : tickRing_->ring) slot.reset();
  tickRing_->head = 0;
  tickRing_->count = 0;
}

bool CTPDomCore::subscribeTicks() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || !contract_) return false;
  return proxy->ticks().subscribeTickForWindow(contract_.get(), this, kTickModeQueued, !contract_->isMultiLeg) == 0;
}

void CTPDomCore::readSessionEvery64thTick() {
  if (sessionKnown_) return;
  // The counter is tested before it is raised, so the first tick reads the session at once, then
  // the 65th and the 129th, until the product is found.
  if (tickCounter_++ % 64 != 0) return;
  session_ = readSession_(contract_.get());
  sessionKnown_ = session_.productFound;
}

bool CTPDomCore::outsideSession(const QKTick& tick) const {
  // Until the bounds are known, and for an openctp account at any time, no tick is dropped.
  if (!sessionKnown_ || session_.isOpenctpSim) return false;
  return isOutsideTradingSession(static_cast<int32_t>(tick.receiveTimeSec), session_.isCffex, session_.dayCloseHhmm,
                                 session_.nightCloseHhmm, session_.tzOffsetSeconds);
}

std::shared_ptr<DomTickRecord> CTPDomCore::combinationRecord(const QKTick& tick) const {
  // The tick supplies only the time here. Prices come from the combination's own quote: one value
  // for both sides if any leg has a price mode, else separate bid and ask.
  auto r = makeDomTick();
  r->marketData.receiveTimeSec = tick.receiveTimeSec;
  r->time = static_cast<double>(static_cast<int32_t>(tick.receiveTimeSec));
  if (anyLegPriced(*contract_)) {
    r->bestBid = r->bestAsk = contract_->currentQuote(1, true);
  } else {
    r->bestBid = contract_->currentQuote(-1, false);
    r->bestAsk = contract_->currentQuote(1, false);
  }
  r->marketData.bidPrice1 = r->bestBid;
  r->marketData.askPrice1 = r->bestAsk;
  return r;
}

// Logs nothing without a previous tick. After a tick at 100 s, one at 106 is not logged, but one
// at 107 is, and so is one at 99, because time ran backwards.
void CTPDomCore::logGap(const QKTick& tick) const {
  if (lastTick_.instrumentId[0] == '\0') return;
  const auto previous = static_cast<long>(static_cast<int32_t>(lastTick_.receiveTimeSec));
  const auto now = static_cast<long>(static_cast<int32_t>(tick.receiveTimeSec));
  const long gap = now - previous;
  if (gap <= kGapSeconds && gap >= 0) return;
  int queueSize = -1;
  {
    std::shared_lock<std::shared_mutex> guard(tickRing_->lock);
    queueSize = tickRing_->count;
  }
  TracePrint("[FENSHI-GAP] contract=%s gap=%lds prevX=%ld newX=%ld queueSize=%d\n",
             contract_ ? contract_->contract : "?", gap, previous, now, queueSize);
}

void CTPDomCore::onDepthMarketData(const QKTick& tick) {
  readSessionEvery64thTick();
  if (outsideSession(tick)) return;
  std::shared_ptr<DomTickRecord> record;
  if (contract_ && contract_->isMultiLeg) {
    record = combinationRecord(tick);
  } else {
    if (!contract_ || std::strncmp(tick.instrumentId, contract_->contract, sizeof(tick.instrumentId)) != 0) return;
    if (replayBeganAgain(tick)) {
      // The earlier run's ticks lie ahead of this one: the queue starts again with it, as a first tick.
      TracePrintUtf8("[FENSHI-GAP] contract=%s 回放重新开始(tick 时间 %lld 早于上一笔 %lld), 清空分时队列\n",
                     contract_->contract, static_cast<long long>(tick.receiveTimeSec),
                     static_cast<long long>(lastTick_.receiveTimeSec));
      // Clearing lastTick_ before the nested call makes replayBeganAgain false there, which ends
      // the recursion after one level. The deltas are zeroed because they would relate to the
      // earlier run.
      lastTick_ = QKTick{};
      emptyQueue();
      QKTick first = tick;
      first.volumeDelta = 0;
      first.openInterestDelta = 0;
      onDepthMarketData(first);
      return;
    }
    record = makeDomTick();
    fillFromTick(*record, tick);
    // Classification and the gap log both need the previous tick, so lastTick_ is overwritten only
    // after them.
    record->tradeClass = classifyTick(tick, lastTick_);
    logGap(tick);
    lastTick_ = tick;
    record->delta = netVolumeOf(record->tradeClass, tick.volumeDelta, tick.openInterestDelta);
  }
  tickRing_->push(std::move(record));
}

bool CTPDomCore::replayBeganAgain(const QKTick& tick) const {
  return tick.exchangeType == kSimulatedExchange && lastTick_.instrumentId[0] != '\0' &&
         lastTick_.exchangeType == kSimulatedExchange && tick.receiveTimeSec < lastTick_.receiveTimeSec;
}

}  // namespace chart::model

#include "backend/tick_event_composer.h"

#include <cstring>

#include "shared/runtime/account_worker.h"
#include "shared/records/qk_tick.h"
#include "broker/tick_map.h"

bool composeTickRecord(int exchangeType, const InboundEvent& e, QKTick& t) {
  if (exchangeType < 0 || exchangeType >= 8) return false;
  if (!backendTickMaps[exchangeType].readByIndex(e.argA, t)) return false;
  t.receiveTimeNs = e.time;
  t.receiveTimeSec = e.time / 1'000'000'000;
  t.lastPrice = e.lastPrice();
  t.bidPrice1 = e.bidPrice();
  t.askPrice1 = e.askPrice();
  t.volume = e.tickVolume;
  t.volumeDelta = e.tickVolumeDelta;
  t.updateTime = e.tickUpdateTime;
  t.bidVolume1 = 0;
  t.askVolume1 = 0;
  std::memset(t.bidPrice, 0, sizeof t.bidPrice);
  std::memset(t.askPrice, 0, sizeof t.askPrice);
  std::memset(t.bidVolume, 0, sizeof t.bidVolume);
  std::memset(t.askVolume, 0, sizeof t.askVolume);
  t.openInterest = 0;
  t.turnover = 0;
  return true;
}

bool composeTickEvent(AccountWorker& worker, const InboundEvent& e) {
  QKTick t;
  if (!composeTickRecord(worker.exchangeType(), e, t)) return false;
  worker.deliverTick(t, e.argA);
  return true;
}

void installTickEventComposer() { setTickEventComposer(&composeTickEvent); }

// Tick intake: the newest tick per instrument and the simulated clock (process-wide), then for each
// trader object the trigger of stop orders, the matching of resting orders and the mark-to-market of
// positions and funds.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "paperctp/paper_config.h"
#include "paperctp/paper_dates.h"
#include "paperctp/paper_day_change.h"
#include "paperctp/paper_keys.h"
#include "paperctp/paper_matching.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/paper_row_converters.h"
#include "paperctp/paper_texts.h"
#include "paperctp/paper_trader_api.h"

namespace paperCTP {

namespace {

bool conditionMet(const OrderRecord& r, const CThostFtdcDepthMarketDataField& tick) {
  const double last = tick.LastPrice, stop = r.order.StopPrice;
  if (!isValidPrice(last)) return false;
  switch (r.order.ContingentCondition) {
    case '5': return last > stop + 1e-8;
    case '6': return last >= stop - 1e-8;
    case '7': return last < stop - 1e-8;
    case '8': return last <= stop + 1e-8;
    default: return false;
  }
}

int digits(const char* p, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return -1;
    v = v * 10 + (p[i] - '0');
  }
  return v;
}

void writeDetailMark(const CThostFtdcInvestorPositionDetailField& d) {
  static const std::string sql =
      "UPDATE 'CThostFtdcInvestorPositionDetailField' SET PositionProfitByTrade=?, PositionProfitByDate=?, "
      "SettlementPrice=? WHERE BrokerID=? AND InvestorID=? AND HedgeFlag=? AND InstrumentID=? AND "
      "Direction=? AND TradeType=? AND OpenDate=? AND TradeID=?;";
  paperStore().Update(sql, {formatStoredDouble(d.PositionProfitByTrade), formatStoredDouble(d.PositionProfitByDate),
                            formatStoredDouble(d.SettlementPrice), std::string(textOf(d.BrokerID)),
                            std::string(textOf(d.InvestorID)), std::string(1, d.HedgeFlag ? d.HedgeFlag : '0'),
                            std::string(textOf(d.InstrumentID)), std::string(1, d.Direction ? d.Direction : '0'),
                            std::string(1, d.TradeType ? d.TradeType : '0'), std::string(textOf(d.OpenDate)),
                            std::string(textOf(d.TradeID))});
}

void writePositionMark(const CThostFtdcInvestorPositionField& p) {
  static const std::string sql =
      "UPDATE 'CThostFtdcInvestorPositionField' SET PositionProfit=?, SettlementPrice=? WHERE BrokerID=? AND "
      "InvestorID=? AND HedgeFlag=? AND InstrumentID=? AND PosiDirection=? AND PositionDate=?;";
  paperStore().Update(sql, {formatStoredDouble(p.PositionProfit), formatStoredDouble(p.SettlementPrice),
                            std::string(textOf(p.BrokerID)), std::string(textOf(p.InvestorID)),
                            std::string(1, p.HedgeFlag ? p.HedgeFlag : '0'), std::string(textOf(p.InstrumentID)),
                            std::string(1, p.PosiDirection ? p.PosiDirection : '0'),
                            std::string(1, p.PositionDate ? p.PositionDate : '0')});
}

}  // namespace

namespace {

// The tick's moment on the paper CTP's clock, from its own calendar date: a night tick the earlier of
// its action and trading days, a day tick its action day, the current trading day only when the tick
// carries no date. False for a tick without a time or before the trading day is known.
//
// Some exchanges stamp the night session with the trading day it opens in both dates. A night tick
// whose dates are one day D is read so while the paper CTP has not reached D's own date: D is later
// than the current trading day (or that day is only provisional), or D is the current day and the
// clock is still before D's midnight. It is then on the evening of the weekday before D, so the
// night runs on into D's morning. Otherwise D is the tick's calendar day, as the replay stamps it.
bool tickMoment(const CThostFtdcDepthMarketDataField& tick, double& t) {
  const std::string_view time = textOf(tick.UpdateTime);
  if (time.size() < 8) return false;
  const int hour = digits(time.data(), 2), minute = digits(time.data() + 3, 2), second = digits(time.data() + 6, 2);
  if (hour < 0 || minute < 0 || second < 0) return false;  // not a time: the tick only updates the last tick
  const std::string day = currentTradingDay();
  if (day.empty()) return false;
  auto dateOf = [](const auto& field) {
    const std::string_view v = textOf(field);
    return v.size() == 8 && digits(v.data(), 8) >= 0 ? std::string(v) : std::string();
  };
  const std::string action = dateOf(tick.ActionDay), trading = dateOf(tick.TradingDay);
  std::string date;
  if (hour >= 20 && !action.empty() && !trading.empty()) date = std::min(action, trading);
  else date = !action.empty() ? action : !trading.empty() ? trading : day;
  auto at = [&](int h, int m, int s, int ms) {
    return systemTimeToOleDate(digits(date.data(), 4), digits(date.data() + 4, 2), digits(date.data() + 6, 2), h, m, s,
                               ms);
  };
  t = at(hour, minute, second, tick.UpdateMillisec);
  if (hour < 20) return true;
  const bool carriesTradingDay =
      action == trading && !trading.empty() &&
      (trading > day || isTradingDayProvisional() || (trading == day && simulatedClock.load() < at(0, 0, 0, 0)));
  if (carriesTradingDay) {
    t -= 1;
    while (!isWeekday(t)) t -= 1;
  } else if (date >= day) {
    while (!isWeekday(t)) t -= 1;
  }
  return true;
}

}  // namespace

int CPaperTraderApi::intakeTick(const CThostFtdcDepthMarketDataField& tick) {
  // A tick with a price that cannot trade moves nothing: no day, no clock, no last tick, no match.
  if (!admitTick(tick)) return -1;
  double t = 0;
  const bool dated = tickMoment(tick, t);
  // In a back-test the replayed ticks carry the trading day on: a tick of a later day settles the
  // current one first, at that day's own last prices.
  if (dated && localRunningMode.load() == BACKTEST_MODE) enterTradingDayOfTick(tradingDayOfMoment(t));
  const int traded = storeLastTick(tick);
  if (!dated) return -1;
  double clock = simulatedClock.load();
  while (t - clock >= 3.472222222222222e-8 && !simulatedClock.compare_exchange_weak(clock, t)) {
  }
  return traded;
}

void CPaperTraderApi::handleTick(const CThostFtdcDepthMarketDataField& tick) {
  const int traded = intakeTick(tick);
  if (traded >= 0) matchAdmittedTick(tick, traded);
}

void deliverTickToTraders(const CThostFtdcDepthMarketDataField& tick) {
  const int traded = CPaperTraderApi::intakeTick(tick);
  if (traded < 0) return;
  const auto apis = liveTraderApis();
  for (const auto& api : *apis) api->matchAdmittedTick(tick, traded);
}

void CPaperTraderApi::matchTick(const CThostFtdcDepthMarketDataField& tick, int traded) {
  if (tickSound(tick)) matchAdmittedTick(tick, traded);
}

void CPaperTraderApi::matchAdmittedTick(const CThostFtdcDepthMarketDataField& tick, int traded) {
  if (!loggedIn_.load()) return;
  const std::string_view id = textOf(tick.InstrumentID);
  CThostFtdcInstrumentField inst{};
  if (!findInstrument(id, inst)) return;

  // Stop orders whose condition the tick meets are marked touched and placed anew at their limit.
  std::vector<CThostFtdcInputOrderField> triggered;
  std::vector<std::string> triggeredSysIds;
  {
    std::lock_guard<std::mutex> g(ordersMutex_);
    auto waiting = conditionalByInstrument_.find(id);
    std::vector<OrderRecord*>* stops = waiting != conditionalByInstrument_.end() ? &waiting->second : nullptr;
    const std::size_t waitingCount = stops ? stops->size() : 0;
    for (std::size_t k = 0; k < waitingCount; ++k) {
      OrderRecord* r = (*stops)[k];
      if (r->order.OrderStatus != 'b' || !conditionMet(*r, tick)) continue;
      r->order.OrderStatus = 'c';
      copyText(r->order.StatusMsg, orderStatusText('c'));
      r->storeAndReport();
      CThostFtdcInputOrderField copy = r->input;
      copyText(copy.OrderRef, "");
      copy.StopPrice = 0;
      copy.ContingentCondition = '1';
      triggered.push_back(copy);
      triggeredSysIds.emplace_back(textOf(r->order.OrderSysID));
    }
    if (stops) {
      std::erase_if(*stops, [](const OrderRecord* r) { return r->order.OrderStatus != 'b'; });
      if (stops->empty()) conditionalByInstrument_.erase(waiting);
    }
  }
  for (std::size_t i = 0; i < triggered.size(); ++i) insertOrder(&triggered[i], 0, triggeredSysIds[i]);

  if (inst.ProductClass == '3') return;

  {
    std::lock_guard<std::mutex> g(ordersMutex_);
    auto it = restingByInstrument_.find(id);
    std::vector<OrderRecord*>& touched = touchedScratch_;
    touched.clear();
    if (it != restingByInstrument_.end()) it->second.gather(tick, touched);
    // Nothing within the tick's reach (the common tick): nothing to fill and nothing finished to drop
    // there, since the gathering takes every order in reach, finished ones too.
    if (!touched.empty()) {
      // Each fill (the order's report, its trades and what they book) is stored before it is told.
      const auto step = paperStore().beginStep();
      std::vector<CThostFtdcDepthMarketDataField> book;
      std::vector<double> prices;
      std::vector<std::string> legs;
      for (OrderRecord* r : touched) {
        const char s = r->order.OrderStatus;
        if (s != '1' && s != '3' && s != 'a') continue;
        const bool plain = textOf(r->order.InstrumentID) == id;
        if (plain) {
          // The order's own instrument: the tick alone is its book.
          const double opposite = r->order.Direction == '0' ? tick.AskPrice1 : tick.BidPrice1;
          const bool crosses = isValidPrice(opposite) &&
                               ((r->order.Direction == '0' && r->order.LimitPrice >= opposite - 1e-8) ||
                                (r->order.Direction == '1' && r->order.LimitPrice <= opposite + 1e-8));
          if (crosses) {
            r->fill({opposite}, r->order.VolumeTotal);
            continue;
          }
          const int n = r->queueStep(tick, traded);
          if (n > 0) r->fill({r->order.LimitPrice}, n);
          continue;
        }
        book.clear();
        {
          splitCombinationLegs(textOf(r->order.InstrumentID), legs);
          bool complete = true;
          for (const auto& leg : legs) {
            CThostFtdcDepthMarketDataField t{};
            if (!findLastTick(leg, t)) {
              complete = false;
              break;
            }
            book.push_back(t);
          }
          // A combination crosses only when every leg has a price to trade at.
          if (!complete) book.clear();
        }
        if (!book.empty() && crossesBook(r->order, book, prices)) r->fill(prices, r->order.VolumeTotal);
      }
      it->second.dropFinished(tick);
      if (it->second.empty()) restingByInstrument_.erase(it);
    }
  }

  const double mark = markPriceOf(tick);
  if (mark == 0) return;

  const bool backtest = localRunningMode.load() == BACKTEST_MODE;
  // A back-test writes the marks of every 100th tick as they stand; real time writes in batches. Either
  // way a mark not written is noted, so the next batch or the stop writes it.
  bool write = false;
  if (backtest) {
    const uint64_t n = backtestWriteCounter.fetch_add(1) + 1;
    write = n % 100 == 0;
  }
  const bool option = isOptionClass(inst.ProductClass);
  const double vm = inst.VolumeMultiple;
  std::lock_guard<std::mutex> g(positionsMutex_);
  // Marks are copied with the books, not journaled.
  const CPaperSqliteHandler::MarksOnly marksOnly;
  std::optional<CPaperSqliteHandler::TransactionGuard> tx;
  double change = 0;
  // The instrument's positions are the keys "<id>_<side>_<date>" (side 0 or 1, date 1 or 2), next to
  // each other in key order, which is the order of side, then date: one ordered walk finds them.
  std::string prefix(id);
  prefix += '_';
  for (auto at = positions_.lower_bound(prefix); at != positions_.end(); ++at) {
    const std::string& key = at->first;
    if (key.compare(0, prefix.size(), prefix) != 0) break;
    if (key.size() != prefix.size() + 3 || key[prefix.size() + 1] != '_') continue;
    const char side = key[prefix.size()], date = key[prefix.size() + 2];
    if ((side != '0' && side != '1') || (date != '1' && date != '2')) continue;
    const double sign = side == '0' ? 1.0 : -1.0;
    {
      PositionRecord* rec = &at->second;
      bool marked = false;
      for (auto& d : rec->details) {
        if (std::fabs(d.SettlementPrice - mark) < 1e-8) continue;
        d.SettlementPrice = mark;
        if (!option) {
          const double base = textOf(d.OpenDate) == textOf(d.TradingDay) ? d.OpenPrice : d.LastSettlementPrice;
          d.PositionProfitByTrade = (vm * mark * d.Volume - d.Volume * d.OpenPrice * vm) * sign;
          d.PositionProfitByDate = (vm * mark * d.Volume - vm * (d.Volume * base)) * sign;
        }
        marked = true;
        if (write) {
          if (!tx) tx.emplace(paperStore().BeginTransaction());
          writeDetailMark(d);
        }
      }
      auto& p = rec->position;
      if (std::fabs(p.SettlementPrice - mark) >= 1e-8) {
        p.SettlementPrice = mark;
        if (!option) {
          const double now = (vm * mark * p.Position - p.PositionCost) * sign;
          change += now - p.PositionProfit;
          p.PositionProfit = now;
        }
        marked = true;
        if (write) {
          if (!tx) tx.emplace(paperStore().BeginTransaction());
          writePositionMark(p);
        }
      }
      if (marked && !write) unwrittenMarks_.insert(key);
    }
  }
  tradingAccount_.PositionProfit += change;
  if (std::fabs(change) >= 1e-8) {
    updateTradingAccount(false, write);
    if (!write) accountMarkUnwritten_ = true;
  }
  tx.reset();
  if (!backtest && (!unwrittenMarks_.empty() || accountMarkUnwritten_)) {
    const auto now = std::chrono::steady_clock::now();
    if (++ticksSinceMarkWrite_ >= kTicksPerMarkWrite || now - lastMarkWrite_ >= kMarkWriteInterval) writeMarks();
  }
}

void CPaperTraderApi::writeMarks() {
  ticksSinceMarkWrite_ = 0;
  lastMarkWrite_ = std::chrono::steady_clock::now();
  if (unwrittenMarks_.empty() && !accountMarkUnwritten_) return;
  const CPaperSqliteHandler::MarksOnly marksOnly;
  auto tx = paperStore().BeginTransaction();
  for (const auto& key : unwrittenMarks_) {
    PositionRecord* rec = findPosition(key);
    if (!rec) continue;
    for (const auto& d : rec->details) writeDetailMark(d);
    writePositionMark(rec->position);
  }
  unwrittenMarks_.clear();
  if (accountMarkUnwritten_) writeTradingAccount();
  accountMarkUnwritten_ = false;
}

void CPaperTraderApi::writeUnwrittenMarks() {
  std::lock_guard<std::mutex> g(positionsMutex_);
  writeMarks();
}

}  // namespace paperCTP

// Loading an investor's stored state into a trader object: rates, positions with their details,
// funds, and the orders and trades of the current trading day.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "paperctp/paper_keys.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/paper_row_converters.h"
#include "paperctp/paper_trader_api.h"

namespace paperCTP {

namespace {

template <class Record, class Convert>
std::vector<Record> selectRecords(const std::string& sql, const SqlParams& params, Convert convert,
                                  bool* ok = nullptr) {
  std::vector<SqlRow> rows;
  std::vector<Record> out;
  const bool read = paperStore().Select(sql, params, rows);
  if (ok) *ok = read;
  if (!read) return out;
  for (const auto& row : rows) {
    Record r{};
    try {
      convert(r, row);
    } catch (const std::exception& e) {
      std::cerr << "[PaperCTP] unreadable stored row skipped: " << e.what() << " sql:" << sql << std::endl;
      continue;
    }
    out.push_back(r);
  }
  return out;
}

bool detailBelongsToPosition(const CThostFtdcInvestorPositionDetailField& d, const CThostFtdcInvestorPositionField& p) {
  if (textOf(d.InstrumentID) != textOf(p.InstrumentID) || textOf(d.ExchangeID) != textOf(p.ExchangeID)) return false;
  if (!((d.Direction == '0' && p.PosiDirection == '2') || (d.Direction == '1' && p.PosiDirection == '3'))) return false;
  const std::string_view exchange = textOf(p.ExchangeID);
  if (exchange == "SHFE" || exchange == "INE") {
    const bool today = textOf(d.OpenDate) == textOf(d.TradingDay);
    return p.PositionDate == '1' ? today : !today;
  }
  return true;
}

}  // namespace

void CPaperTraderApi::takeTradingDayOfFirstTick(const std::string& day) {
  if (!loggedIn_.load()) return;
  std::lock_guard<std::mutex> g(positionsMutex_);
  copyText(tradingAccount_.TradingDay, day);
  writeTradingAccount();
}

void CPaperTraderApi::loadAccountState() { loadAccountState(false); }

CPaperTraderApi::BooksHold CPaperTraderApi::holdBooks() {
  BooksHold hold;
  hold.orders = std::unique_lock<std::mutex>(ordersMutex_);
  hold.positions = std::unique_lock<std::mutex>(positionsMutex_);
  return hold;
}

void CPaperTraderApi::reloadHeldAccountState() { loadAccountState(true); }

void CPaperTraderApi::loadAccountState(bool booksHeld) {
  if (!loggedIn_.load()) return;
  const std::string day = ensureTradingDay();
  const SqlParams ids{brokerId_, userId_};

  // Rates: stored rows overwrite the defaults of Init for their instruments.
  const auto margins = selectRecords<CThostFtdcInstrumentMarginRateField>(
      "SELECT * FROM 'CThostFtdcInstrumentMarginRateField' WHERE BrokerID=? AND InvestorID=?;", ids,
      convertMarginRateRow);
  const auto commissions = selectRecords<CThostFtdcInstrumentCommissionRateField>(
      "SELECT * FROM 'CThostFtdcInstrumentCommissionRateField' WHERE BrokerID=? AND InvestorID=?;", ids,
      convertCommissionRateRow);

  // Positions and their details.
  bool positionsRead = false;
  const auto positions = selectRecords<CThostFtdcInvestorPositionField>(
      "SELECT * FROM 'CThostFtdcInvestorPositionField' WHERE BrokerID=? AND InvestorID=?;", ids,
      convertInvestorPositionRow, &positionsRead);
  const auto details = selectRecords<CThostFtdcInvestorPositionDetailField>(
      "SELECT * FROM 'CThostFtdcInvestorPositionDetailField' WHERE BrokerID=? AND InvestorID=?;", ids,
      convertPositionDetailRow);

  // Funds.
  std::vector<SqlRow> accountRows;
  const bool accountRead = paperStore().Select(
      "SELECT * FROM 'CThostFtdcTradingAccountField' WHERE BrokerID=? AND AccountID=?;", ids, accountRows);
  CThostFtdcTradingAccountField storedAccount{};
  bool haveStoredAccount = false;
  if (accountRead && !accountRows.empty()) {
    try {
      convertTradingAccountRow(storedAccount, accountRows.front());
      haveStoredAccount = true;
    } catch (const std::exception& e) {
      std::cerr << "[PaperCTP] unreadable funds row kept in the store: " << e.what() << std::endl;
    }
  }

  // Today's orders and trades.
  auto orders = selectRecords<CThostFtdcOrderField>(
      "SELECT * FROM 'CThostFtdcOrderField' WHERE BrokerID=? AND InvestorID=?;", ids, convertOrderRow);
  std::erase_if(orders, [&](const CThostFtdcOrderField& o) { return textOf(o.TradingDay) != day; });
  auto trades = selectRecords<LocalTradeRecord>("SELECT * FROM 'CThostFtdcTradeField' WHERE BrokerID=? AND InvestorID=?;",
                                                ids, convertTradeRow);
  std::erase_if(trades, [&](const LocalTradeRecord& t) { return textOf(t.TradingDay) != day; });

  bool writeNewAccount = false;
  {
    std::unique_lock<std::mutex> g(positionsMutex_, std::defer_lock);
    if (!booksHeld) g.lock();
    for (const auto& m : margins) marginRates_[std::string(textOf(m.InstrumentID))] = m;
    for (const auto& c : commissions) commissionRates_[std::string(textOf(c.InstrumentID))] = c;
    if (positionsRead) {
      positions_.clear();
      for (const auto& p : positions) {
        CThostFtdcInstrumentField inst{};
        if (!findInstrument(textOf(p.InstrumentID), inst)) continue;
        PositionRecord rec;
        rec.VolumeMultiple = inst.VolumeMultiple;
        rec.position = p;
        for (const auto& d : details)
          if (detailBelongsToPosition(d, p)) rec.details.push_back(d);
        std::sort(rec.details.begin(), rec.details.end(), positionDetailBefore);
        const std::string key = makePositionKey(textOf(p.InstrumentID), p.PosiDirection == '2' ? '0' : '1', p.PositionDate);
        positions_.emplace(key, std::move(rec));
      }
    }
    if (haveStoredAccount) {
      tradingAccount_ = storedAccount;
      // The funds are the sums of the positions as stored: marks are written only now and then in a
      // back-test, so a stored funds row may hold a mark its position row does not yet, and adding
      // the next tick's change to it would count that profit twice.
      if (positionsRead) updateTradingAccount(true, false);
    } else if (accountRead) {
      writeNewAccount = true;  // a new investor: keep the initial funds and create the row
    }
    // Written from the funds under their lock: a tick's marks change them meanwhile.
    if (writeNewAccount) writeTradingAccount();
  }

  std::unique_lock<std::mutex> g(ordersMutex_, std::defer_lock);
  if (!booksHeld) g.lock();
  std::vector<OrderRecord*> waitingStops;
  for (const auto& o : orders) {
    auto& session = orders_[makeSessionKey(o.FrontID, o.SessionID)];
    const int ref = static_cast<int>(std::atol(o.OrderRef));
    if (session.count(ref)) continue;
    auto rec = std::make_unique<OrderRecord>(o, this);
    for (const auto& t : trades)
      if (textOf(t.OrderSysID) == textOf(o.OrderSysID) && textOf(t.ExchangeID) == textOf(o.ExchangeID))
        rec->trades.push_back(t);
    OrderRecord* raw = rec.get();
    session.emplace(ref, std::move(rec));
    indexOrder(makeSessionKey(o.FrontID, o.SessionID), ref, raw);
    if (raw->isFinished()) continue;
    // A stop order still waiting for its trigger froze nothing and never rests: it waits again.
    if (raw->conditional && raw->order.OrderStatus == 'b') waitingStops.push_back(raw);
    else addResting(raw);
  }
  // The exchange numbers run in the order the stop orders were placed.
  std::sort(waitingStops.begin(), waitingStops.end(), [](const OrderRecord* a, const OrderRecord* b) {
    return static_cast<uint32_t>(a->order.BrokerOrderSeq) < static_cast<uint32_t>(b->order.BrokerOrderSeq);
  });
  for (OrderRecord* r : waitingStops) addWaitingStop(r);
}

}  // namespace paperCTP

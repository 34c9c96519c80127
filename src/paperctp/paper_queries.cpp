// Queries: answered from the object's state, the reference tables, the last ticks and the stored
// statements; one answer per record, or one answer without a record when nothing matches.
#include <algorithm>

#include "paperctp/paper_keys.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/paper_texts.h"
#include "paperctp/paper_trader_api.h"

namespace paperCTP {

namespace {

// A filter passes when the request leaves it empty or the texts are equal.
template <std::size_t N, std::size_t M>
bool passes(const char (&requested)[N], const char (&value)[M]) {
  // The views let arrays of different sizes be compared as whole texts: a requested "rb" does not
  // pass the value "rb2410", since there is no prefix or wildcard match.
  const std::string_view r = textOf(requested);
  return r.empty() || r == textOf(value);
}

// Maps the requested class type to the product classes it covers, and one type can cover several:
// '2' accepts products of class '2' and '6', while '3' accepts '3' alone. A type outside '0' to
// '3' matches nothing, and that includes a zero byte, which is not the character '0'.
bool classAccepts(char classType, char productClass) {
  switch (classType) {
    case '0': return true;
    case '1': return productClass == '1' || productClass == '4' || productClass == '5' || productClass == '7' ||
                     productClass == 'I';
    case '2': return productClass == '2' || productClass == '6';
    case '3': return productClass == '3';
    default: return false;
  }
}

}  // namespace

// A return of -1 means the request was refused before anything was answered, so the caller must
// not wait for a callback under this requestId. The null test stands first because idsMatch reads
// the request's fields.
int CPaperTraderApi::ReqQryOrder(CThostFtdcQryOrderField* req, int requestId) {
  if (!req || !loggedIn_.load() || !idsMatch(req->BrokerID, req->InvestorID)) return -1;
  std::vector<CThostFtdcOrderField> out;
  {
    // The matching orders are copied while the lock is held and answered after it is released, so
    // ordersMutex_ is not held during the hand-over and later order changes do not alter this
    // result.
    std::lock_guard<std::mutex> g(ordersMutex_);
    for (const auto& [key, session] : orders_)
      for (const auto& [ref, r] : session)
        if (passes(req->ExchangeID, r->order.ExchangeID) && passes(req->OrderSysID, r->order.OrderSysID) &&
            passes(req->InstrumentID, r->order.InstrumentID))
          out.push_back(r->order);
  }
  answerList(CallbackKind::OnRspQryOrder, out, requestId);
  return 0;
}

// Trades have no table of their own here: they are gathered from the trade lists inside the order
// records, under the same lock as the orders. An order without trades adds nothing, and one with
// three fills can add three records.
int CPaperTraderApi::ReqQryTrade(CThostFtdcQryTradeField* req, int requestId) {
  if (!req || !loggedIn_.load() || !idsMatch(req->BrokerID, req->InvestorID)) return -1;
  std::vector<CThostFtdcTradeField> out;
  {
    std::lock_guard<std::mutex> g(ordersMutex_);
    for (const auto& [key, session] : orders_)
      for (const auto& [ref, r] : session)
        for (const auto& t : r->trades)
          if (passes(req->ExchangeID, t.ExchangeID) && passes(req->TradeID, t.TradeID) &&
              passes(req->InstrumentID, t.InstrumentID))
            out.push_back(t);
  }
  answerList(CallbackKind::OnRspQryTrade, out, requestId);
  return 0;
}

// Works like the order query, but on positions_ under positionsMutex_. The filters look at the
// exchange and instrument inside each record, not at the map key, so several entries of one
// instrument can all be returned.
int CPaperTraderApi::ReqQryInvestorPosition(CThostFtdcQryInvestorPositionField* req, int requestId) {
  if (!req || !loggedIn_.load() || !idsMatch(req->BrokerID, req->InvestorID)) return -1;
  std::vector<CThostFtdcInvestorPositionField> out;
  {
    std::lock_guard<std::mutex> g(positionsMutex_);
    for (const auto& [key, rec] : positions_)
      if (passes(req->ExchangeID, rec.position.ExchangeID) && passes(req->InstrumentID, rec.position.InstrumentID))
        out.push_back(rec.position);
  }
  answerList(CallbackKind::OnRspQryInvestorPosition, out, requestId);
  return 0;
}

// Flattens the detail records kept inside each position into one list. The filters test each
// detail's own exchange and instrument, and a position with an empty detail list gives no record.
int CPaperTraderApi::ReqQryInvestorPositionDetail(CThostFtdcQryInvestorPositionDetailField* req, int requestId) {
  if (!req || !loggedIn_.load() || !idsMatch(req->BrokerID, req->InvestorID)) return -1;
  std::vector<CThostFtdcInvestorPositionDetailField> out;
  {
    std::lock_guard<std::mutex> g(positionsMutex_);
    for (const auto& [key, rec] : positions_)
      for (const auto& d : rec.details)
        if (passes(req->ExchangeID, d.ExchangeID) && passes(req->InstrumentID, d.InstrumentID)) out.push_back(d);
  }
  answerList(CallbackKind::OnRspQryInvestorPositionDetail, out, requestId);
  return 0;
}

int CPaperTraderApi::ReqQryTradingAccount(CThostFtdcQryTradingAccountField* req, int requestId) {
  if (!req || !loggedIn_.load() || !idsMatch(req->BrokerID, req->InvestorID)) return -1;
  // The day is fetched before positionsMutex_ is taken because ensureTradingDay takes the trading
  // day's lock and the store's. Moving this call into the block below would nest those locks
  // inside positionsMutex_.
  const std::string day = ensureTradingDay();
  CThostFtdcTradingAccountField copy;
  {
    std::lock_guard<std::mutex> g(positionsMutex_);
    // The ids and the day are written into the shared account itself, not just into the answer, so
    // this query changes state and needs the lock for writing as well as for the copy.
    copyText(tradingAccount_.BrokerID, brokerId_);
    copyText(tradingAccount_.AccountID, userId_);
    copyText(tradingAccount_.TradingDay, day);
    copy = tradingAccount_;
  }
  answer(CallbackKind::OnRspQryTradingAccount, &copy, requestId);
  return 0;
}

// Builds the investor record on the spot, with no table behind it. The ids can be taken from the
// request because idsMatch has already accepted them, and fields not set here stay zero.
int CPaperTraderApi::ReqQryInvestor(CThostFtdcQryInvestorField* req, int requestId) {
  if (!req || !loggedIn_.load() || !idsMatch(req->BrokerID, req->InvestorID)) return -1;
  CThostFtdcInvestorField inv{};
  copyText(inv.InvestorID, textOf(req->InvestorID));
  copyText(inv.BrokerID, textOf(req->BrokerID));
  inv.IdentifiedCardType = 'x';
  copyText(inv.IdentifiedCardNo, "PaperCTP simulated investor");
  inv.IsActive = 1;
  answer(CallbackKind::OnRspQryInvestor, &inv, requestId);
  return 0;
}

// The request's broker and investor ids are not compared here: a login is enough, and the answer
// comes from this object's own rates. An instrument without an entry in marginRates_ yields no
// record, even if the instrument table knows it.
int CPaperTraderApi::ReqQryInstrumentMarginRate(CThostFtdcQryInstrumentMarginRateField* req, int requestId) {
  if (!req || !loggedIn_.load()) return -1;
  std::vector<CThostFtdcInstrumentMarginRateField> out;
  {
    // The rate tables share positionsMutex_ with the positions and the account, so code that
    // changes rates must hold that lock too.
    std::lock_guard<std::mutex> g(positionsMutex_);
    for (const auto& [id, r] : marginRates_)
      if (passes(req->ExchangeID, r.ExchangeID) && passes(req->InstrumentID, r.InstrumentID)) out.push_back(r);
  }
  answerList(CallbackKind::OnRspQryInstrumentMarginRate, out, requestId);
  return 0;
}

// Follows the margin rate query on commissionRates_, with the records returned exactly as stored.
int CPaperTraderApi::ReqQryInstrumentCommissionRate(CThostFtdcQryInstrumentCommissionRateField* req, int requestId) {
  if (!req || !loggedIn_.load()) return -1;
  std::vector<CThostFtdcInstrumentCommissionRateField> out;
  {
    std::lock_guard<std::mutex> g(positionsMutex_);
    for (const auto& [id, r] : commissionRates_)
      if (passes(req->ExchangeID, r.ExchangeID) && passes(req->InstrumentID, r.InstrumentID)) out.push_back(r);
  }
  answerList(CallbackKind::OnRspQryInstrumentCommissionRate, out, requestId);
  return 0;
}

// An option's fees are charged from the same table as a future's (per lot and per turnover): the
// answer gives those rates in the option record, one per instrument the query names.
int CPaperTraderApi::ReqQryOptionInstrCommRate(CThostFtdcQryOptionInstrCommRateField* req, int requestId) {
  if (!req || !loggedIn_.load()) return -1;
  std::vector<CThostFtdcOptionInstrCommRateField> out;
  {
    std::lock_guard<std::mutex> g(positionsMutex_);
    for (const auto& [id, r] : commissionRates_) {
      if (!passes(req->ExchangeID, r.ExchangeID) || !passes(req->InstrumentID, r.InstrumentID)) continue;
      // Zeroed first, so fields that are not filled below, such as the strike rates, go out as 0.
      CThostFtdcOptionInstrCommRateField o{};
      copyText(o.InstrumentID, textOf(r.InstrumentID));
      copyText(o.ExchangeID, textOf(r.ExchangeID));
      // The ids come from this object rather than from the rate record or the request, whose ids
      // are not checked in this method.
      copyText(o.BrokerID, brokerId_);
      copyText(o.InvestorID, userId_);
      o.InvestorRange = r.InvestorRange;
      o.OpenRatioByMoney = r.OpenRatioByMoney;
      o.OpenRatioByVolume = r.OpenRatioByVolume;
      o.CloseRatioByMoney = r.CloseRatioByMoney;
      o.CloseRatioByVolume = r.CloseRatioByVolume;
      o.CloseTodayRatioByMoney = r.CloseTodayRatioByMoney;
      o.CloseTodayRatioByVolume = r.CloseTodayRatioByVolume;
      out.push_back(o);
    }
  }
  answerList(CallbackKind::OnRspQryOptionInstrCommRate, out, requestId);
  return 0;
}

int CPaperTraderApi::ReqQryExchange(CThostFtdcQryExchangeField* req, int requestId) {
  if (!req || !loggedIn_.load()) return -1;
  std::vector<CThostFtdcExchangeField> out;
  // The loop runs over a copy of the table, so filtering and answering hold no table lock and an
  // injection at the same moment cannot disturb the iteration.
  for (const auto& e : exchangesSnapshot())
    if (passes(req->ExchangeID, e.ExchangeID)) out.push_back(e);
  answerList(CallbackKind::OnRspQryExchange, out, requestId);
  return 0;
}

// A class given in the request must equal the product's class exactly; the grouping of
// classAccepts is not applied, so '1' does not bring in products of class '4' here.
int CPaperTraderApi::ReqQryProduct(CThostFtdcQryProductField* req, int requestId) {
  if (!req || !loggedIn_.load()) return -1;
  std::vector<CThostFtdcProductField> out;
  // An empty product class asks for every class (the broker layer's product query sends none).
  for (const auto& p : productsSnapshot())
    if (passes(req->ExchangeID, p.ExchangeID) && passes(req->ProductID, p.ProductID) &&
        (req->ProductClass == 0 || req->ProductClass == p.ProductClass))
      out.push_back(p);
  answerList(CallbackKind::OnRspQryProduct, out, requestId);
  return 0;
}

int CPaperTraderApi::ReqQryInstrument(CThostFtdcQryInstrumentField* req, int requestId) {
  if (!req || !loggedIn_.load()) return -1;
  std::vector<CThostFtdcInstrumentField> out;
  // Only spares regrowth of the list while it fills; it is not a limit on the number of answers.
  out.reserve(1000);
  for (const auto& [id, i] : instrumentsSnapshot())
    if (passes(req->ExchangeID, i.ExchangeID) && passes(req->ProductID, i.ProductID) &&
        passes(req->InstrumentID, i.InstrumentID))
      out.push_back(i);
  answerList(CallbackKind::OnRspQryInstrument, out, requestId);
  return 0;
}

// Differs from the plain instrument query by the class test, which is applied together with the
// text filters. Leaving those filters empty returns every instrument of the requested class.
int CPaperTraderApi::ReqQryClassifiedInstrument(CThostFtdcQryClassifiedInstrumentField* req, int requestId) {
  if (!req || !loggedIn_.load()) return -1;
  std::vector<CThostFtdcInstrumentField> out;
  out.reserve(1000);
  for (const auto& [id, i] : instrumentsSnapshot())
    if (classAccepts(req->ClassType, i.ProductClass) && passes(req->ExchangeID, i.ExchangeID) &&
        passes(req->ProductID, i.ProductID) && passes(req->InstrumentID, i.InstrumentID))
      out.push_back(i);
  answerList(CallbackKind::OnRspQryClassifiedInstrument, out, requestId);
  return 0;
}

// Answers from the newest stored tick per instrument, so an instrument that has had no tick yet is
// absent from the result even when it is in the instrument table.
int CPaperTraderApi::ReqQryDepthMarketData(CThostFtdcQryDepthMarketDataField* req, int requestId) {
  if (!req || !loggedIn_.load()) return -1;
  std::vector<CThostFtdcDepthMarketDataField> out;
  for (const auto& t : lastTicksSnapshot())
    if (passes(req->ExchangeID, t.ExchangeID) && passes(req->InstrumentID, t.InstrumentID)) out.push_back(t);
  answerList(CallbackKind::OnRspQryDepthMarketData, out, requestId);
  return 0;
}

int CPaperTraderApi::ReqQrySettlementInfo(CThostFtdcQrySettlementInfoField* req, int requestId) {
  if (!req || !loggedIn_.load() || !idsMatch(req->BrokerID, req->InvestorID)) return -1;
  std::vector<SqlRow> rows;
  // A view into the request's own buffer, used only within this call; the query below gets its own
  // string copy.
  const std::string_view day = textOf(req->TradingDay);
  bool ok;
  // Without a day the newest settlement is wanted, so the rows are sorted by day downwards and cut
  // to one. With a day, only that day's row can match.
  if (day.empty()) {
    ok = paperStore().Select(
        "SELECT * FROM 'SettlementData' WHERE BrokerID=? AND InvestorID=? ORDER BY TradingDay DESC LIMIT 1;",
        {brokerId_, userId_}, rows);
  } else {
    ok = paperStore().Select(
        "SELECT * FROM 'SettlementData' WHERE BrokerID=? AND InvestorID=? AND TradingDay=? ORDER BY TradingDay "
        "DESC LIMIT 1;",
        {brokerId_, userId_, std::string(day)}, rows);
  }
  // The row is touched only after a successful select that returned something. A failed select, no
  // row and an empty content all end as an empty string, and so as the same single answer without
  // a record.
  const std::string content = ok && !rows.empty() ? base64Decode(rows[0]["SettlementContent"]) : std::string();
  if (content.empty()) {
    answer<CThostFtdcSettlementInfoField>(CallbackKind::OnRspQrySettlementInfo, nullptr, requestId);
    return 0;
  }
  // Rounds up to whole pieces of at most 500 bytes: 1200 bytes give 1699 / 500 = 3 pieces, while
  // exactly 1000 give 1499 / 500 = 2. The content is not empty here, so there is at least one
  // piece and a last answer is sent.
  const std::size_t pieces = (content.size() + 499) / 500;
  for (std::size_t k = 0; k < pieces; ++k) {
    // A fresh zeroed record for each piece keeps the text of the previous one out of a shorter
    // last piece, and leaves zeros after the copied bytes.
    CThostFtdcSettlementInfoField info{};
    copyText(info.TradingDay, rows[0]["TradingDay"]);
    copyText(info.BrokerID, textOf(req->BrokerID));
    copyText(info.InvestorID, textOf(req->InvestorID));
    copyText(info.AccountID, textOf(req->InvestorID));
    copyText(info.CurrencyID, "CNY");
    // The cut counts bytes, not characters, so a multi-byte character may be split between two
    // pieces. The receiver should join the pieces in order before decoding them. With 1200 bytes
    // the last range is 1000 to 1200.
    const std::size_t begin = k * 500, end = std::min(begin + 500, content.size());
    std::copy(content.begin() + static_cast<std::ptrdiff_t>(begin), content.begin() + static_cast<std::ptrdiff_t>(end),
              info.Content);
    // Only the final piece carries the last flag (k = 2 of 3), which tells the receiver that the
    // text is complete.
    answer(CallbackKind::OnRspQrySettlementInfo, &info, requestId, k + 1 == pieces);
  }
  return 0;
}

// Looks only at the investor's newest settlement: if that one is unconfirmed, the answer has no
// record, even when an earlier one was confirmed.
int CPaperTraderApi::ReqQrySettlementInfoConfirm(CThostFtdcQrySettlementInfoConfirmField* req, int requestId) {
  if (!req || !loggedIn_.load() || !idsMatch(req->BrokerID, req->InvestorID)) return -1;
  std::vector<SqlRow> rows;
  const bool ok = paperStore().Select(
      "SELECT ConfirmDay, ConfirmTime FROM 'SettlementData' WHERE BrokerID=? AND InvestorID=? ORDER BY TradingDay "
      "DESC LIMIT 1;",
      {brokerId_, userId_}, rows);
  // The order of the tests matters, since rows[0] exists only after the first two have passed. An
  // empty ConfirmDay marks a settlement that is stored but not yet confirmed.
  if (!ok || rows.empty() || rows[0]["ConfirmDay"].empty()) {
    answer<CThostFtdcSettlementInfoConfirmField>(CallbackKind::OnRspQrySettlementInfoConfirm, nullptr, requestId);
    return 0;
  }
  CThostFtdcSettlementInfoConfirmField c{};
  copyText(c.BrokerID, textOf(req->BrokerID));
  copyText(c.InvestorID, textOf(req->InvestorID));
  copyText(c.ConfirmDate, rows[0]["ConfirmDay"]);
  copyText(c.ConfirmTime, rows[0]["ConfirmTime"]);
  copyText(c.AccountID, textOf(req->InvestorID));
  copyText(c.CurrencyID, "CNY");
  answer(CallbackKind::OnRspQrySettlementInfoConfirm, &c, requestId);
  return 0;
}

// A simulated counter publishes no notices: each notice query has its one answer without a record.
int CPaperTraderApi::ReqQryNotice(CThostFtdcQryNoticeField* req, int requestId) {
  if (!req || !loggedIn_.load()) return -1;
  // The record type is spelled out because a bare nullptr gives the template nothing to deduce it
  // from.
  answer<CThostFtdcNoticeField>(CallbackKind::OnRspQryNotice, nullptr, requestId);
  return 0;
}

// Unlike the general notice query, this one also requires the request's broker and investor ids to
// match before it answers.
int CPaperTraderApi::ReqQryTradingNotice(CThostFtdcQryTradingNoticeField* req, int requestId) {
  if (!req || !loggedIn_.load() || !idsMatch(req->BrokerID, req->InvestorID)) return -1;
  answer<CThostFtdcTradingNoticeField>(CallbackKind::OnRspQryTradingNotice, nullptr, requestId);
  return 0;
}

}  // namespace paperCTP

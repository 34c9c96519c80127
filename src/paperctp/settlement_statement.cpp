/*
 * Builds one account's daily settlement text from a store, a template and a snapshot of the
 * contract reference tables. The printf-style template is assembled in UTF-8, converted to GBK and
 * parsed once. The section writers then query the account's rows, convert them to records and
 * append formatted lines with CRLF endings to the text in the shared context.
 * buildSettlementStatement runs the writers in print order and stops at the first one that fails,
 * leaving the reason in the context's error. Position tables are read without a date, so the text
 * must be built after positions are marked to the settlement price and before they move to the
 * next trading day.
 */
#include "paperctp/settlement_statement.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include "paperctp/paper_keys.h"
#include "paperctp/paper_matching.h"
#include "paperctp/paper_row_converters.h"
#include "paperctp/paper_texts.h"

namespace paperCTP {

namespace {

// The template values in their order (UTF-8 here; the built-in text is their GBK form).
std::vector<std::pair<const char*, std::string>> templateEntries() {
  // The writers find these lines by key, often as a prefix plus a running number, so renaming or
  // renumbering one means changing the ranges passed to appendKeys as well. A line with
  // conversions must match the arguments of its appendf call in number, order and type, because
  // the compiler cannot check a format that comes from a table. Entries with an empty value print
  // as blank lines.
  return {
      {"settlement_header1", "                                            PaperCTP系统"},
      {"settlement_header2", "                                                                    制表时间 Creation Date：%8s"},
      {"settlement_header3", std::string(100, '-')},
      {"settlement_header4", "                             交易结算单(盯市) Settlement Statement(MTM)"},
      {"settlement_header5", "客户号 Client ID：  %-16s客户名称 Client Name：%s"},
      {"settlement_header6", "日期 Date：%8s"},
      {"settlement_header7", ""},
      {"settlement_header8", ""},
      {"settlement_header9", ""},
      {"settlement_header10", ""},
      {"settlement_account_summary1", "                   资金状况  币种：人民币  Account Summary  Currency：CNY"},
      {"settlement_account_summary2", std::string(100, '-')},
      {"settlement_account_summary3", "期初结存 Balance b/f：               %13.2f  基础保证金 Initial Margin：        %13.2f"},
      {"settlement_account_summary4", "出 入 金 Deposit/Withdrawal：        %13.2f  期末结存 Balance c/f：             %13.2f"},
      {"settlement_account_summary5", "平仓盈亏 Realized P/L：              %13.2f  质 押 金 Pledge Amount：           %13.2f"},
      {"settlement_account_summary6", "持仓盯市盈亏 MTM P/L：               %13.2f  客户权益 Client Equity：：         %13.2f"},
      {"settlement_account_summary7", "期权执行盈亏 Exercise P/L：          %13.2f  货币质押保证金占用 FX Pledge Occ.：%13.2f"},
      {"settlement_account_summary8", "手 续 费 Commission：                %13.2f  保证金占用 Margin Occupied：       %13.2f"},
      {"settlement_account_summary9", "行权手续费 Exercise Fee：            %13.2f  交割保证金 Delivery Margin：       %13.2f"},
      {"settlement_account_summary10", "交割手续费 Delivery Fee：            %13.2f  多头期权市值 Market value(long)：  %13.2f"},
      {"settlement_account_summary11", "货币质入 New FX Pledge：             %13.2f  空头期权市值 Market value(short)： %13.2f"},
      {"settlement_account_summary12", "货币质出 FX Redemption：             %13.2f  市值权益 Market value(equity)：    %13.2f"},
      {"settlement_account_summary13", "质押变化金额 Chg in Pledge Amt：     %13.2f  可用资金 Fund Avail.：             %13.2f"},
      {"settlement_account_summary14", "权利金收入 Premium received：        %13.2f  风 险 度 Risk Degree：            %13.2f%%"},
      {"settlement_account_summary15", "权利金支出 Premium paid：            %13.2f  应追加资金 Margin Call：           %13.2f"},
      {"settlement_account_summary16", "运行模式 Running Mode：              %s  结算时间 Settle Time：       %s"},
      {"settlement_account_summary17", ""},
      {"settlement_deposit_withdrawal_head1", "                                        出入金明细 Deposit/Withdrawal"},
      {"settlement_deposit_withdrawal_head2", std::string(112, '-')},
      {"settlement_deposit_withdrawal_head3", "|发生日期|       出入金类型       |      入金      |      出金      |                   说明                   |"},
      {"settlement_deposit_withdrawal_head4", "|  Date  |          Type          |    Deposit     |   Withdrawal   |                   Note                   |"},
      {"settlement_deposit_withdrawal_head5", std::string(112, '-')},
      {"settlement_deposit_withdrawal_single_record1", "|%-8s|出入金                  |%16.2f|%16.2f|%-42s|"},
      {"settlement_deposit_withdrawal_end1", std::string(112, '-')},
      {"settlement_deposit_withdrawal_end2", "|共%4d条|                        |%16.2f|%16.2f|                                          |"},
      {"settlement_deposit_withdrawal_end3", std::string(112, '-')},
      {"settlement_deposit_withdrawal_end4", "出入金---Deposit/Withdrawal     银期转账---Bank-Futures Transfer    银期换汇---Bank-Futures FX Exchange"},
      {"settlement_deposit_withdrawal_end5", ""},
      {"settlement_trade_head1", "                                                              成交记录 Transaction Record"},
      {"settlement_trade_head2", std::string(183, '-')},
      {"settlement_trade_head3", "|成交日期| 交易所 |       品种       |      合约      |买/卖|   投/保    |  成交价  | 手数 |   成交额   |       开平       |  手续费  |  平仓盈亏  |     权利金收支      |  成交序号  |"},
      {"settlement_trade_head4", "|  Date  |Exchange|     Product      |   Instrument   | B/S |    S/H     |   Price  | Lots |  Turnover  |       O/C        |   Fee    |Realized P/L|Premium Received/Paid|  Trans.No. |"},
      {"settlement_trade_head5", std::string(183, '-')},
      {"settlement_trade_single_record1", "|%-8s|%-8s|%-18s|%-16s|%-5s|投          |%10.3f|%6d|%12.2f|%-18s|%10.2f|%12.2f|%21.2f|%-12s|"},
      {"settlement_trade_end1", std::string(183, '-')},
      {"settlement_trade_end2", "|共%4d条|        |                  |                      |            |          |%6d|%12.2f|                  |%10.2f|%12.2f|%21.2f|            |"},
      {"settlement_trade_end3", std::string(183, '-')},
      {"settlement_trade_end4", "能源中心---INE  上期所---SHFE   中金所---CFFEX  大商所---DCE   郑商所---CZCE   广期所---GFEX"},
      {"settlement_trade_end5", "买---Buy   卖---Sell"},
      {"settlement_trade_end6", "投---Speculation  保---Hedge  套---Arbitrage 般---General"},
      {"settlement_trade_end7", "开---Open 平---Close 平今---Close Today 强平---Forced Liquidation 平昨---Close Prev. 强减---Forced Reduction 本地强平---Local Forced Liquidation"},
      {"settlement_trade_end8", ""},
      {"settlement_position_closed_head1", "                                                         平仓明细 Position Closed"},
      {"settlement_position_closed_head2", std::string(166, '-')},
      {"settlement_position_closed_head3", "| 平仓日期 | 交易所 |       品种       |      合约      |开仓日期 |买/卖|   手数   |     开仓价    |     昨结算     |   成交价   |  平仓盈亏  |     权利金收支      |"},
      {"settlement_position_closed_head4", "|Close Date|Exchange|      Product     |   Instrument   |Open Date| B/S |   Lots   |Pos. Open Price|   Prev. Sttl   |Trans. Price|Realized P/L|Premium Received/Paid|"},
      {"settlement_position_closed_head5", std::string(166, '-')},
      {"settlement_position_closed_single_record1", "|%-10s|%-8s|%-18s|%-16s|%-9s|%-5s|%10d|%15.3f|%16.3f|%12.3f|%12.2f|%21.2f|"},
      {"settlement_position_closed_end1", std::string(166, '-')},
      {"settlement_position_closed_end2", "|共%6d条|        |                  |                |         |     |%10d|               |                |            |%12.2f|%21.2f|"},
      {"settlement_position_closed_end3", std::string(166, '-')},
      {"settlement_position_closed_end4", "能源中心---INE  上期所---SHFE   中金所---CFFEX  大商所---DCE   郑商所---CZCE   广期所---GFEX"},
      {"settlement_position_closed_end5", "买---Buy   卖---Sell"},
      {"settlement_position_closed_end6", ""},
      {"settlement_position_detail_head1", "                                              持仓明细 Positions Detail"},
      {"settlement_position_detail_head2", std::string(193, '-')},
      {"settlement_position_detail_head3", "| 交易所 |       品种       |      合约      |开仓日期 |   投/保    |买/卖|持仓量 |    开仓价     |     昨结算     |     结算价     |  浮动盈亏  |  盯市盈亏 |  保证金   |       期权市值       |"},
      {"settlement_position_detail_head4", "|Exchange|     Product      |   Instrument   |Open Date|    S/H     | B/S |Positon|Pos. Open Price|   Prev. Sttl   |Settlement Price| Accum. P/L |  MTM P/L  |  Margin   | Market Value(Options)|"},
      {"settlement_position_detail_head5", std::string(193, '-')},
      {"settlement_position_detail_single_record1", "|%-8s|%-18s|%-16s|%9s|投          |%-5s|%7d|%15.3f|%16.3f|%16.3f|%12.2f|%11.2f|%11.2f|%22.2f|"},
      {"settlement_position_detail_end1", std::string(193, '-')},
      {"settlement_position_detail_end2", "|共%4d条|                  |                |         |            |     |%7d|               |                |                |%12.2f|%11.2f|%11.2f|%22.2f|"},
      {"settlement_position_detail_end3", std::string(193, '-')},
      {"settlement_position_detail_end4", "能源中心---INE  上期所---SHFE   中金所---CFFEX  大商所---DCE   郑商所---CZCE   广期所---GFEX"},
      {"settlement_position_detail_end5", "买---Buy   卖---Sell"},
      {"settlement_position_detail_end6", "投---Speculation  保---Hedge  套---Arbitrage 般---General"},
      {"settlement_position_detail_end7", ""},
      {"settlement_position_head1", "                                                         持仓汇总 Positions"},
      {"settlement_position_head2", std::string(198, '-')},
      {"settlement_position_head3", "|       品种       |      合约      |    买持     |    买均价   |     卖持     |    卖均价    |  昨结算  |  今结算  |持仓盯市盈亏|  保证金占用   |  投/保     |   多头期权市值   |   空头期权市值    |"},
      {"settlement_position_head4", "|      Product     |   Instrument   |  Long Pos.  |Avg Buy Price|  Short Pos.  |Avg Sell Price|Prev. Sttl|Sttl Today|  MTM P/L   |Margin Occupied|    S/H     |Market Value(Long)|Market Value(Short)|"},
      {"settlement_position_head5", std::string(198, '-')},
      {"settlement_position_single_record1", "|%-18s|%-16s|%13d|%13.3f|%14d|%14.3f|%10.3f|%10.3f|%12.2f|%15.2f|投          |%18.2f|%19.2f|"},
      {"settlement_position_end1", std::string(198, '-')},
      {"settlement_position_end2", "|共%6d条        |                |%13d|             |%14d|              |          |          |%12.2f|%15.2f|            |%18.2f|%19.2f|"},
      {"settlement_position_end3", std::string(198, '-')},
      {"settlement_position_end4", ""},
      {"settlement_position_end5", ""},
      {"settlement_position_end6", ""},
      {"settlement_position_end7", ""},
      {"settlement_position_end8", ""},
  };
}

// Limits formatted lines only; separators and headings go through appendRaw and may be longer.
constexpr std::size_t kLineBuffer = 512;

// Copies the line without reading it as a format, so a percent sign comes out as it stands. Lines
// with conversions, or with a doubled percent sign, have to go through appendf.
void appendRaw(std::string& out, const std::string& line) {
  out += line;
  out += "\r\n";
}

// One template line formatted into the 512-byte line buffer. The format is taken by value (a
// pointer): va_start on a reference parameter is undefined.
void appendf(std::string& out, const char* format, ...) {
  // A result longer than 511 bytes is cut by vsnprintf, which still terminates it. The line ending
  // is added afterwards from outside the buffer, so even a cut line ends in CRLF.
  char buf[kLineBuffer];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  out += buf;
  out += "\r\n";
}

// Both ends are included: prefix "settlement_header" with 7 and 10 writes the four lines
// settlement_header7 to settlement_header10. A number without a template entry yields a blank
// line, not an error.
void appendKeys(StatementContext& ctx, const char* prefix, int first, int last) {
  for (int i = first; i <= last; ++i) appendRaw(ctx.text, ctx.tpl[std::string(prefix) + std::to_string(i)]);
}

// For tables that keep rows of many days. The values are bound by position, so the SQL must have
// exactly three question marks in the order broker, investor, day; the name of the day column is
// up to the query (TradingDay for trades, CloseDate for closings).
bool selectRows(StatementContext& ctx, const std::string& sql, std::vector<SqlRow>& rows) {
  if (ctx.store.Select(sql, {ctx.brokerId, ctx.investorId, ctx.tradingDay}, rows)) return true;
  ctx.error = "query failed: " + sql;
  return false;
}

// For the position tables, which are read as they stand now: two question marks, broker then
// investor, and no day. Calling this after the roll-over would describe the next day's books under
// the old date.
bool selectAccountRows(StatementContext& ctx, const std::string& sql, std::vector<SqlRow>& rows) {
  if (ctx.store.Select(sql, {ctx.brokerId, ctx.investorId}, rows)) return true;
  ctx.error = "query failed: " + sql;
  return false;
}

// Passes the context's error text to the converter, so a row that cannot be converted fails the
// statement in the same way as a failed query.
template <class Record, class Convert>
bool convertAll(StatementContext& ctx, const std::vector<SqlRow>& rows, Convert convert, std::vector<Record>& out) {
  return convertStoredRows(rows, convert, out, ctx.error);
}

// The view points at the caller's own character, hence the reference parameter: a by-value
// parameter would be gone before the view is used. Do not keep the result longer than the record
// it came from.
std::string_view charText(const char& c) { return std::string_view(&c, 1); }
// A string_view need not end in a zero byte, while %s needs one. The writers therefore copy
// through this before calling c_str(); the temporary string lives until the end of the full
// appendf call.
std::string text(std::string_view v) { return std::string(v); }

// What a statement row shows of its contract: the instrument's exchange, the product's name and the
// contract multiplier when the reference tables know them, else what the row itself tells (its
// exchange; the product id, or the contract code's letters, in place of the name; no multiplier).
struct RowContract {
  std::string exchange;
  std::string product;
  double multiplier = 0;  // 0: unknown, so no turnover and no average price
  bool option = false;    // an option, valued at its settlement price
};

// What lots of a contract are worth at a price: an option's value, 0 for any other contract (and for
// one the tables do not know).
double optionValue(const RowContract& c, double price, int volume) { return c.option ? price * volume * c.multiplier : 0.0; }

// The product is reached through the instrument, so an instrument missing from the tables also
// loses its product name, multiplier and option flag, even if the product itself is listed. The
// line is still printed with what the id and the row can tell.
RowContract rowContract(const StatementReference& reference, std::string_view instrumentId, std::string_view rowExchange) {
  RowContract c;
  const CThostFtdcInstrumentField* inst = reference.instrument(instrumentId);
  const CThostFtdcProductField* product = inst != nullptr ? reference.product(textOf(inst->ProductID)) : nullptr;
  // The instrument's own exchange wins over the one stored in the row, which serves only when the
  // instrument is unknown.
  c.exchange = exchangeShortName(inst != nullptr ? textOf(inst->ExchangeID) : rowExchange);
  if (product != nullptr && !textOf(product->ProductName).empty()) {
    c.product = text(textOf(product->ProductName));
  } else if (inst != nullptr && !textOf(inst->ProductID).empty()) {
    c.product = text(textOf(inst->ProductID));
  } else {
    // Takes the leading letters: "rb2410" gives "rb". An id that starts with a digit has none, so
    // the whole id is shown and the column is not left blank. The cast to unsigned char is
    // required because isalpha is undefined for negative char values.
    std::size_t letters = 0;
    while (letters < instrumentId.size() && std::isalpha(static_cast<unsigned char>(instrumentId[letters]))) ++letters;
    c.product = text(instrumentId.substr(0, letters > 0 ? letters : instrumentId.size()));
  }
  // Without an instrument the multiplier stays 0 and the option flag false, which later turns
  // turnover, average prices and option values into 0.00.
  if (inst != nullptr) {
    c.multiplier = inst->VolumeMultiple;
    c.option = isOptionClass(inst->ProductClass);
  }
  return c;
}

// The account's open positions summed per instrument (ids ascending as text), each option side valued
// at its rows' settlement prices.
struct PositionSum {
  int longVolume = 0, shortVolume = 0;
  // Costs, profit and margin are sums over the rows, but settlement and preSettlement are prices
  // and hold the value of the row read last. That suits one contract's rows, which share the same
  // prices.
  double longCost = 0, shortCost = 0, profit = 0, margin = 0, settlement = 0, preSettlement = 0;
  double longValue = 0, shortValue = 0;
  RowContract contract;
};

// Used by both the account summary and the position table, so the option values in the two
// sections come from the same calculation. An instrument can have several rows, for example one
// per side, and they all fall into one entry.
bool sumPositions(StatementContext& ctx, std::map<std::string, PositionSum>& byInstrument) {
  byInstrument.clear();
  std::vector<SqlRow> rows;
  if (!selectAccountRows(ctx,
                         "SELECT * FROM 'CThostFtdcInvestorPositionField' WHERE BrokerID=? AND InvestorID=? AND "
                         "Position <> 0;",
                         rows))
    return false;
  std::vector<CThostFtdcInvestorPositionField> positions;
  if (!convertAll(ctx, rows, convertInvestorPositionRow, positions)) return false;
  for (const auto& p : positions) {
    const std::string id(textOf(p.InstrumentID));
    // try_emplace creates a zeroed sum the first time an id is seen and returns the existing one
    // afterwards. The added flag limits the contract lookup to that first row.
    auto [it, added] = byInstrument.try_emplace(id);
    PositionSum& s = it->second;
    if (added) s.contract = rowContract(ctx.reference, id, textOf(p.ExchangeID));
    // Valued row by row at that row's own price, before the side is known. An option row of 3 lots
    // at 50 with multiplier 10 gives 50 * 3 * 10 = 1500; a future gives 0.
    const double value = optionValue(s.contract, p.SettlementPrice, p.Position);
    // '2' is CTP's code for a long position. Any other direction is added to the short side, so a
    // net row ('1') would be counted there as well.
    if (p.PosiDirection == '2') {
      s.longVolume += p.Position;
      s.longCost += p.PositionCost;
      s.longValue += value;
    } else {
      s.shortVolume += p.Position;
      s.shortCost += p.PositionCost;
      s.shortValue += value;
    }
    s.profit += p.PositionProfit;
    s.margin += p.UseMargin;
    s.settlement = p.SettlementPrice;
    s.preSettlement = p.PreSettlementPrice;
  }
  return true;
}

}  // namespace

// Joins the entries as "key=_value" lines. Many values begin with blanks that place a heading, and
// some are empty; the underscore gives every value a visible first character, so neither the
// blanks nor the empty lines depend on how the properties reader treats space after the equals
// sign. loadStatementTemplate takes it off again, so the two must change together.
const std::string& StatementTemplate::builtInText() {
  static const std::string gbk = [] {
    std::string utf8;
    for (const auto& [key, value] : templateEntries()) {
      utf8 += key;
      utf8 += "=_";
      utf8 += value;
      utf8 += "\n";
    }
    // The conversion comes before any formatting because printf widths count bytes. In GBK a
    // Chinese character takes two bytes and two columns of a fixed-width font, so padded fields
    // line up with the headings; in UTF-8 it would take three bytes and the columns would drift.
    return utf8ToGbk(utf8);
  }();
  return gbk;
}

// Returns a reference to one shared empty string for an unknown key, so callers may use c_str() on
// the result without a check. A mistyped key shows up as a blank line in the statement.
const std::string& StatementTemplate::operator[](std::string_view key) const {
  static const std::string empty;
  auto it = values_.find(key);
  return it == values_.end() ? empty : it->second;
}

// The parsed template is a function-local static: it is built on the first call, initialised once
// even if several threads arrive together, and shared read-only from then on.
const StatementTemplate& loadStatementTemplate() {
  static const StatementTemplate tpl = [] {
    StatementTemplate t;
    Properties props;
    std::istringstream in(StatementTemplate::builtInText());
    props.load(in);
    // Walks the entry list again for its keys, so every key the writers can ask for gets a value,
    // whatever else the properties hold.
    for (const auto& [key, value] : templateEntries()) {
      std::string v = props.get(key, "");
      // Removes exactly the one marker character added by builtInText and keeps the blanks behind
      // it: "_  Date" becomes "  Date". A marker alone becomes an empty line.
      if (!v.empty()) v.erase(0, 1);
      t.values_.emplace(key, std::move(v));
    }
    return t;
  }();
  return tpl;
}

// Collects instruments and products once, so all sections of a statement resolve contracts against
// the same data even if the live tables change meanwhile.
StatementReference StatementReference::current() {
  StatementReference r;
  r.instruments = instrumentsSnapshot();
  for (const auto& p : productsSnapshot()) r.products.emplace(std::string(textOf(p.ProductID)), p);
  return r;
}

// Null means the id is unknown, and callers must check for it. The pointer leads into this
// object's table, so it is good only while the reference object lives and its table is unchanged.
const CThostFtdcInstrumentField* StatementReference::instrument(std::string_view id) const {
  auto i = instruments.find(id);
  return i == instruments.end() ? nullptr : &i->second;
}

const CThostFtdcProductField* StatementReference::product(std::string_view id) const {
  auto p = products.find(id);
  return p == products.end() ? nullptr : &p->second;
}

// Appends to the context's text without clearing it, so each account has to start with an empty
// one. It cannot fail and returns true only to fit into the chain in buildSettlementStatement.
bool writeStatementHeader(StatementContext& ctx) {
  const StatementTemplate& t = ctx.tpl;
  appendRaw(ctx.text, t["settlement_header1"]);
  appendf(ctx.text, t["settlement_header2"].c_str(), ctx.tradingDay.c_str());
  appendRaw(ctx.text, t["settlement_header3"]);
  appendRaw(ctx.text, t["settlement_header4"]);
  // The investor id fills both fields, the client id and the client name.
  appendf(ctx.text, t["settlement_header5"].c_str(), ctx.investorId.c_str(), ctx.investorId.c_str());
  appendf(ctx.text, t["settlement_header6"].c_str(), ctx.tradingDay.c_str());
  appendKeys(ctx, "settlement_header", 7, 10);
  return true;
}

// Runs its two queries before writing anything, so a failure here adds no part of the summary to
// the text.
bool writeAccountSummary(StatementContext& ctx, const CThostFtdcTradingAccountField& a) {
  // Premium received: the positive cash flows of the day's trades.
  std::vector<SqlRow> rows;
  if (!selectRows(ctx,
                  "SELECT SUM(CashIn) AS positiveCashIn FROM 'CThostFtdcTradeField' WHERE BrokerID=? AND "
                  "InvestorID=? AND TradingDay=? AND CashIn > 0;",
                  rows))
    return false;
  double received = 0;
  if (!rows.empty()) {
    // SQL's SUM over no rows is NULL, not 0, so a day without premium income still returns a row
    // but no number. An empty or non-numeric text leaves the amount at 0.
    const std::string& v = rows.front()["positiveCashIn"];
    char* end = nullptr;
    const double parsed = std::strtod(v.c_str(), &end);
    if (!v.empty() && end != v.c_str()) received = parsed;
  }
  // The risk degree of an account without equity: fully at risk when it holds margin, else none.
  double risk;
  // With a margin of 25000 and equity of 100000 the degree is 25.00 percent. The 1e-8 threshold
  // keeps rounding leftovers from being treated as equity and used as a divisor; zero or negative
  // equity takes the other branch.
  if (a.Balance > 1e-8) risk = a.CurrMargin * 100 / a.Balance;
  else risk = a.CurrMargin > 1e-8 ? 100.0 : 0.0;
  // The shortfall as a positive amount: available funds of -1500 give a margin call of 1500, and
  // anything from zero up gives none.
  const double marginCall = a.Available < -1e-8 ? -a.Available : 0.0;
  // The options held, long and short, at the day's settlement prices; market-value equity counts
  // the long ones in and the short ones out of the client's equity.
  std::map<std::string, PositionSum> positions;
  if (!sumPositions(ctx, positions)) return false;
  double longValue = 0, shortValue = 0;
  for (const auto& [id, s] : positions) {
    longValue += s.longValue;
    shortValue += s.shortValue;
  }

  const StatementTemplate& t = ctx.tpl;
  appendRaw(ctx.text, t["settlement_account_summary1"]);
  appendRaw(ctx.text, t["settlement_account_summary2"]);
  // The constants must be written 0.0, not 0: in a variable argument list an int is not converted
  // to the double that %13.2f reads, and the behaviour would be undefined. Here and below they
  // fill the columns for which no amount is computed.
  appendf(ctx.text, t["settlement_account_summary3"].c_str(), a.PreBalance, 0.0);
  appendf(ctx.text, t["settlement_account_summary4"].c_str(), a.Deposit - a.Withdraw, a.Balance);
  appendf(ctx.text, t["settlement_account_summary5"].c_str(), a.CloseProfit, 0.0);
  appendf(ctx.text, t["settlement_account_summary6"].c_str(), a.PositionProfit, a.Balance);
  appendf(ctx.text, t["settlement_account_summary7"].c_str(), 0.0, 0.0);
  appendf(ctx.text, t["settlement_account_summary8"].c_str(), a.Commission, a.CurrMargin);
  appendf(ctx.text, t["settlement_account_summary9"].c_str(), 0.0, 0.0);
  appendf(ctx.text, t["settlement_account_summary10"].c_str(), 0.0, longValue);
  appendf(ctx.text, t["settlement_account_summary11"].c_str(), 0.0, shortValue);
  // With a balance of 100000, long options worth 1500 and short options worth 600, this prints
  // 100900.00.
  appendf(ctx.text, t["settlement_account_summary12"].c_str(), 0.0, a.Balance + longValue - shortValue);
  appendf(ctx.text, t["settlement_account_summary13"].c_str(), 0.0, a.Available);
  appendf(ctx.text, t["settlement_account_summary14"].c_str(), received, risk);
  // The template line ends in a doubled percent sign, which vsnprintf turns into the single one
  // printed after the risk degree.
  appendf(ctx.text, t["settlement_account_summary15"].c_str(), a.CashIn - received, marginCall);
  // The account's net premium less the part received leaves the part paid, which therefore prints
  // as zero or a negative number: net 500 with 800 received gives -300.00.
  appendf(ctx.text, t["settlement_account_summary16"].c_str(), ctx.mode == BACKTEST_MODE ? "BACKTEST_MODE" : "REALTIME_MODE",
          ctx.writtenAt.c_str());
  appendRaw(ctx.text, t["settlement_account_summary17"]);
  return true;
}

// A day without trades leaves the section out entirely, heading included, and that counts as
// success. The same holds for the three sections that follow.
bool writeTradeRecords(StatementContext& ctx) {
  std::vector<SqlRow> rows;
  if (!selectRows(ctx,
                  "SELECT * FROM 'CThostFtdcTradeField' WHERE BrokerID=? AND InvestorID=? AND TradingDay=? "
                  "ORDER BY TradeID ASC;",
                  rows))
    return false;
  if (rows.empty()) return true;
  std::vector<LocalTradeField> trades;
  if (!convertAll(ctx, rows, convertTradeRow, trades)) return false;
  const StatementTemplate& t = ctx.tpl;
  appendKeys(ctx, "settlement_trade_head", 1, 5);
  int volume = 0;
  double turnover = 0, commission = 0, closeProfit = 0, cashIn = 0;
  for (const auto& tr : trades) {
    const RowContract c = rowContract(ctx.reference, textOf(tr.InstrumentID), textOf(tr.ExchangeID));
    // Two lots at 3500 with multiplier 10 make a turnover of 70000. With an unknown contract the
    // multiplier is 0, so the line and its share of the total show 0.00.
    const double value = tr.Volume * tr.Price * c.multiplier;
    // The date column takes the context's trading day, which the query has already required of the
    // row.
    appendf(ctx.text, t["settlement_trade_single_record1"].c_str(), ctx.tradingDay.c_str(), c.exchange.c_str(),
            c.product.c_str(), text(textOf(tr.InstrumentID)).c_str(),
            directionText(charText(tr.Direction)).c_str(), tr.Price, tr.Volume, value,
            offsetFlagText(charText(tr.OffsetFlag)).c_str(), tr.Commission, tr.CloseProfit, tr.CashIn,
            text(textOf(tr.TradeID)).c_str());
    volume += tr.Volume;
    turnover += value;
    commission += tr.Commission;
    closeProfit += tr.CloseProfit;
    cashIn += tr.CashIn;
  }
  appendRaw(ctx.text, t["settlement_trade_end1"]);
  // The count is cast because %4d reads an int while size() is a size_t, which may be wider. The
  // totals must follow the order of the columns in settlement_trade_end2.
  appendf(ctx.text, t["settlement_trade_end2"].c_str(), static_cast<int>(trades.size()), volume, turnover, commission,
          closeProfit, cashIn);
  appendKeys(ctx, "settlement_trade_end", 3, 8);
  return true;
}

// Selects by the day of closing, so a lot opened on an earlier day appears in the statement of the
// day it was closed, with its own open date beside it.
bool writeClosedPositions(StatementContext& ctx) {
  std::vector<SqlRow> rows;
  if (!selectRows(ctx, "SELECT * FROM 'CloseDetail' WHERE BrokerID=? AND InvestorID=? AND CloseDate=?;", rows))
    return false;
  if (rows.empty()) return true;
  std::vector<CloseDetail> closed;
  if (!convertAll(ctx, rows, convertCloseDetailRow, closed)) return false;
  const StatementTemplate& t = ctx.tpl;
  appendKeys(ctx, "settlement_position_closed_head", 1, 5);
  int volume = 0;
  double closeProfit = 0, cashIn = 0;
  for (const auto& c : closed) {
    const RowContract rc = rowContract(ctx.reference, textOf(c.InstrumentID), textOf(c.ExchangeID));
    appendf(ctx.text, t["settlement_position_closed_single_record1"].c_str(), text(textOf(c.CloseDate)).c_str(),
            rc.exchange.c_str(), rc.product.c_str(),
            text(textOf(c.InstrumentID)).c_str(), text(textOf(c.OpenDate)).c_str(),
            directionText(charText(c.Direction)).c_str(), c.CloseVolume, c.OpenPrice, c.PreSettlementPrice,
            c.ClosePrice, c.CloseProfit, c.CashIn);
    volume += c.CloseVolume;
    closeProfit += c.CloseProfit;
    cashIn += c.CashIn;
  }
  appendRaw(ctx.text, t["settlement_position_closed_end1"]);
  appendf(ctx.text, t["settlement_position_closed_end2"].c_str(), static_cast<int>(closed.size()), volume, closeProfit, cashIn);
  appendKeys(ctx, "settlement_position_closed_end", 3, 6);
  return true;
}

// Lists the open lots one record at a time, where writePositionSummary merges them per contract.
// Records with volume 0 are filtered out in the query, so they affect neither the lines nor the
// count.
bool writePositionDetails(StatementContext& ctx) {
  std::vector<SqlRow> rows;
  if (!selectAccountRows(ctx,
                         "SELECT * FROM 'CThostFtdcInvestorPositionDetailField' WHERE BrokerID=? AND InvestorID=? "
                         "AND Volume <> 0;",
                         rows))
    return false;
  if (rows.empty()) return true;
  std::vector<CThostFtdcInvestorPositionDetailField> details;
  if (!convertAll(ctx, rows, convertPositionDetailRow, details)) return false;
  const StatementTemplate& t = ctx.tpl;
  appendKeys(ctx, "settlement_position_detail_head", 1, 5);
  int volume = 0;
  double byTrade = 0, byDate = 0, margin = 0, value = 0;
  for (const auto& d : details) {
    const RowContract c = rowContract(ctx.reference, textOf(d.InstrumentID), textOf(d.ExchangeID));
    const double lotValue = optionValue(c, d.SettlementPrice, d.Volume);
    appendf(ctx.text, t["settlement_position_detail_single_record1"].c_str(), c.exchange.c_str(), c.product.c_str(),
            text(textOf(d.InstrumentID)).c_str(),
            text(textOf(d.OpenDate)).c_str(), directionText(charText(d.Direction)).c_str(), d.Volume, d.OpenPrice,
            d.LastSettlementPrice, d.SettlementPrice, d.PositionProfitByTrade, d.PositionProfitByDate, d.Margin, lotValue);
    volume += d.Volume;
    // Two different profits are totalled side by side: by trade goes under accumulated P/L, by
    // date under mark-to-market P/L. Swapping them would still format cleanly, as both are
    // doubles.
    byTrade += d.PositionProfitByTrade;
    byDate += d.PositionProfitByDate;
    margin += d.Margin;
    value += lotValue;
  }
  appendRaw(ctx.text, t["settlement_position_detail_end1"]);
  appendf(ctx.text, t["settlement_position_detail_end2"].c_str(), static_cast<int>(details.size()), volume, byTrade, byDate,
          margin, value);
  appendKeys(ctx, "settlement_position_detail_end", 3, 7);
  return true;
}

// Prints one line per instrument with both sides on it, in the map's order of ids. The count in
// the closing line is therefore the number of contracts, not of position rows.
bool writePositionSummary(StatementContext& ctx) {
  std::map<std::string, PositionSum> byInstrument;
  if (!sumPositions(ctx, byInstrument)) return false;
  if (byInstrument.empty()) return true;
  const StatementTemplate& t = ctx.tpl;
  appendKeys(ctx, "settlement_position_head", 1, 5);
  int longTotal = 0, shortTotal = 0;
  double profit = 0, margin = 0, longValue = 0, shortValue = 0;
  for (const auto& [id, s] : byInstrument) {
    const RowContract& c = s.contract;
    const double vm = c.multiplier;
    // Cost includes the multiplier, so dividing by multiplier times lots brings it back to a
    // price: 70200 / (10 * 2) = 3510. A side without lots, or a contract with an unknown
    // multiplier, shows 0 and avoids a division by zero.
    const double avgBuy = s.longVolume != 0 && vm > 0 ? s.longCost / (vm * s.longVolume) : 0.0;
    const double avgSell = s.shortVolume != 0 && vm > 0 ? s.shortCost / (vm * s.shortVolume) : 0.0;
    appendf(ctx.text, t["settlement_position_single_record1"].c_str(), c.product.c_str(), id.c_str(),
            s.longVolume, avgBuy, s.shortVolume, avgSell, s.preSettlement, s.settlement, s.profit, s.margin, s.longValue,
            s.shortValue);
    longTotal += s.longVolume;
    shortTotal += s.shortVolume;
    profit += s.profit;
    margin += s.margin;
    longValue += s.longValue;
    shortValue += s.shortValue;
  }
  appendRaw(ctx.text, t["settlement_position_end1"]);
  appendf(ctx.text, t["settlement_position_end2"].c_str(), static_cast<int>(byInstrument.size()), longTotal, shortTotal, profit,
          margin, longValue, shortValue);
  appendKeys(ctx, "settlement_position_end", 3, 8);
  return true;
}

// The order of the calls is the order of the printed sections, and && skips the rest after a
// failure. On false the text may already hold the earlier sections, so the caller must discard it
// and read the context's error.
bool buildSettlementStatement(StatementContext& ctx, const CThostFtdcTradingAccountField& account) {
  return writeStatementHeader(ctx) && writeAccountSummary(ctx, account) && writeTradeRecords(ctx) &&
         writeClosedPositions(ctx) && writePositionDetails(ctx) && writePositionSummary(ctx);
}

}  // namespace paperCTP

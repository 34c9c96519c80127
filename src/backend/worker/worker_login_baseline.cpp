// The broker's baseline at set-up (login thread, before the run loop): the funds, positions, today's
// trades and today's orders are queried in that order and logged, the positions written into the
// position slots and checked against the day-start positions plus today's trades, the orders
// reconciled with the program's own books; then the settlement text, the ledger initialised from all
// of it and compared with the broker's figures, and the first publication of funds, positions and
// orders. Afterwards the one-time import of broker positions as strategies and the strategy and
// position check. Differences are reported, never corrected.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "backend/account_ledger.h"
#include "backend/account_query_thread.h"
#include "backend/position_reconcile.h"
#include "backend/position_update.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_paper_day.h"
#include "backend/worker/worker_text.h"
#include "backend/worker/worker_events.h"
#include "core/backend_total_log.h"
#include "core/byte_fields.h"
#include "core/china_time.h"
#include "core/trace_print_utf8.h"
#include "db/program_database.h"
#include "db/trade_account_data.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/exchange_type.h"

namespace {

constexpr std::size_t kSettlementHeadBytes = 500;

bool isCombination(const char* code, std::size_t cap) { return std::memchr(code, '&', strnlen(code, cap)) != nullptr; }

}  // namespace

QKBalanceUpdate ledgerFundsOf(const QKAccountData& a) {
  QKBalanceUpdate b;
  std::memset(&b, 0, sizeof b);
  std::memcpy(b.accountId, a.AccountID, sizeof b.accountId);
  b.accountId[sizeof b.accountId - 1] = '\0';
  b.preBalance = a.PreBalance;
  b.balance = a.Balance;
  b.available = a.Available;
  b.frozenMargin = a.FrozenMargin;
  b.currMargin = a.CurrMargin;
  b.withdraw = a.Withdraw;
  b.deposit = a.Deposit;
  b.positionProfit = a.PositionProfit;
  b.closeProfit = a.CloseProfit;
  b.commission = a.Commission;
  b.preCredit = a.PreCredit;
  b.credit = a.Credit;
  b.preMortgage = a.PreMortgage;
  b.mortgage = a.Mortgage;
  b.frozenCommission = a.FrozenCommission;
  b.frozenCash = a.FrozenCash;
  return b;
}

bool CTPAccountWorker::runLoginBaseline(int64_t nowSeconds) {
  if (account_ == nullptr || !queryThread_ || !queryThread_->hasTrader()) return false;
  char line[1024];
  auto fail = [&](const char* format) {
    std::snprintf(line, sizeof line, format, nowBeijingText());
    writeAccountLogLine(line);
    return false;
  };

  // Funds.
  const std::optional<QKAccountData> funds = queryThread_->queryTradingAccount();
  if (!funds) return fail("%s setup().query_account return empty —— 资金基线拿不到, 账户启动失败.");
  fundsBaseline_ = *funds;
  const QKAccountData& f = fundsBaseline_;
  writeAccountLogLine("\n=====查询投资者资金账户成功 (v2)=====");
  std::snprintf(line, sizeof line, "投资者账号： \t%s", fieldText(f.AccountID, sizeof f.AccountID).c_str());
  writeAccountLogLine(line);
  std::snprintf(line, sizeof line, "可用资金： \t%.2f", f.Available);
  writeAccountLogLine(line);
  std::snprintf(line, sizeof line, "当前保证金: \t%.2f", f.CurrMargin);
  writeAccountLogLine(line);
  std::snprintf(line, sizeof line, "平仓盈亏： \t%.2f", f.CloseProfit);
  writeAccountLogLine(line);
  std::snprintf(line, sizeof line, "[柜台全字段] 上日权益=%.2f 当前权益=%.2f 持仓盈亏=%.2f 手续费=%.2f 入金=%.2f 出金=%.2f",
                f.PreBalance, f.Balance, f.PositionProfit, f.Commission, f.Deposit, f.Withdraw);
  writeAccountLogLine(line);
  std::snprintf(line, sizeof line,
                "[柜台全字段] 冻结保证金=%.2f 冻结手续费=%.2f 冻结权利金=%.2f 质押(昨/今)=%.2f/%.2f 信用(昨/今)=%.2f/%.2f",
                f.FrozenMargin, f.FrozenCommission, f.FrozenCash, f.PreMortgage, f.Mortgage, f.PreCredit, f.Credit);
  writeAccountLogLine(line);
  std::snprintf(line, sizeof line, "[柜台校验] 权益-保证金-冻结=%.2f (应≈柜台可用 %.2f)",
                f.Balance - f.CurrMargin - f.FrozenMargin - f.FrozenCommission - f.FrozenCash, f.Available);
  writeAccountLogLine(line);

  // Positions.
  std::vector<QKPositionData> rows;
  AccountQueryContext positions;
  positions.output = &rows;
  positions.collector = &appendRecord<QKPositionData>;
  if (!queryThread_->retryQuery(kQueryPositions, "", &positions))
    return fail("%s setup().query_positions 失败 —— 持仓账本拿不到, 账户启动失败.");
  std::snprintf(line, sizeof line, "%s [柜台持仓查询] 共 %zu 条", nowBeijingText(), rows.size());
  writeAccountLogLine(line);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const QKPositionData& p = rows[i];
    std::snprintf(line, sizeof line,
                  "%s [柜台持仓查询] #%zu %s@%s %s 总=%d(昨=%d 今=%d 日初昨=%d) 持仓成本=%.2f 开仓成本=%.2f 持仓盈亏=%.2f "
                  "平仓盈亏=%.2f 占用保证金=%.2f 结算价=%.4f 冻结=%d",
                  nowBeijingText(), i, fieldText(p.InstrumentID, sizeof p.InstrumentID).c_str(),
                  fieldText(p.ExchangeID, sizeof p.ExchangeID).c_str(),
                  p.direction == 0 ? "多" : "空", p.position, p.yesterdayPosition, p.TodayPosition, p.YdPosition,
                  p.PositionCost, p.OpenCost, p.PositionProfit, p.CloseProfit, p.UseMargin, p.SettlementPrice, p.frozen);
    writeAccountLogLine(line);
  }
  applyBrokerPositions(account_->id, rows);
  if (exchangeType() == static_cast<uint8_t>(ExchangeType::SOPT)) queryCombPositionsAtLogin();

  // Today's trades.
  std::vector<QKTradeData> trades;
  AccountQueryContext tradeQuery;
  tradeQuery.output = &trades;
  tradeQuery.collector = &appendRecord<QKTradeData>;
  if (!queryThread_->retryQuery(kQueryTrades, "", &tradeQuery))
    return fail("%s setup().query_trades 失败 —— 当日成交流水拿不到, 账户启动失败.");
  trades_ = trades;
  std::snprintf(line, sizeof line, "%s [柜台成交查询] 共 %zu 条", nowBeijingText(), trades.size());
  writeAccountLogLine(line);
  for (std::size_t i = 0; i < trades.size(); ++i) {
    const QKTradeData& t = trades[i];
    std::snprintf(line, sizeof line, "%s [柜台成交查询] #%zu %s@%s %s %s %d手@%.4f %s %s trade_id=%s ref=%s sysid=%s",
                  nowBeijingText(), i, fieldText(t.InstrumentID, sizeof t.InstrumentID).c_str(),
                  fieldText(t.ExchangeID, sizeof t.ExchangeID).c_str(), t.direction == 0 ? "买" : "卖",
                  orderOffsetText(t.offsetFlag), t.Volume, t.Price, fieldText(t.TradeDate, sizeof t.TradeDate).c_str(),
                  fieldText(t.TradeTime, sizeof t.TradeTime).c_str(), fieldText(t.TradeID, sizeof t.TradeID).c_str(),
                  fieldText(t.OrderRef, sizeof t.OrderRef).c_str(), fieldText(t.OrderSysID, sizeof t.OrderSysID).c_str());
    writeAccountLogLine(line);
  }

  // Day-start positions plus today's trades against the queried positions.
  std::vector<QKPositionUpdate> updates;
  updates.reserve(rows.size());
  for (const QKPositionData& p : rows) updates.push_back(positionUpdateFromBroker(p));
  std::string report;
  const int differing = reconcilePositionsWithTrades(updates, trades, &report);
  if (differing == 0) {
    std::snprintf(line, sizeof line, "%s 持仓对账一致(昨仓+当日成交回放==查询)", nowBeijingText());
    writeAccountLogLine(line);
  } else {
    // The trader reads each differing position on a line of its own, without the report's tag.
    std::string detail;
    for (std::size_t at = 0; at < report.size();) {
      std::size_t end = report.find('\n', at);
      if (end == std::string::npos) end = report.size();
      std::string row = report.substr(at, end - at);
      const std::string tag = "[POS-RECONCILE] ";
      if (row.compare(0, tag.size(), tag) == 0) row.erase(0, tag.size());
      if (!row.empty()) detail += "  " + row + "\n";
      at = end + 1;
    }
    TracePrintUtf8("%s", report.c_str());
    std::string text = std::string(nowBeijingText()) + " 持仓对账不一致 " + std::to_string(differing) +
                       " 条(昨仓+当日成交回放 vs 柜台查询):\n" + detail;
    writeAccountLogLine(text.c_str());
    std::snprintf(line, sizeof line, "持仓对账不一致 %d 条(昨仓+当日成交回放 vs 查询, 详见日志文件)", differing);
    writeOperationLog(nullptr, nullptr, 3, line);
  }

  // Today's orders.
  bool ordersOk = false;
  std::vector<QKOrderData> orders = queryThread_->queryOrders("", &ordersOk);
  if (!ordersOk) return fail("%s setup().query_orders 失败 —— 今日委托拿不到, 账户启动失败.");
  reconcileLoginOrders(std::move(orders), nowSeconds);

  // Settlement text and the ledger.
  const std::string statement = queryThread_->querySettlementText();
  settlementHead_ = statement.substr(0, std::min(statement.size(), kSettlementHeadBytes));
  TracePrintUtf8("[资金初始化] 结算单拼接: 全文 %d 字节(缓存首 %d 字节)\n", static_cast<int>(statement.size()),
                 static_cast<int>(settlementHead_.size()));
  AccountLedger* ledger = account_->ledger();
  if (ledger != nullptr) {
    ledger->init(ledgerFundsOf(f), statement, updates, trades);
    frozenFundsBooksTaken();
    ledger->rebuildMargin();
    ledger->recomputeEquity();
    const double brokerStatic = f.PreBalance + f.Deposit - f.Withdraw;
    std::snprintf(line, sizeof line,
                  "%s [登录对账] 分量(我方/柜台): 静态=%.2f/%.2f 平仓盈亏=%.2f/%.2f 持仓盈亏=%.2f/%.2f 手续费=%.2f/%.2f "
                  "保证金=%.2f/%.2f 可用=%.2f/%.2f",
                  nowBeijingText(), ledger->m_staticEquity, brokerStatic, ledger->m_closeProfit, f.CloseProfit,
                  ledger->m_positionProfit, f.PositionProfit, ledger->m_commission, f.Commission, ledger->m_margin,
                  f.CurrMargin, ledger->m_available, f.Available);
    writeAccountLogLine(line);
    std::snprintf(line, sizeof line,
                  "%s [登录对账] 权益(我方/柜台): 纯期货=%.2f/%.2f 含权利金=%.2f | 我方附加: 权利金净=%.2f 行权=%.2f "
                  "期权浮盈=%.2f 期权平仓=%.2f",
                  nowBeijingText(), ledger->m_balance, f.Balance, ledger->m_dynamicEquity,
                  ledger->m_premiumIn - ledger->m_premiumOut, ledger->m_cashIn, ledger->m_optionFloatProfit,
                  ledger->m_optionCloseProfit);
    writeAccountLogLine(line);

    pushLedgerFunds(*ledger);
  }
  storeBrokerPositions(rows);
  publishPositionSnapshot(rows);
  republishOrders();
  return true;
}

bool CTPAccountWorker::queryCombPositionsAtLogin() {
  if (exchangeType() != static_cast<uint8_t>(ExchangeType::SOPT)) return false;
  char line[512];
  bool answered = false;
  if (queryThread_ && queryThread_->hasTrader()) {
    std::vector<QKCombPosition> combs;
    AccountQueryContext combQuery;
    combQuery.output = &combs;
    combQuery.collector = &appendRecord<QKCombPosition>;
    answered = queryThread_->retryQuery(kQueryCombPositions, "", &combQuery);
    if (answered) {
      std::snprintf(line, sizeof line, "%s [组合持仓查询] 共 %zu 条", nowBeijingText(), combs.size());
      writeAccountLogLine(line);
      hooks_->onCombPositions(*this, combs);
      std::lock_guard<std::mutex> lock(combSnapshotMutex_);
      combSnapshot_ = std::move(combs);
    } else {
      // Without the broker's list every row would look dissolved: the rows stay until an answer comes.
      std::snprintf(line, sizeof line, "%s [组合持仓查询] 失败 —— 组合记录保持不变, 待组合持仓重查应答后再核对",
                    nowBeijingText());
      writeAccountLogLine(line);
      requestCombPositionRequery();
    }
  }
  publishCombPositions();
  return answered;
}

int CTPAccountWorker::importBrokerPositionsAsStrategies() {
  if (account_ == nullptr || database_ == nullptr) return 0;
  if (getPositionImportFlag(*database_, account_->id) != 0) return 0;
  int created = 0;
  for (const QKPositionData& p : brokerPositions()) {
    if (isCombination(p.InstrumentID, sizeof p.InstrumentID) || p.position <= 0) continue;
    const std::string code = fieldText(p.InstrumentID, sizeof p.InstrumentID);
    const ContractTradeInfo* info = findContractTradeInfo(code.c_str());
    if (info == nullptr || info->multiplier == 0) continue;
    const double price = p.OpenCost / p.position / info->multiplier;
    if (hooks_->importPositionStrategy(*this, *info, p.direction == 0 ? 1 : -1, p.position, price)) ++created;
  }
  setPositionImportFlag(*database_, account_->id, 1);
  char line[256];
  std::snprintf(line, sizeof line, "%s import ctp positions as strategies: %d.", nowBeijingText(), created);
  writeAccountLogLine(line);
  return created;
}

int CTPAccountWorker::reconcileStrategyPositionsAtLogin() {
  std::string report;
  strategyPosMismatches_ = buildStrategyPosRows(brokerPositions(), false, strategyPosRows_, &report);
  const int rows = static_cast<int>(strategyPosRows_.size());
  std::snprintf(strategyPosTime_, sizeof strategyPosTime_, "%s", nowBeijingText());
  char line[512];
  if (strategyPosMismatches_ == 0) {
    std::snprintf(line, sizeof line, "%s [STRAT-POS-RECONCILE] 策略持仓对账一致(%d 个合约方向)", strategyPosTime_, rows);
    writeAccountLogLine(line);
  } else {
    std::snprintf(line, sizeof line, "%s [STRAT-POS-RECONCILE] 策略持仓对账不一致 %d 条(共 %d 个合约方向):\n",
                  strategyPosTime_, strategyPosMismatches_, rows);
    writeAccountLogLine((line + report).c_str());
    std::snprintf(line, sizeof line, "策略持仓对账不一致 %d 条(CTP持仓 vs 策略腿累计, 详见日志文件)", strategyPosMismatches_);
    writeOperationLog(nullptr, nullptr, 3, line);
  }
  QKStrategyPosReconcileSummary summary;
  std::memset(&summary, 0, sizeof summary);
  if (account_ != nullptr) copyFixedText(summary.accountId, account_->id);
  std::memcpy(summary.timeText, strategyPosTime_, std::min(sizeof summary.timeText, strnlen(strategyPosTime_, 32)));
  summary.mismatches = strategyPosMismatches_;
  summary.rows = rows;
  pushWorkerEvent(*this, 4, 260, &summary, sizeof summary, false);
  return strategyPosMismatches_;
}

void CTPAccountWorker::pushLedgerFunds(AccountLedger& ledger) {
  QKBalanceUpdate snapshot;
  std::memset(&snapshot, 0, sizeof snapshot);
  ledger.exportSnapshot(snapshot);
  const int64_t now = workerWallNowMs();
  std::memcpy(snapshot.reserved248, &now, sizeof now);
  pushWorkerEvent(*this, 4, 320, &snapshot, sizeof snapshot, false);
}

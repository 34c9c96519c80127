// The offline trade claim of the set-up: trades the broker made for the program's leg orders while
// the program was away are booked into the strategies that own them. The broker's trades of the day
// are walked in order and each order's lots are counted against its stored row: what the row already
// counts was booked before (live, or by an earlier set-up), only the lots beyond it are claimed, and
// never more than the order's own lots. Login thread, before the run loop.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/worker_persistence.h"
#include "backend/worker/worker_text.h"
#include "core/china_time.h"
#include "db/order_history_rows.h"
#include "db/strategy_order_data.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"

namespace {

constexpr int64_t kClaimWindowSeconds = 172'800;  // rows of the last two days

bool sameField(const char* a, std::size_t aCap, const char* b, std::size_t bCap) {
  const std::size_t na = strnlen(a, aCap), nb = strnlen(b, bCap);
  return na == nb && std::memcmp(a, b, na) == 0;
}

}  // namespace

int CTPAccountWorker::claimOfflineTrades() {
  if (account_ == nullptr || database_ == nullptr) return 0;
  const int64_t now = wallSeconds();
  std::vector<OpenLegOrderRow> rows =
      loadOpenLegOrdersForClaim(*database_, account_->user_id, account_->id, now - kClaimWindowSeconds);
  if (rows.empty()) return 0;
  // The broker's lots of each row's order met so far in the trade list.
  std::vector<int32_t> met(rows.size(), 0);
  int claimed = 0;
  char line[512];
  for (const QKTradeData& trade : trades_) {
    char ref[sizeof trade.OrderRef + 1] = {};
    std::memcpy(ref, trade.OrderRef, sizeof trade.OrderRef);
    if (ref[0] == '\0' || trade.Volume <= 0) continue;
    const int32_t direction = trade.direction == 1 ? -1 : 1;
    std::size_t at = rows.size();
    for (std::size_t i = 0; i < rows.size() && at == rows.size(); ++i) {
      const OpenLegOrderRow& r = rows[i];
      if (met[i] < r.origin_volume && r.direction == direction &&
          sameField(r.contract, sizeof r.contract, trade.InstrumentID, sizeof trade.InstrumentID) &&
          sameTrimmedText(r.order_ref, ref))
        at = i;
    }
    if (at == rows.size()) continue;
    OpenLegOrderRow& r = rows[at];
    const int32_t before = met[at];
    met[at] = std::min(r.origin_volume, before + trade.Volume);
    const int32_t claimable = met[at] - std::max(before, r.trade_volume);
    if (claimable <= 0) continue;

    FutureStrategy* strategy = strategyPool_->find(r.strategy_id);
    if (strategy == nullptr) {
      std::snprintf(line, sizeof line, "%s [离线认领] 跳过: 策略 %lld 不在池(腿单 %lld ref=%s %s %d手)", nowBeijingText(),
                    static_cast<long long>(r.strategy_id), static_cast<long long>(r.id), r.order_ref, r.contract,
                    claimable);
      writeAccountLogLine(line);
      continue;
    }
    FutureStrategyLeg* leg = nullptr;
    for (int i = 0; i < strategy->leg_count && i < kStrategyMaxLegs && leg == nullptr; ++i)
      if (strategy->legs[i].id == r.leg_id) leg = &strategy->legs[i];
    ContractTradeInfo* info = findContractTradeInfo(r.contract);
    if (leg == nullptr || info == nullptr || info->multiplier == 0) {
      std::snprintf(line, sizeof line, "%s [离线认领] 跳过: 腿/合约信息缺失(策略 %lld 腿 %lld %s)", nowBeijingText(),
                    static_cast<long long>(r.strategy_id), static_cast<long long>(r.leg_id), r.contract);
      writeAccountLogLine(line);
      continue;
    }
    QKTradeData copy = trade;
    copy.Volume = claimable;
    if (!hooks_->bookOfflineTrade(*this, *strategy, *leg, *info, copy)) continue;
    // A failed update is logged; the booking stands and the next write of the leg order stores it.
    updateLegOrderClaimResult(*database_, r.id, r.trade_volume + claimable, trade.Price, now, account_->id);
    r.trade_volume += claimable;
    postReportWrite(this, strategy, leg, nullptr, nullptr, nullptr, nullptr, &copy);
    std::snprintf(line, sizeof line, "策略[%d] 离线成交认领 %s %s%s%d手@%.4f(重启期间成交, ref=%s, 已入账)",
                  strategy->sequence, r.contract, direction == 1 ? "买" : "卖", orderOffsetText(trade.offsetFlag),
                  claimable, trade.Price, r.order_ref);
    writeOperationLog(strategy, leg, 1, line);
    emitStrategySnapshotDroppable(*this, *strategy, liteStrategyUpdates_);
    ++claimed;
  }
  if (claimed > 0) {
    std::snprintf(line, sizeof line, "%s [离线认领] 共认领 %d 笔重启期间成交并入账策略", nowBeijingText(), claimed);
    writeAccountLogLine(line);
  }
  return claimed;
}

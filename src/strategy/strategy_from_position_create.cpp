// The creation of a strategy around a position the account holds (commands 405 and 438, the import
// of broker positions). Run-loop thread of the worker.

#include <cstdio>
#include <string>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/worker_persistence.h"
#include "core/autotrade_rule_set.h"
#include "db/db_write_record.h"
#include "db/id_manager.h"
#include "shared/strategy_model/future_strategy.h"
#include "strategy/future_strategy_tools.h"
#include "strategy/strategy_from_position.h"

// Refuses bad input before an id is drawn, then fills the pool slot in place, so the returned
// pointer belongs to the pool and must not be deleted by the caller. Registration comes after the
// leg ids are set, and the writes come after registration.
FutureStrategy* createStrategyFromPosition(FutureStrategyTools& tools, const char* userId, const char* accountId,
                                           const ContractTradeInfo* info, int direction, int lots, double price,
                                           bool publish) {
  if (info == nullptr) {
    tools.setLastError("按持仓建策略失败: 合约信息缺失");
    return nullptr;
  }
  if (lots < 1) {
    tools.setLastError("数量不能小于等于0");
    return nullptr;
  }
  CTPAccountWorker& w = tools.worker();
  // Drawn before the slot is requested, so a full pool uses up an id.
  const int64_t id = IDManager::instance().nextStrategyId();
  FutureStrategy* s = tools.newStrategy(id);
  if (s == nullptr) {
    tools.setLastError("策略池已满");
    return nullptr;
  }
  makeStrategyFromPosition(userId, accountId, id, *info, direction, lots, price, s, tools.now());
  for (int i = 0; i < s->leg_count && i < kStrategyMaxLegs; ++i) {
    s->legs[i].id = IDManager::instance().nextStrategyLegId();
    s->legs[i].strategy_id = id;
  }
  tools.registerStrategy(*s);
  tools.ensureMultilegContract(s);
  s->sequence = static_cast<int32_t>(id & 0xffffffff);
  // Serialised again from the rule set as it stands after registration; the precision caps the
  // text at 4000 bytes.
  const std::string setting = serializeAutotradeRuleSet(s->ruleSet);
  std::snprintf(s->setting_config, sizeof s->setting_config, "%.4000s", setting.c_str());
  // The insert is queued ahead of the update, which needs the row to exist. The leg is queued with
  // its final id, not the 0 it was built with.
  enqueueStrategyWrite(&w, s, kDbStrategyInsert);
  enqueueStrategyWrite(&w, s, kDbStrategyActualPrice);
  if (s->leg_count > 0) enqueueStrategyLegWrite(&w, s, &s->legs[0]);
  if (publish) {
    tools.subscribeStrategyMarketData(*s);
    emitStrategyFull(w, *s);
  }
  return s;
}

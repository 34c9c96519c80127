// The strategy command dispatcher: the common prelude finds the objects a command addresses and
// refuses what cannot run; the life commands open, add to, reduce, close and reset a strategy; a
// failure is logged at the end. Run-loop thread of the worker.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/worker_persistence.h"
#include "broker/tick_map.h"
#include "core/autotrade_rule_set.h"
#include "core/backend_total_log.h"
#include "core/code_page.h"
#include "core/strategy_trigger_line.h"
#include "db/id_manager.h"
#include "db/program_database.h"
#include "db/strategy_data.h"
#include "db/strategy_order_data.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/qk_tick.h"
#include "strategy/gbk_text.h"
#include "strategy/strategy_command_context.h"
#include "strategy/auto_trade_commands.h"
#include "strategy/strategy_commands.h"
#include "strategy/multi_leg_commands.h"
#include "strategy/strategy_from_position.h"

namespace {

bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// Used for refusals that the prelude returns directly: those leave the dispatcher before its
// closing backend log entry, so they are recorded here in the operation log. An empty name prints
// as "?", and text beyond the 512-byte buffer is cut off.
void failLine(CTPAccountWorker& w, const std::string& name, const std::string& text) {
  char line[512];
  std::snprintf(line, sizeof line, "命令失败 [%s]: %s", name.empty() ? "?" : name.c_str(), text.c_str());
  w.writeOperationLog(nullptr, nullptr, 3, line);
}

// Call it right after an engine call has reported failure by an empty or null result. The
// dispatcher clears the engine's last error before each command, so the text found here was set
// while this command ran.
std::string engineRefusal(FutureStrategyTools& tools) {
  return tools.lastError().empty() ? std::string("操作失败(无错误描述)") : tools.lastError();
}

// Reads direction from token 7 and lots from token 8. The prelude has already refused a missing
// strategy, so the dereference holds. The status test is narrower than the prelude's: a strategy
// in status 2 passes there and is refused here.
std::string openExisting(StrategyCommandContext& c) {
  if (c.tokens.size() < 9) return "error command size";
  FutureStrategy& s = *c.strategy;
  if (s.status != 0 && s.status != 1) return "该策略的状态不允许执行开仓操作";
  // Memo and trade time are set before the order is placed, and they stay changed when the
  // placement is refused.
  copyGbkText(s.memo, sizeof s.memo, utf8ToAcpString("手动开仓"));
  s.lastTradeTime = static_cast<int32_t>(c.tools.now());
  const int direction = std::atoi(c.tokens[7].c_str()), lots = std::atoi(c.tokens[8].c_str());
  // No trigger line is passed, so the order is placed for the strategy alone; changePosition below
  // hands over the line the prelude looked up.
  return c.tools.placeStrategyOrder(&s, nullptr, direction, lots).empty() ? engineRefusal(c.tools) : "ok";
}

// Serves both increase and decrease: token 7 carries only the lots, and the command name decides
// the sign, so 3 lots go out as direction 1 for an increase and -1 for a decrease. The line may be
// null, because the prelude insists on a line only for three of the trigger-line commands.
std::string changePosition(StrategyCommandContext& c, bool increase) {
  if (c.tokens.size() < 8) return "error command size";
  FutureStrategy& s = *c.strategy;
  copyGbkText(s.memo, sizeof s.memo, utf8ToAcpString(increase ? "手动加仓" : "手动减仓"));
  s.lastTradeTime = static_cast<int32_t>(c.tools.now());
  const int lots = std::atoi(c.tokens[7].c_str());
  return c.tools.placeStrategyOrder(&s, c.line, increase ? 1 : -1, lots).empty() ? engineRefusal(c.tools) : "ok";
}

// Expects leg id, action, side and lots in tokens 7 to 10. The action is compared exactly, so a
// lower-case "open" ends in the refusal at the bottom with no line created and no order placed.
std::string executeLeg(StrategyCommandContext& c) {
  if (c.tokens.size() < 11) return "error command size";
  FutureStrategy& s = *c.strategy;
  const int64_t legId = std::atoll(c.tokens[7].c_str());
  const std::string& action = c.tokens[8];
  const int side = std::atoi(c.tokens[9].c_str()), lots = std::atoi(c.tokens[10].c_str());
  StrategyTriggerLine* line = c.line;
  if (action == "OPEN") {
    // A multi-leg strategy gets a new line when the command named none that was found; a strategy
    // that is not multi-leg goes on with a null line. Opening creates the line with 1 as its
    // second argument, closing with 2.
    if (s.is_multi_leg != 0 && line == nullptr) line = c.tools.createTriggerLine(s, 1, lots);
    return c.tools.openLegPosition(s, line, legId, side, lots, 0).empty() ? engineRefusal(c.tools) : "ok";
  }
  if (action == "CLOSE") {
    if (s.is_multi_leg != 0 && line == nullptr) line = c.tools.createTriggerLine(s, 2, lots);
    return c.tools.closeLegPosition(s, line, legId, side, lots, 0, 1).empty() ? engineRefusal(c.tools) : "ok";
  }
  // Nothing changed: the action is refused by name.
  return "未知的仓位操作: " + action;
}

// Ends in one of two ways. A strategy that never traded is deleted together with its lines, while
// one with any trading history is marked closed and kept as a record. The prelude lets this
// command through without a strategy or contract record, so both may be null here.
std::string normalClose(StrategyCommandContext& c) {
  FutureStrategyTools& tools = c.tools;
  CTPAccountWorker& w = tools.worker();
  if (c.strategy == nullptr) {
    std::unique_ptr<FutureStrategy> loaded(
        tools.loadStrategyFromDb(c.userId.c_str(), c.accountId.c_str(), c.strategyId));
    if (!loaded) return "策略不存在";
    // Closed already (it closed itself when flat, or an earlier close ran): what the trader asked
    // for holds, and nothing is closed twice.
    if (loaded->status == kStrategyClosed || loaded->status == kStrategyForceClosed) return "ok";
    // Ownership leaves the unique_ptr before the pool takes the object; otherwise it would be
    // deleted at the end of this block while the pool and the context still point at it.
    FutureStrategy* adopted = loaded.release();
    tools.adoptStrategyIntoPool(adopted);
    c.strategy = adopted;
  }
  if (c.strategy == nullptr) return "策略不存在";
  FutureStrategy& s = *c.strategy;
  // Checked before anything is changed, so a refused close leaves the strategy, its lines and its
  // auto-trade as they were.
  if (s.accumulate_quantity != 0) return "头寸不为0,不能关闭";
  int orders = 0;
  if (ProgramDatabase* db = w.database()) orders = countStrategyOrders(*db, s);
  // All three must hold: status 0, no realised result and no stored orders. One stored order is
  // enough to keep the strategy, even if it earned exactly 0. Otherwise the final result is amount
  // less commission: 1200 with a commission of 30 gives 1170.
  const bool neverTraded = s.status == 0 && s.offset_gain_loss == 0.0 && orders == 0;
  // The close's own result first: its auto-trade adds it to its total.
  if (!neverTraded) s.final_gain_loss = s.accumulate_amount - s.accumulate_commission;
  // Must run while the strategy is still registered and its final result is set, since the
  // auto-trade receives the strategy itself.
  if (tillerbay::ZRAutoTrade* autoTrade = tools.autoTradeOf(s)) tools.closeAutoTradeStrategy(*autoTrade, s, c.info);
  if (neverTraded) {
    tools.removeTriggerLinesOfStrategy(s.id, true);
    postStrategyTriggerLinesDelete(&w, c.userId.c_str(), c.accountId.c_str(), s.id);
    tools.removeStrategy(s.id, true);
    return "ok";
  }
  // Status and close time are set before the snapshot goes out, so the front end receives the
  // closed state.
  s.status = 3;
  s.final_close_time = static_cast<int32_t>(tools.now());
  emitStrategySnapshotDroppable(w, s, w.liteStrategyUpdates());
  tools.removeTriggerLinesOfStrategy(s.id, false);
  tools.removeStrategy(s.id, false);
  enqueueStrategyWrite(&w, &s, kDbStrategyActualPrice);
  return "ok";
}

// Unlike the normal close, this does not look at the held quantity: a strategy with open lots is
// closed too. Final result and close time are left untouched.
std::string forceClose(StrategyCommandContext& c) {
  FutureStrategyTools& tools = c.tools;
  CTPAccountWorker& w = tools.worker();
  if (c.strategy == nullptr) {
    // Only a stored strategy can be closed outside memory.
    std::unique_ptr<FutureStrategy> stored(tools.loadStrategyFromDb(c.userId.c_str(), c.accountId.c_str(), c.strategyId));
    // The loaded row only proves that the strategy exists and is freed on return; the change
    // itself is posted by id, so nothing enters the pool.
    if (!stored) return "策略不存在";
    postStrategyForceCloseById(&w, c.userId.c_str(), c.accountId.c_str(), c.strategyId);
    return "ok";
  }
  FutureStrategy& s = *c.strategy;
  if (tillerbay::ZRAutoTrade* autoTrade = tools.autoTradeOf(s)) tools.closeAutoTradeStrategy(*autoTrade, s, c.info);
  s.status = 4;
  emitStrategySnapshotDroppable(w, s, w.liteStrategyUpdates());
  tools.removeTriggerLinesOfStrategy(s.id, false);
  enqueueStrategyWrite(&w, &s, kDbStrategyStatus);
  tools.removeStrategy(s.id, false);
  return "ok";
}

// The settings a stored row may have had changed behind the worker's back: taken into the live
// strategy, whose position, money figures, legs and working links stay as they are.
void mergeStoredSettings(FutureStrategy& live, const FutureStrategy& stored) {
  std::memcpy(live.strategy_name, stored.strategy_name, sizeof live.strategy_name);
  std::memcpy(live.strategy_sub_name, stored.strategy_sub_name, sizeof live.strategy_sub_name);
  live.x = stored.x;
  live.y = stored.y;
  live.init_stop_tick = stored.init_stop_tick;
  live.trail_stop_type = stored.trail_stop_type;
  live.trail_stop_tick = stored.trail_stop_tick;
  // The divisor is kept at 2 or more: a stored 0 or 1 becomes 2, a stored 5 stays 5.
  live.trail_stop_divisor = stored.trail_stop_divisor < 2 ? 2 : stored.trail_stop_divisor;
  live.plan_open_price = stored.plan_open_price;
  live.plan_close_price = stored.plan_close_price;
  live.is_trade_locked = stored.is_trade_locked;
  std::memcpy(live.setting_config, stored.setting_config, sizeof live.setting_config);
  live.ruleSet = stored.ruleSet;
}

// "strategy_force_update_status", prelude part: a strategy in memory stays in its pool slot (its
// working orders' batches point at it) and takes the stored settings of its row; one only in the
// database is read and adopted into the pool.
void findForceUpdatedStrategy(StrategyCommandContext& c) {
  FutureStrategyTools& tools = c.tools;
  FutureStrategy* stored = tools.loadStrategyFromDb(c.userId.c_str(), c.accountId.c_str(), c.strategyId);
  c.strategy = tools.findStrategy(c.strategyId);
  if (c.strategy != nullptr) {
    if (stored != nullptr) mergeStoredSettings(*c.strategy, *stored);
    // The loaded row is only a source of settings here and is owned by this function, so it is
    // freed after the merge. If no row was found, the live strategy keeps its settings and the
    // delete does nothing.
    delete stored;
    return;
  }
  tools.adoptStrategyIntoPool(stored);
  c.strategy = stored;
}

// Relies on findForceUpdatedStrategy having run in the prelude, so the strategy already carries
// its stored settings. The new status is token 7. The command name lacks "position", so the
// prelude's status and market-data gate does not apply to it.
std::string forceUpdateStatus(StrategyCommandContext& c) {
  if (c.tokens.size() < 8) return "error command size";
  FutureStrategyTools& tools = c.tools;
  CTPAccountWorker& w = tools.worker();
  FutureStrategy* s = c.strategy;
  if (s == nullptr) return "invalid strategy id";
  clearStrategyRemoval(*s);
  s->status = std::atoi(c.tokens[7].c_str());
  // Going back to status 1 clears the time of an earlier stop; other statuses keep it.
  if (s->status == 1) s->stop_trigger_time = 0;
  tools.registerStrategy(*s);
  tools.subscribeStrategyMarketData(*s);
  emitStrategyFull(w, *s);
  emitStrategySnapshotDroppable(w, *s, w.liteStrategyUpdates());
  enqueueStrategyWrite(&w, s, kDbStrategyStatus);
  return "ok";
}

// Lots of `contract` on the side of `direction` (+1 long, -1 short) that the account's strategies in
// memory hold.
int lotsHeldByStrategies(CTPAccountWorker& w, const char* contract, int direction) {
  int lots = 0;
  w.strategyPool().forEachLive([&](FutureStrategy& s) {
    // Counts an object only if its id leads back to that same object in the pool, so a second
    // object with the same id does not add its lots twice.
    if (w.strategyPool().find(s.id) != &s) return;
    // The leg count is clamped to the array size, so a bad count cannot lead the loop outside the
    // legs.
    for (int i = 0; i < std::clamp(s.leg_count, 0, kStrategyMaxLegs); ++i) {
      const FutureStrategyLeg& leg = s.legs[i];
      // The real side is strategy direction times leg direction: a short leg (-1) of a strategy
      // run short (-1) gives 1 and counts as long.
      if (s.direction * leg.direction == direction && std::strcmp(leg.contract, contract) == 0)
        lots += std::abs(leg.accumulate_quantity);
    }
  });
  return lots;
}

// Direction, lots and price come from tokens 8 to 10. Everything is checked before the strategy is
// created, so a refusal leaves nothing behind.
std::string createFromPosition(StrategyCommandContext& c) {
  if (c.tokens.size() < 11) return "error command size";
  const int direction = std::atoi(c.tokens[8].c_str()), lots = std::atoi(c.tokens[9].c_str());
  const double price = std::atof(c.tokens[10].c_str());
  if (lots < 1) return "数量不能小于等于0";
  if (direction != 1 && direction != -1) return "方向参数非法: " + c.tokens[8] + "(仅接受 1=多 / -1=空)";
  if (c.info != nullptr) {
    // The strategy takes lots the account holds that no strategy of it holds already: more would be
    // lots of a strategy with no position behind them.
    const int held = direction > 0 ? c.info->tdLongLots + c.info->ydLongLots : c.info->tdShortLots + c.info->ydShortLots;
    // With 4 lots of today and 6 of earlier days, 10 are held; if strategies claim 7, 3 are free
    // and a request for 5 is refused. Claims above the holding, say 12, give 0 free rather than
    // -2.
    const int claimed = lotsHeldByStrategies(c.tools.worker(), c.contract.c_str(), direction);
    const int free = std::max(0, held - claimed);
    if (lots > free) {
      char text[200];
      std::snprintf(text, sizeof text, "%s %s仓未归属策略的只有%d手(账户持仓%d手, 策略已占%d手), 请求%d手, 未建策略",
                    c.contract.c_str(), direction > 0 ? "多" : "空", free, held, claimed, lots);
      return text;
    }
  }
  FutureStrategy* s = createStrategyFromPosition(c.tools, c.userId.c_str(), c.accountId.c_str(), c.info, direction,
                                                 lots, price, true);
  if (s == nullptr) return engineRefusal(c.tools);
  // The new id travels in the body, because the return value must stay exactly "ok" to count as
  // success.
  if (c.body != nullptr) *c.body = std::to_string(s->id);
  return "ok";
}

}  // namespace

// Token 0 is the command name. For the three name families the prelude fills the context, and a
// handler then returns its result as text: "ok" is success, while other non-empty text is a
// refusal that is logged and handed back. Names outside the families skip the prelude, so their
// context holds no strategy, line or contract record.
std::string dispatchStrategyCommand(FutureStrategyTools& tools, const std::vector<std::string>& tokens,
                                    std::string* body, const unsigned char* blob, int blobLength) {
  CTPAccountWorker& w = tools.worker();
  tools.setLastError("");
  const std::string name = tokens.empty() ? std::string() : tokens[0];
  if (w.account() == nullptr) {
    failLine(w, name, "invalid CTPAccount accountId");
    return "invalid CTPAccount accountId";
  }
  StrategyCommandContext c{tools, tokens, body, blob, blobLength};
  const bool family = startsWith(name, "strategy_") || startsWith(name, "trigerline_") || startsWith(name, "autotrade_");
  if (family) {
    // Seven tokens cover the indexes the prelude reads, up to 6. Handlers that need more check the
    // size themselves.
    if (tokens.size() < 7) {
      failLine(w, name, "error command");
      return "error command";
    }
    c.userId = tokens[1];
    c.accountId = tokens[2];
    c.strategyId = std::atoll(tokens[4].c_str());
    c.lineId = std::atoll(tokens[5].c_str());
    // A "0" in the contract token means that no contract is named.
    c.contract = tokens[6] == "0" ? std::string() : tokens[6];
    // The commands listed here may run without a contract record; a new family command needs one
    // unless it is added to the list.
    const bool needsContract = name != "strategy_normal_close" && name != "strategy_force_close" &&
                               name != "autotrade_delete" && name != "autotrade_update_status" &&
                               name != "autotrade_clear_all" && name != "autotrade_unload" &&
                               name != "autotrade_update_default_strategy_setting";
    c.info = w.contractInfo(c.contract.c_str());
    if (needsContract && c.info == nullptr) {
      char text[160];
      std::snprintf(text, sizeof text, "命令失败 [%s]: 合约信息缺失 %s", name.c_str(), c.contract.empty() ? "?" : c.contract.c_str());
      w.writeOperationLog(nullptr, nullptr, 3, text);
      return "no contractInfo.";
    }
    if (name == "trigerline_add") {
      // Strategy id 0 is accepted and gives a line without a strategy; only a non-zero id that is
      // not found is refused.
      c.strategy = c.strategyId != 0 ? tools.findStrategy(c.strategyId) : nullptr;
      // A line of a strategy this account does not run is refused: placed without it, its orders and
      // fills would belong to no strategy.
      if (c.strategyId != 0 && c.strategy == nullptr) {
        failLine(w, name, std::string("策略ID无效 ") + tokens[4]);
        return "策略不存在";
      }
      // A full line pool makes the line's slot run a forced recycling pass, which must not release
      // the strategy the line is being added to (the rest of the command works on it).
      const CTPAccountWorker::RecycleSpare hold(w, c.strategy);
      buildAddedTriggerLine(c);
    } else if (name == "strategy_force_update_status") {
      findForceUpdatedStrategy(c);
      c.line = tools.findTriggerLine(c.lineId);
    } else if (name != "strategy_create_from_position") {
      c.strategy = tools.findStrategy(c.strategyId);
      c.line = tools.findTriggerLine(c.lineId);
    }
    // The two close commands are exempt because they fall back to the database themselves, and
    // creation from a position has no strategy yet.
    if (startsWith(name, "strategy_") && name != "strategy_normal_close" && name != "strategy_force_close" &&
        name != "strategy_create_from_position" && c.strategy == nullptr) {
      failLine(w, name, std::string("策略ID无效 ") + (tokens[4].empty() ? "?" : tokens[4]));
      return "invalid strategy id";
    }
    if ((name == "trigerline_update_xy" || name == "trigerline_update_price" || name == "trigerline_delete") &&
        c.line == nullptr) {
      failLine(w, name, std::string("触发线ID无效 ") + (tokens[5].empty() ? "?" : tokens[5]));
      return "invalid trigerline id";
    }
    // Matches by substring, so any family command with "position" in its name passes this gate
    // once a strategy was found. Creation from a position has none and goes past it.
    if (name.find("position") != std::string::npos && c.strategy != nullptr) {
      if (tools.isStrategyMarketDataReady(*c.strategy)) {
        const int st = c.strategy->status;
        if (st != 0 && st != 1 && st != 2) return "新建/激活状态才允许执行仓位操作";
      } else {
        // Without usable ticks the command is refused, but the subscription is requested first so
        // that a later attempt can find data. One diagnostic line per leg records what the tick
        // map held; a leg without a tick shows zero prices.
        tools.subscribeStrategyMarketData(*c.strategy);
        for (int i = 0; i < c.strategy->leg_count && i < kStrategyMaxLegs; ++i) {
          QKTick t{};
          bool valid = false;
          const bool has = w.tickMap() && w.tickMap()->readWithValidity(c.strategy->legs[i].contract, t, valid);
          char text[320];
          std::snprintf(text, sizeof text,
                        "[DIAG-MDREADY] strategy=%lld leg%d contract=%s has_tick=%d prev_valid=%d bid=%.17g ask=%.17g last=%.17g",
                        static_cast<long long>(c.strategy->id), i, c.strategy->legs[i].contract, has ? 1 : 0,
                        valid ? 1 : 0, has ? t.bidPrice1 : 0.0, has ? t.askPrice1 : 0.0, has ? t.lastPrice : 0.0);
          w.writeOperationLog(c.strategy, nullptr, 2, text);
        }
        return "行情tick不满足交易条件";
      }
    }
  }
  std::string result;
  bool handled = true;
  // This branch runs without the command mutex, and the prelude before it does too. The handlers
  // in the last branch hold the mutex until they return.
  if (name == "strategy_create_from_position") {
    result = createFromPosition(c);
  } else if (startsWith(name, "multi_contract_")) {
    // The combination commands name no strategy and run without the command mutex.
    handled = runMultilegStrategyCommand(tools, tokens, nullptr, blob, blobLength, body, result);
  } else {
    std::lock_guard<std::mutex> lock(w.strategyCommandMutex());
    if (name == "strategy_open_position_exist") result = openExisting(c);
    else if (name == "strategy_increase_position") result = changePosition(c, true);
    else if (name == "strategy_decrease_position") result = changePosition(c, false);
    else if (name == "strategy_execute_leg_position") result = executeLeg(c);
    else if (name == "strategy_normal_close") result = normalClose(c);
    else if (name == "strategy_force_close") result = forceClose(c);
    else if (name == "strategy_force_update_status") result = forceUpdateStatus(c);
    else if (startsWith(name, "trigerline_")) result = runTriggerLineCommand(c);
    else if (runAutoTradeCommand(c, result)) {}
    else if (runMultilegStrategyCommand(tools, tokens, c.strategy, blob, blobLength, body, result)) {}
    else if (runStrategySettingsCommand(tools, tokens, c.strategy, c.info, result)) {}
    else handled = false;
  }
  if (!handled) result = "invalid command: " + name + "\r\n";
  // An empty result is not logged as a failure, so a handler can return nothing without raising an
  // error entry.
  if (result != "ok" && !result.empty()) {
    char text[512];
    std::snprintf(text, sizeof text, "命令失败 [%s]: %s", name.empty() ? "?" : name.c_str(), result.c_str());
    writeBackendTotalLog(w.account() ? w.account()->id : "-", 0, 0, 0, total_log_level::Error, text);
  }
  return result;
}

// The trigger-line commands: add (a plain line, or a resting line whose order is placed at once),
// move the points, change the action and timing, delete. Run-loop thread of the worker.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/order_state_machines.h"
#include "backend/worker/worker_persistence.h"
#include "core/backend_total_log.h"
#include "core/china_time.h"
#include "core/number_format.h"
#include "core/strategy_trigger_line.h"
#include "core/trace_print_utf8.h"
#include "db/id_manager.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "strategy/strategy_command_context.h"
#include "strategy/strategy_commands.h"

namespace {

// Creates, moves, edits and deletes trigger lines, and keeps a resting line in step with the order
// behind it. For an add, buildAddedTriggerLine must run first: it leaves either a pooled line or a
// refusal text in the context, and addLine then records the line and places its order. The other
// commands expect the context to hold an existing line already. Changes are refused unless the
// status is 0 or 6, but deletion does not look at the status. Refusals come back as the answer
// text.
bool live(const StrategyTriggerLine& l) { return l.status == 0 || l.status == 6; }
// Action 3 is the resting buy and action 4 the resting sell; the other actions have no order
// placed when the line is added.
bool resting(const StrategyTriggerLine& l) { return l.trigged_action == 3 || l.trigged_action == 4; }

// The source may lack a terminator, so the scan stops at its size. The result is always
// terminated: between two fields of 8 bytes at most 7 characters are copied.
template <std::size_t N, std::size_t M>
void copyField(char (&out)[N], const char (&in)[M]) {
  const std::size_t n = strnlen(in, M < N ? M : N - 1);
  std::memcpy(out, in, n);
  out[n] = '\0';
}

// A leg id that matches nothing returns null instead of falling back to the first leg, so an order
// cannot land on the wrong contract. Only id 0 means the first leg.
FutureStrategyLeg* lineLeg(FutureStrategy* s, const StrategyTriggerLine& line) {
  if (s == nullptr) return nullptr;
  if (line.leg_id != 0) {
    for (int i = 0; i < s->leg_count && i < kStrategyMaxLegs; ++i)
      if (s->legs[i].id == line.leg_id) return &s->legs[i];
    return nullptr;
  }
  return s->leg_count > 0 ? &s->legs[0] : nullptr;
}

// Position plus what the unfinished batches of the strategy (of one leg) have in flight.
int netPosition(FutureStrategyTools& tools, FutureStrategy& s, FutureStrategyLeg* leg) {
  // A null leg asks for the whole strategy: its own quantity, and below the orders of all its
  // legs.
  int net = leg ? leg->accumulate_quantity : s.accumulate_quantity;
  auto& batches = tools.worker().batchPool();
  batches.forEachLive([&](StrategyBatchOrder& b) {
    // Skips batches of other strategies, finished ones, and entries that the pool no longer finds
    // under their own id.
    if (b.pStrategy != &s || batches.find(b.id) != &b || b.finishTime != 0) return;
    for (int i = 0; i < b.legOrderCount && i < kBatchMaxLegOrders; ++i) {
      const StrategyBatchLegOrder* l = b.legOrders[i];
      if (l == nullptr || (leg != nullptr && l->leg != leg)) continue;
      switch (l->state) {
        case kLegNew: case kLegRunning: case kLegPart: case kLegSubmitted: case kLegAccepted: case kLegCancelling:
          // Only the untraded remainder counts, signed by direction. Long 3 with a sell order of
          // 5, of which 2 are traded, gives 3 - 3 = 0.
          net += (l->origin_volume - l->trade_volume) * l->direction;
          break;
        default: break;
      }
    }
  });
  return net;
}

// The line was stored before the checks ran, so a refusal updates it to status 5 instead of
// removing it. Status 5 is not live, so the line can no longer be moved or edited. The text is
// handed back for the caller to return.
std::string refuseRestingLine(StrategyCommandContext& c, StrategyTriggerLine& line, const std::string& text) {
  line.status = 5;
  enqueueTriggerLineWrite(&c.tools.worker(), &line, kDbTriggerLineUpdate);
  emitTriggerLineSnapshot(c.tools.worker(), line);
  return text;
}

std::string addLine(StrategyCommandContext& c) {
  FutureStrategyTools& tools = c.tools;
  CTPAccountWorker& w = tools.worker();
  StrategyTriggerLine* line = c.line;
  // No line means that buildAddedTriggerLine refused; its reason is passed on.
  if (line == nullptr) return c.addRefusal.empty() ? std::string("触发线池已满") : c.addRefusal;
  // Stored and announced before any check, so that the later updates, refusals and deletions refer
  // to a line that is already known.
  enqueueTriggerLineWrite(&w, line, kDbTriggerLineInsert);
  emitTriggerLineWire(w, *line);
  FutureStrategy* s = c.strategy;
  // A plain line places nothing now. It only needs the market data of its strategy.
  if (!resting(*line)) {
    if (s != nullptr) {
      tools.subscribeStrategyMarketData(*s);
      emitTriggerLineSnapshot(w, *line);
    }
    return "ok";
  }
  // Without a strategy there is no position to weigh, so the line is fired directly and deleted
  // again if that fails.
  if (s == nullptr) {
    if (line->contract[0]) tools.subscribeContract(line->contract, true);
    if (tools.fireTriggerLine(*line) != 0) {
      const std::string text = "创建挂单触发线 " + tools.lastError();
      tools.deleteTriggerLine(line->id);
      tools.emitStrategyNotice(nullptr, "error", text.c_str());
      return text;
    }
    emitTriggerLineSnapshot(w, *line);
    return "ok";
  }
  FutureStrategyLeg* leg = lineLeg(s, *line);
  if (leg == nullptr) return refuseRestingLine(c, *line, "触发线所指的腿不在策略中");
  const int position = leg ? leg->accumulate_quantity : s->accumulate_quantity;
  // position is what is held, net also counts orders in flight. The checks below need both, since
  // lots held may already be promised to another order.
  const int net = netPosition(tools, *s, leg);
  const bool buy = line->trigged_action == 3;
  bool close = false, noFree = false;
  // Offset 0 lets the code choose between opening and closing. A sell against net +3 closes, a buy
  // against net +3 opens. If net is 0 but 3 long lots are held, pending orders already use them
  // all, and a sell has nothing free to close.
  if (line->trigged_offset == 0) {
    if (net != 0) {
      close = (net < 0 && buy) || (net > 0 && !buy);
    } else if ((!buy && position >= 1) || (buy && position < 0)) {
      noFree = true;
      close = true;
    }
  }
  s->lastTradeTime = static_cast<int32_t>(tools.now());
  char text[512];
  // A running auto-trade owns its contract: only its own strategies rest orders there by hand.
  const std::string exclusive = tools.autoTradeExclusivityRefusal(*s, c.contract.c_str());
  if (!exclusive.empty()) return refuseRestingLine(c, *line, exclusive);
  if (line->horizon_type == 1) {
    // An opposite resting order of this account at the same price would trade against this one.
    const StrategyTriggerLine* reverse = w.findReverseTriggerLine(line->contract, line->trigged_action, line->y2);
    if (reverse != nullptr) {
      const ContractTradeInfo* info = w.contractInfo(line->contract);
      char price[64] = "";
      formatPriceByTick(reverse->y1, info ? info->minTick : 0, price);
      std::snprintf(text, sizeof text, "自成交规避 %s 价格%s存在反向挂单，当前操作取消", info ? info->contract : line->contract,
                    price);
      return refuseRestingLine(c, *line, text);
    }
  }
  // With offset 1 the user insists on opening, so an order against an opposite net position is
  // refused instead of being turned into a close.
  if (line->trigged_offset == 1 && ((buy && net < 0) || (!buy && net >= 1))) {
    std::snprintf(text, sizeof text,
                  "存在反向持仓%d手(策略净额含在途)，开仓模式下不能反向开仓；如需平仓请将开平模式切为自动或平仓", std::abs(net));
    return refuseRestingLine(c, *line, text);
  }
  // An automatic close must fit into the position held. Selling 5 against 3 long lots is refused,
  // because 2 lots would have to open the other way.
  if (line->trigged_offset == 0 && close && !noFree &&
      ((!buy && position < line->trigged_position) || (buy && -position < line->trigged_position))) {
    std::snprintf(text, sizeof text, "存在反向持仓/在途单(净额%d手)，不能开仓；锁仓请新建反向策略或加反向腿", std::abs(net));
    return refuseRestingLine(c, *line, text);
  }
  // Kept apart from the check above, which skips this case, so the user learns that pending orders
  // hold the lots.
  if (noFree) {
    std::snprintf(text, sizeof text, "策略[%d]持仓%d手已挂单，无足够可用持仓用于平仓，订单发送取消", s->sequence, std::abs(position));
    return refuseRestingLine(c, *line, text);
  }
  TracePrintUtf8("[DIAG-GUADAN] trigger fire: c=%s dir=%d action=%d trigOffset=%d legAccQty=%d pos=%d\n", leg->contract,
                 line->trigged_action, close ? 1 : 0, line->trigged_offset, leg->accumulate_quantity,
                 line->trigged_position);
  // The last argument tells whether the user chose the offset or left it to the code.
  const int rt = tools.addStrategyPositionGuadan(*s, *leg, *line, line->trigged_action, close ? 1 : 0, line->y1,
                                                 line->trigged_position, line->trigged_offset != 0);
  if (rt != 0) {
    // The error text is copied before the calls below, and an empty one is replaced by the return
    // code.
    std::string result = tools.lastError();
    if (result.empty()) {
      std::snprintf(text, sizeof text, "挂单失败 rt=%d(无错误描述)", rt);
      result = text;
    }
    if (rt == -11 && line->restingOrderLink != nullptr) {
      // Part of an automatic close was placed: the line stays with the orders it has.
      emitTriggerLineSnapshot(w, *line);
      tools.emitStrategyNotice(s, "error", result.c_str());
      return result;
    }
    tools.deleteTriggerLine(line->id);
    emitTriggerLineSnapshot(w, *line);
    tools.emitStrategyNotice(s, "error", result.c_str());
    return result;
  }
  emitTriggerLineSnapshot(w, *line);
  return "ok";
}

// Tokens 7 to 10 are x1, y1, x2 and y2. All are parsed before the line is touched.
std::string updateXy(StrategyCommandContext& c) {
  if (c.tokens.size() < 11) return "error command size";
  StrategyTriggerLine& line = *c.line;
  if (!live(line)) return "触发线已不在可修改状态";
  const int x1 = std::atoi(c.tokens[7].c_str()), x2 = std::atoi(c.tokens[9].c_str());
  const double y1 = std::atof(c.tokens[8].c_str()), y2 = std::atof(c.tokens[10].c_str());
  // The order is moved to y1 first. If that fails, the line keeps its old points and still shows
  // where the order rests.
  if (resting(line)) {
    FutureStrategy* s = c.tools.findStrategy(line.strategy_id);
    if (c.tools.moveRestingLine(s, lineLeg(s, line), line, y1) != 0) {
      const std::string text = "修改挂单触发线价格 " + c.tools.lastError();
      c.tools.emitStrategyNotice(s, "error", text.c_str());
      return text;
    }
  }
  line.x1 = x1;
  line.y1 = y1;
  line.x2 = x2;
  line.y2 = y2;
  enqueueTriggerLineWrite(&c.tools.worker(), &line, kDbTriggerLinePoints);
  emitTriggerLineSnapshot(c.tools.worker(), line);
  return "ok";
}

// Rewrites action, timing, description and target of a line, but neither its points nor its
// orders.
std::string updatePrice(StrategyCommandContext& c) {
  if (c.tokens.size() < 17) return "error command size";
  StrategyTriggerLine& line = *c.line;
  if (!live(line)) return "触发线已不在可修改状态";
  const auto& t = c.tokens;
  const int action = std::atoi(t[7].c_str());
  // Checked before the first assignment, so an invalid action leaves the line unchanged.
  if (action < 0 || action > 4) return "触发线动作无效";
  line.trigged_action = action;
  line.horizon_type = std::atoi(t[8].c_str());
  line.trigged_position = std::atoi(t[9].c_str());
  // The old timer settings are saved because the assignments below overwrite them, and the re-arm
  // test needs both old and new.
  const bool wasOnTime = line.is_on_time != 0;
  const int oldHhmm = line.on_time_long;
  line.is_on_time = std::atoi(t[10].c_str());
  line.on_time_long = std::atoi(t[11].c_str());
  // Switching the timer off clears the target. Otherwise a new target is computed only if the
  // timer was off, the time changed or no target exists, so editing just the description does not
  // shift an armed time.
  if (line.is_on_time == 0) {
    line.on_time_target = 0;
  } else if (!wasOnTime || oldHhmm != line.on_time_long || line.on_time_target < 1) {
    // The offset is in seconds: 28800 is eight hours, and accounts of exchange type 7 use none.
    const int offset = c.tools.worker().exchangeType() == 7 ? 0 : 28800;
    line.on_time_target = nextOccurrenceOfHhmm(c.tools.now(), line.on_time_long, offset);
    char text[160];
    std::snprintf(text, sizeof text, "[TL-ONTIME] armed line=%lld hhmm=%04d target_epoch=%lld", static_cast<long long>(line.id),
                  line.on_time_long, static_cast<long long>(line.on_time_target));
    writeBackendTotalLog(c.accountId.c_str(), line.strategy_id, 0, 0, total_log_level::Info, text);
  }
  // "0" stands for an empty name in the two name tokens. The description is copied as it comes, so
  // there a "0" stays "0".
  auto text = [](char* out, std::size_t n, const std::string& v) { std::snprintf(out, n, "%s", v == "0" ? "" : v.c_str()); };
  std::snprintf(line.trigged_desc, sizeof line.trigged_desc, "%s", t[12].c_str());
  line.action_strategy_id = std::atoll(t[13].c_str());
  text(line.action_strategy_name, sizeof line.action_strategy_name, t[14]);
  line.action_strategy_leg_id = std::atoll(t[15].c_str());
  text(line.action_strategy_leg_name, sizeof line.action_strategy_leg_name, t[16]);
  enqueueTriggerLineWrite(&c.tools.worker(), &line, kDbTriggerLineAction);
  emitTriggerLineSnapshot(c.tools.worker(), line);
  return "ok";
}

// A plain line is deleted at once. A resting one must have its orders cancelled first.
std::string deleteLine(StrategyCommandContext& c) {
  StrategyTriggerLine& line = *c.line;
  std::string result = "ok";
  if (!resting(line)) {
    c.tools.deleteTriggerLine(line.id);
  } else {
    FutureStrategy* s = c.tools.findStrategy(line.strategy_id);
    // If cancelling fails, the line stays, since its order may still be working. It also stays
    // after a successful request while order_sys_id is filled, because then an order is known by
    // that id.
    if (c.tools.cancelTriggerLineOrders(s, line) != 0) {
      result = "删除挂单触发线 " + c.tools.lastError();
      c.tools.emitStrategyNotice(s, "error", result.c_str());
    } else if (line.order_sys_id[0] == '\0') {
      // No order is working: the line ends at once.
      c.tools.deleteTriggerLine(line.id);
    }
  }
  emitTriggerLineSnapshot(c.tools.worker(), line);
  return result;
}

}  // namespace

// Assembles the line in a local and takes a pool slot only after the checks pass, so an expired
// contract or blocked leg uses up neither slot nor id. The outcome is c.line on success or
// c.addRefusal on failure.
void buildAddedTriggerLine(StrategyCommandContext& c) {
  FutureStrategyTools& tools = c.tools;
  CTPAccountWorker& w = tools.worker();
  StrategyTriggerLine built{};
  built.lastSeenPrice = std::nan("");
  // A blob shorter than the wire record is ignored, and the line is then built from zeros. The
  // bytes are copied into a local record, so the blob needs no particular alignment.
  if (c.blob != nullptr && c.blobLength >= static_cast<int>(sizeof(TriggerLineWire))) {
    TriggerLineWire wire;
    std::memcpy(&wire, c.blob, sizeof wire);
    // Only what the user edits is taken from the client: points, action, lots, offset, timing,
    // description and the leg the line watches. Ids, account, status and order fields are ours.
    built.x1 = static_cast<int32_t>(wire.x1);
    built.x2 = static_cast<int32_t>(wire.x2);
    built.y1 = wire.y1;
    built.y2 = wire.y2;
    built.horizon_type = wire.horizon_type;
    // Values out of range fall back to 0 instead of refusing the line: action 7 becomes 0, and so
    // does a negative lot count below.
    built.trigged_action = wire.trigged_action >= 0 && wire.trigged_action <= 4 ? wire.trigged_action : 0;
    built.trigged_position = wire.trigged_position > 0 ? wire.trigged_position : 0;
    built.trigged_offset = wire.trigged_offset >= 0 && wire.trigged_offset <= 3 ? wire.trigged_offset : 0;
    built.order_time_condition = wire.order_time_condition;
    built.is_on_time = wire.is_on_time;
    built.on_time_long = wire.on_time_long;
    built.leg_id = wire.leg_id;
    // Only 6 is accepted from the client as a starting status. Anything else starts at 0, so a
    // line cannot arrive as already finished.
    built.status = wire.status == 6 ? 6 : 0;
    copyField(built.trigged_desc, wire.trigged_desc);
  }
  built.strategy_id = c.strategyId;
  const CTPAccount* a = w.account();
  std::snprintf(built.user_id, sizeof built.user_id, "%s", a ? a->user_id : "");
  std::snprintf(built.account_id, sizeof built.account_id, "%s", a ? a->id : "");
  std::snprintf(built.contract, sizeof built.contract, "%s", c.contract.c_str());
  // The limit is one day (86400 seconds) after expireDate, so lines are still accepted during that
  // day. An expiry of 0 counts as unknown and is not checked.
  if (c.info != nullptr && c.info->expireDate > 0 && tools.now() >= static_cast<int64_t>(c.info->expireDate) + 86400) {
    c.addRefusal = "合约已到期, 不能建触发线";
    return;
  }
  if (c.strategy != nullptr && c.strategy->blockedLegs != 0) {
    c.addRefusal = "策略含已到期腿合约, 不能建触发线";
    return;
  }
  const int64_t id = IDManager::instance().nextTriggerLineId();
  StrategyTriggerLine* slot = tools.newTriggerLine(id);
  if (slot == nullptr) {
    c.addRefusal = "触发线池已满";
    return;
  }
  *slot = built;
  // Copying the local line into the slot overwrote its id with 0, so it is set again before the
  // line is routed.
  slot->id = id;
  slot->lastSeenPrice = std::nan("");
  tools.routes().routeTriggerLine(*slot);
  if (c.body != nullptr) *c.body = std::to_string(id);
  // Set last; a line in the context is what tells addLine that the build succeeded.
  c.line = slot;
}

// Expects at least one token and, for every name but the add, a line in the context, which the
// handlers use without a null check. The spelling "trigerline" is part of the command names and
// must match exactly.
std::string runTriggerLineCommand(StrategyCommandContext& c) {
  const std::string& name = c.tokens[0];
  if (name == "trigerline_add") return addLine(c);
  if (name == "trigerline_update_xy") return updateXy(c);
  if (name == "trigerline_update_price") return updatePrice(c);
  if (name == "trigerline_delete") return deleteLine(c);
  return "invalid command: " + name + "\r\n";
}

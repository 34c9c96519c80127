// The multi-leg commands: 616 to 619 from the worker's command table, and the dispatcher's handlers
// of the strategy leg commands (610 to 613) and the combination commands (614, 615).

#include "strategy/multi_leg_commands.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/live_strategy_revisions.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/worker_persistence.h"
#include "core/code_page.h"
#include "core/strategy_trigger_line.h"
#include "core/text_util.h"
#include "db/id_manager.h"
#include "db/multileg_contract_data.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"
#include "shared/strategy_model/multileg_contract.h"
#include "strategy/future_strategy_tools.h"
#include "strategy/gbk_text.h"
#include "strategy/multi_leg_contracts.h"
#include "strategy/strategy_commands.h"

namespace {

// fillLegFromWire gets a bare pointer without a length, so addLeg and updateLeg have to refuse a
// shorter payload before anything decodes it.
constexpr int kLegWireBytes = 688;

// Zero and negative directions both read as short.
const char* directionText(int direction) { return direction >= 1 ? "多" : "空"; }

// Null becomes an empty string, because building a std::string from a null pointer is undefined.
// The copy also lives until the end of the caller's formatting expression.
std::string utf8(const char* gbk) {
  const char* t = acpToUtf8(gbk);
  return t != nullptr ? t : "";
}

// Raises the strategy's revision and that of its combination, which is found under the strategy's
// own id when no combination id is set. When no strategy is found, the combination id text from
// the command is used instead.
void revise(FutureStrategyTools& tools, const MultilegCommandArgs& a, uint64_t session) {
  if (FutureStrategy* s = a.strategyId != 0 ? tools.findStrategy(a.strategyId) : nullptr) {
    raiseStrategyRevision(tools.worker(), *s, session);
    if (MultilegContract* c = tools.findMultilegContract(s->multileg_contract_id != 0 ? s->multileg_contract_id : s->id))
      ++c->revision;
  } else if (!a.idText.empty()) {
    if (MultilegContract* c = tools.findMultilegContract(std::atoll(a.idText.c_str()))) ++c->revision;
  }
}

// Stale when another front end than the command's session changed the strategy since it was read.
bool stale(FutureStrategyTools& tools, const MultilegCommandArgs& a, uint64_t session) {
  // A command that asks for no check, names no strategy or names an unknown one is not stale and
  // goes on.
  if (!a.checkRevision || a.strategyId == 0) return false;
  const FutureStrategy* s = tools.findStrategy(a.strategyId);
  return s != nullptr && !strategyRevisionCurrent(tools.worker(), *s, a.expectedRevision, session);
}

// The leg of a client's wire form onto a leg of the strategy: only the contract, the direction, the
// ratio and the price basis come from the client; the identities stay the worker's and the contract's
// names, exchange, multiplier and tick come from the account's contract table.
void applyClientLeg(FutureStrategyTools& tools, FutureStrategy& s, FutureStrategyLeg& leg, const unsigned char* wire) {
  // Decoding into a separate leg keeps the other fields of the wire form away from the live leg.
  FutureStrategyLeg sent;
  initStrategyLeg(&sent);
  fillLegFromWire(sent, wire);
  // Has to be worked out before the copy below overwrites the old contract code.
  const bool newContract = std::strncmp(leg.contract, sent.contract, sizeof leg.contract) != 0;
  copyGbkText(leg.contract, sizeof leg.contract, sent.contract);
  leg.direction = sent.direction;
  leg.num = sent.num;
  leg.price_mode = sent.price_mode;
  leg.strategy_id = s.id;
  copyGbkText(leg.user_id, sizeof leg.user_id, s.user_id);
  copyGbkText(leg.account_id, sizeof leg.account_id, s.account_id);
  leg.autotrade_id = s.autotrade_id;
  // With the same contract and a name already present, the contract data on the leg is kept and
  // the lookup saved. A leg with an empty name is looked up even if its code did not change.
  if (!newContract && leg.contract_name[0] != '\0') return;
  if (const ContractTradeInfo* info = tools.worker().contractInfo(leg.contract)) {
    copyGbkText(leg.contract_name, sizeof leg.contract_name, info->name[0] ? info->name : info->contract);
    copyGbkText(leg.underlying, sizeof leg.underlying, info->underlying);
    copyGbkText(leg.underlying_name, sizeof leg.underlying_name, info->underlyingName);
    copyGbkText(leg.exchange, sizeof leg.exchange, info->exchange);
    leg.multiplier = info->multiplier;
    leg.mintick = info->minTick;
  } else {
    copyGbkText(leg.contract_name, sizeof leg.contract_name, leg.contract);
  }
}

// Classifies the strategy as it stands, so callers run it after the legs have their new values,
// and after the leg count has changed when a leg comes or goes.
void reclassify(FutureStrategyTools& tools, FutureStrategy& s) {
  const int code = tools.classifyStrategyCombination(s);
  postMultilegContractClassUpdate(&tools.worker(), &s, code);
}

void broadcast(CTPAccountWorker& w, const FutureStrategy& s) {
  emitStrategyFull(w, s);
  emitStrategySnapshotDroppable(w, s, w.liteStrategyUpdates());
}

std::string addLeg(FutureStrategyTools& tools, FutureStrategy& s, const unsigned char* blob, int blobLength) {
  if (blob == nullptr || blobLength < kLegWireBytes) return "bad leg payload";
  CTPAccountWorker& w = tools.worker();
  char text[384];
  // Nothing is changed at the limit; the payload is decoded only to name the refused contract in
  // the message.
  if (s.leg_count >= kStrategyMaxLegs) {
    FutureStrategyLeg sent;
    initStrategyLeg(&sent);
    fillLegFromWire(sent, blob);
    std::snprintf(text, sizeof text, "策略[%d] 加腿[%s]失败: 已达腿数上限 %d", s.sequence, utf8(sent.contract).c_str(),
                  kStrategyMaxLegs);
    w.writeOperationLog(&s, nullptr, 2, text);
    return text;
  }
  // The first free slot lies at the current count. With 2 legs the new one goes to legs[2] with
  // sequence 2, and the count becomes 3.
  FutureStrategyLeg& leg = s.legs[s.leg_count];
  initStrategyLeg(&leg);
  leg.id = IDManager::instance().nextStrategyLegId();
  leg.sequence = s.leg_count;
  applyClientLeg(tools, s, leg, blob);
  // Raised only once the leg is filled in, and before the classification, the broadcast and the
  // message, which need the new count.
  ++s.leg_count;
  enqueueStrategyLegWrite(&w, &s, &leg);
  reclassify(tools, s);
  broadcast(w, s);
  if (leg.contract[0] != '\0') tools.subscribeContract(leg.contract, true);
  std::snprintf(text, sizeof text, "策略[%d] 加腿[%s] %sx%d, 现腿数=%d", s.sequence, utf8(leg.contract).c_str(),
                directionText(leg.direction), leg.num, s.leg_count);
  w.writeOperationLog(&s, &leg, 1, text);
  return "ok";
}

std::string updateLeg(FutureStrategyTools& tools, FutureStrategy& s, const std::vector<std::string>& t,
                      const unsigned char* blob, int blobLength) {
  if (t.size() < 8 || blob == nullptr || blobLength < kLegWireBytes) return "bad leg payload";
  CTPAccountWorker& w = tools.worker();
  const int index = std::atoi(t[7].c_str());
  if (index < 0 || index >= s.leg_count) return "leg index out of range";
  FutureStrategyLeg& leg = s.legs[index];
  FutureStrategyLeg sent;
  initStrategyLeg(&sent);
  fillLegFromWire(sent, blob);
  // A change of the price mode alone skips the busy test. The test runs before the leg is touched,
  // so a refusal leaves it as it was.
  if (std::strncmp(leg.contract, sent.contract, sizeof leg.contract) != 0 || leg.direction != sent.direction ||
      leg.num != sent.num) {
    const std::string busy = busyLegRefusal(w, s, leg);
    if (!busy.empty()) return busy;
  }
  // Kept aside because applyClientLeg overwrites the mode that is compared below.
  const int oldPriceMode = leg.price_mode;
  applyClientLeg(tools, s, leg, blob);
  leg.sequence = index;
  if (leg.price_mode != oldPriceMode) {
    // Touch tests compare against the previous price on the strategy's basis: that basis changed.
    auto& lines = w.triggerLinePool();
    // NaN makes ordinary comparisons with the stored price false until a new one replaces it. Only
    // lines of this strategy that the pool finds under their own id are reset.
    lines.forEachLive([&](StrategyTriggerLine& l) {
      if (lines.find(l.id) == &l && l.strategy_id == s.id) l.lastSeenPrice = std::nan("");
    });
    // Cleared together with the lines' previous prices; a change of contract, direction or ratio
    // alone leaves both values.
    s.hhv_price = 0;
    s.llv_price = 0;
  }
  enqueueStrategyLegWrite(&w, &s, &leg);
  reclassify(tools, s);
  // Follows the change of the strategy's leg, so the combination's leg at the same index is
  // refreshed from the final values.
  tools.refreshMultilegLeg(s, index);
  broadcast(w, s);
  if (leg.contract[0] != '\0') tools.subscribeContract(leg.contract, true);
  char text[384];
  std::snprintf(text, sizeof text, "策略[%d] 改腿%d → [%s] %sx%d pm=%d", s.sequence, index + 1,
                utf8(leg.contract).c_str(), directionText(leg.direction), leg.num, leg.price_mode);
  w.writeOperationLog(&s, &leg, 1, text);
  return "ok";
}

std::string removeLeg(FutureStrategyTools& tools, FutureStrategy& s, const std::vector<std::string>& t) {
  if (t.size() < 8) return "error command size";
  CTPAccountWorker& w = tools.worker();
  const int index = std::atoi(t[7].c_str());
  if (index < 0 || index >= s.leg_count) return "leg index out of range";
  FutureStrategyLeg& leg = s.legs[index];
  // A leg that still holds lots, or whose strategy has orders under way, stays.
  if (leg.accumulate_quantity != 0) return "该腿仍有持仓, 不能删除(先平掉该腿的持仓)";
  if (w.strategyHasBatchInFlight(&s)) return "策略有在途订单, 暂不能删腿(等订单结束后再试)";
  char text[384];
  // Formatted before the legs move up: leg refers to a place in the array, and after the shift
  // that place holds the next leg or a reset one.
  std::snprintf(text, sizeof text, "策略[%d] 删腿%d [%s] %sx%d (该腿累计盈亏 %.2f 并入策略), 剩余腿数=%d", s.sequence,
                index + 1, utf8(leg.contract).c_str(), directionText(leg.direction), leg.num, leg.offset_gain_loss,
                s.leg_count - 1);
  w.writeOperationLog(&s, nullptr, 1, text);
  // The strategy's total takes over the leg's result before the leg disappears; otherwise that
  // amount would be lost with it.
  s.final_gain_loss += leg.offset_gain_loss;
  enqueueStrategyWrite(&w, &s, kDbStrategyActualPrice);
  // Must precede the shift for the same reason: afterwards this pointer would name the leg that
  // moved into the place, and the wrong one would be deleted.
  postStrategyLegDelete(&w, &leg);
  // Removing index 1 of legs A, B, C copies C to place 1 and leaves a second copy of C in place 2.
  for (int i = index; i + 1 < s.leg_count; ++i) s.legs[i] = s.legs[i + 1];
  --s.leg_count;
  // Resets the place just past the new end, which would otherwise keep the removed or moved leg's
  // data and id.
  initStrategyLeg(&s.legs[s.leg_count]);
  // Sequences have to match the places again after the shift, and each remaining leg is stored
  // with its new one.
  for (int i = 0; i < s.leg_count; ++i) {
    s.legs[i].sequence = i;
    enqueueStrategyLegWrite(&w, &s, &s.legs[i]);
  }
  reclassify(tools, s);
  tools.removeMultilegLeg(s, index);
  const int multiLeg = s.leg_count >= 2 ? 1 : 0;
  // The flag follows the count: going from 2 legs to 1 turns it from 1 to 0, while going from 3 to
  // 2 changes and writes nothing.
  if (multiLeg != s.is_multi_leg) {
    s.is_multi_leg = multiLeg;
    enqueueStrategyWrite(&w, &s, kDbStrategyMultileg);
  }
  broadcast(w, s);
  return "ok";
}

std::string updateLegNum(FutureStrategyTools& tools, FutureStrategy& s, const std::vector<std::string>& t) {
  if (t.size() < 9) return "error command size";
  CTPAccountWorker& w = tools.worker();
  const int index = std::atoi(t[7].c_str());
  const int num = std::atoi(t[8].c_str());
  // Text that is not a number also ends here, because atoi turns it into 0.
  if (num < 1) return "腿数量不能小于等于0";
  if (index < 0 || index >= s.leg_count) return "leg index out of range";
  FutureStrategyLeg& leg = s.legs[index];
  char text[384];
  // Formatted before the assignment, while the leg still has the old number for the message.
  std::snprintf(text, sizeof text, "策略[%d] 腿%d[%s] 数量 %d → %d", s.sequence, index + 1, utf8(leg.contract).c_str(),
                leg.num, num);
  w.writeOperationLog(&s, &leg, 1, text);
  leg.num = num;
  enqueueStrategyLegWrite(&w, &s, &leg);
  reclassify(tools, s);
  broadcast(w, s);
  return "ok";
}

// A failed decoding counts as an empty name.
std::string decodedName(const std::string& token) {
  const char* decoded = urlDecode(token.c_str());
  return decoded != nullptr ? decoded : "";
}

std::string convertContract(FutureStrategyTools& tools, const std::vector<std::string>& t, std::string* body) {
  if (t.size() < 9) return "error command size";
  // The id is drawn before the conversion and is not given back when that fails, so gaps between
  // ids are normal.
  const std::string id = std::to_string(IDManager::instance().nextMultilegCombId());
  const std::string name = decodedName(t[8]);
  if (tools.convertMultiContractToMultileg(t[1].c_str(), t[2].c_str(), id, t[6].c_str(), name.c_str()) != 0)
    return tools.lastError().empty() ? std::string("操作失败(无错误描述)") : tools.lastError();
  // The new id is handed out only after a successful conversion.
  if (body != nullptr) *body = id;
  return "ok";
}

std::string renameContract(FutureStrategyTools& tools, const std::vector<std::string>& t) {
  if (t.size() < 9) return "error command size";
  CTPAccountWorker& w = tools.worker();
  const int64_t id = t[7].empty() ? 0 : std::atoll(t[7].c_str());
  const std::string name = decodedName(t[8]);
  ProgramDatabase* db = w.database();
  // Starts from the database record, so a combination without a pooled copy can be renamed too.
  // Without a database the answer is the same as for an unknown id.
  std::unique_ptr<MultilegContract> stored = db ? loadMultilegContract(*db, t[1].c_str(), t[2].c_str(), id) : nullptr;
  if (!stored) return "多腿合约不存在: " + std::to_string(id);
  MultilegContract* live = tools.findMultilegContract(id);
  // An empty name asks for the automatic one, taken from the pooled copy when there is one and
  // from the stored record otherwise.
  const std::string newName = name.empty() ? tools.autoNameOfCombination(live != nullptr ? *live : *stored) : name;
  copyGbkText(stored->name, sizeof stored->name, newName);
  // The pooled copy takes the name too, or its next write would put the old name back.
  if (live != nullptr) copyGbkText(live->name, sizeof live->name, newName);
  tools.postMultilegContractWrite(*stored);
  emitMultilegContract(w, *stored);
  return "ok";
}

}  // namespace

bool handleMultilegContractCommand(FutureStrategyTools& tools, const QKCommand& command, std::string& result,
                                   std::string& body) {
  const char* refusal = nullptr;
  // The switch also decides which commands belong here: false means the code is not one of these.
  // True means handled, and result tells whether it succeeded.
  switch (command.code) {
    case 616: refusal = "bad multileg_set_leg payload"; break;
    case 617: refusal = "bad multileg_set_leg_num payload"; break;
    case 618: refusal = "bad multileg_query_auto_name payload"; break;
    case 619: refusal = "bad multileg_set_leg_price_mode payload"; break;
    default: return false;
  }
  if (command.payloadLength <= 0) {
    result = refusal;
    return true;
  }
  const MultilegCommandArgs args = multilegCommandArgs(command.payload, command.payloadLength);
  // Comes before the error text is cleared or a revision raised, so a command for another account
  // changes nothing.
  if (!commandOfOwnAccount(tools.worker(), args.userId, args.accountId)) {
    result = "account mismatch";
    return true;
  }
  tools.setLastError("");
  // The name query changes nothing, so it is answered before the revision check and raises no
  // revision.
  if (command.code == 618) {
    char name[128];
    const std::string error = tools.queryMultilegAutoName(args, name);
    result = error.empty() ? "ok" : error;
    if (error.empty()) body.assign(name, sizeof name);
    return true;
  }
  if (stale(tools, args, command.sessionId)) {
    result = "version_conflict";
    return true;
  }
  // Must follow the stale test, which compares the client's expected revision with the value
  // before this raise. The revision also rises for a command that then ends in an error.
  revise(tools, args, command.sessionId);
  MultilegAnswer answer;
  // The answer goes out as raw bytes, padding included, so the whole struct is cleared first;
  // otherwise unset fields would carry leftover stack contents.
  std::memset(&answer, 0, sizeof answer);
  std::string error;
  if (command.code == 616) error = tools.createMultilegCombination(args, answer);
  else if (command.code == 617) error = tools.setMultilegLegCount(args, answer);
  else error = tools.setMultilegLegPriceMode(args, answer);
  result = error.empty() ? "ok" : error;
  if (error.empty()) body.assign(reinterpret_cast<const char*>(&answer), sizeof answer);
  return true;
}

bool runMultilegStrategyCommand(FutureStrategyTools& tools, const std::vector<std::string>& tokens,
                                FutureStrategy* strategy, const unsigned char* blob, int blobLength, std::string* body,
                                std::string& result) {
  const std::string name = tokens.empty() ? std::string() : tokens[0];
  // The two contract commands come before the strategy test because they work from their tokens
  // alone and need no strategy.
  if (name == "multi_contract_convert_to_multileg") {
    result = convertContract(tools, tokens, body);
    return true;
  }
  if (name == "multi_contract_update_name") {
    result = renameContract(tools, tokens);
    return true;
  }
  const bool legCommand = name == "strategy_multileg_add_leg" || name == "strategy_multileg_update_leg" ||
                          name == "strategy_multileg_remove_leg" || name == "strategy_multileg_update_leg_num";
  // False leaves the name to other handlers; from here on the command counts as handled even when
  // it is refused.
  if (!legCommand) return false;
  if (strategy == nullptr) {
    result = "invalid strategy id";
    return true;
  }
  if (name == "strategy_multileg_add_leg") result = addLeg(tools, *strategy, blob, blobLength);
  else if (name == "strategy_multileg_update_leg") result = updateLeg(tools, *strategy, tokens, blob, blobLength);
  else if (name == "strategy_multileg_remove_leg") result = removeLeg(tools, *strategy, tokens);
  else result = updateLegNum(tools, *strategy, tokens);
  return true;
}

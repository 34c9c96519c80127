// The client proxy's handlers of the back end's pushes: caches and mirrors first, then the window
// message, then the listeners of the event.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "backend/account_ledger.h"
#include "contract/frontend_services.h"
#include "core/code_page.h"
#include "backend/worker/worker_events.h"
#include "core/trace_print.h"
#include "core/trace_print_utf8.h"
#include "shared/records/qk_trade_records.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_record_maps.h"
#include "transport/proxy/client_trigger_lines.h"
#include "transport/proxy/proxy_messages.h"
#include "transport/proxy/sender_support.h"
#include "transport/proxy/ui_thread_poster.h"

namespace {

int32_t unixSeconds() { return static_cast<int32_t>(std::time(nullptr)); }

// Copies at most N - 1 characters and zeroes the rest, so the target ends in a zero even when the
// source fills its field without one: 33 bytes of text into a char[33] keep the first 32. The
// source must not lie inside the target, which is cleared first.
template <std::size_t N>
void cutText(char (&to)[N], const char* from, std::size_t fromSize) {
  const std::size_t n = std::min(N - 1, strnlen(from, fromSize));
  std::memset(to, 0, N);
  std::memcpy(to, from, n);
}

// Copies a trigger-line snapshot (events 500, 501) into the mirrored line.
void applySnapshot(TriggerOrder& line, const TriggerLineSummary& s) {
  // Covers only the fields a summary carries. A line first mirrored from a snapshot keeps what
  // newStrategyTriggerLine() gave the others until a full wire record arrives.
  line.id = s.id;
  line.strategy_id = s.strategy_id;
  cutText(line.account_id, s.account_id, sizeof s.account_id);
  cutText(line.contract, s.contract, sizeof s.contract);
  line.x1 = static_cast<int32_t>(s.x1);
  line.y1 = s.y1;
  line.x2 = static_cast<int32_t>(s.x2);
  line.y2 = s.y2;
  line.tradePrice = s.trade_price;
  line.trigged_action = s.trigged_action;
  line.status = s.status;
  cutText(line.trigged_desc, s.trigged_desc, sizeof s.trigged_desc);
  // Stored with the fields it belongs to: the handlers compare the next record's revision with
  // this one to tell whether that record is older.
  line.revision = s.revision;
}

// The inverse of the wire form of event 510.
void applyWire(TriggerOrder& l, const TriggerLineWire& r) {
  l.id = r.id;
  l.strategy_id = r.strategy_id;
  l.leg_id = r.leg_id;
  l.multileg_contract_id = r.multileg_contract_id;
  l.action_strategy_id = r.action_strategy_id;
  l.action_strategy_leg_id = r.action_strategy_leg_id;
  l.x1 = static_cast<int32_t>(r.x1);
  l.x2 = static_cast<int32_t>(r.x2);
  l.y1 = r.y1;
  l.y2 = r.y2;
  l.tradePrice = r.trade_price;
  l.trigged_time = static_cast<int32_t>(r.trigged_time);
  l.order_insert_time = r.order_insert_time;
  // The wire's counter1 and counter2 land in workingValue and finishedTime, and filled_lots below
  // in tradedVolume; the names differ on the two sides, so a change to either struct has to keep
  // these pairs.
  l.workingValue = static_cast<int32_t>(r.counter1);
  l.finishedTime = static_cast<int32_t>(r.counter2);
  l.horizon_type = r.horizon_type;
  l.status = r.status;
  l.trigged_action = r.trigged_action;
  l.trigged_position = r.trigged_position;
  l.trigged_offset = r.trigged_offset;
  l.order_time_condition = r.order_time_condition;
  l.is_on_time = r.is_on_time;
  l.on_time_long = r.on_time_long;
  l.tradedVolume = r.filled_lots;
  l.cancel_order_error_id = r.cancel_order_error_id;
  l.revision = r.revision;
  cutText(l.user_id, r.user_id, sizeof r.user_id);
  cutText(l.account_id, r.account_id, sizeof r.account_id);
  cutText(l.contract, r.contract, sizeof r.contract);
  cutText(l.order_ref, r.order_ref, sizeof r.order_ref);
  cutText(l.order_sys_id, r.order_sys_id, sizeof r.order_sys_id);
  cutText(l.order_sys_id2, r.order_sys_id2, sizeof r.order_sys_id2);
  cutText(l.order_status, r.order_status, sizeof r.order_status);
  cutText(l.trigged_desc, r.trigged_desc, sizeof r.trigged_desc);
  cutText(l.action_strategy_name, r.action_strategy_name, sizeof r.action_strategy_name);
  cutText(l.action_strategy_leg_name, r.action_strategy_leg_name, sizeof r.action_strategy_leg_name);
  cutText(l.cancel_order_error_msg, r.cancel_order_error_msg, sizeof r.cancel_order_error_msg);
}

// Posts a message whose lParam the receiver frees; frees it here when it cannot be posted.
template <class T>
void postOwned(uint32_t message, std::unique_ptr<T> payload) {
  // Ownership passes only when the post succeeds; otherwise the unique_ptr still holds the payload
  // and deletes it on return. After a successful post the receiver may already have freed the
  // object, so nothing here may touch it; release() only lets go of the pointer.
  if (postProxyMessage(message, 0, payload.get())) payload.release();
}

}  // namespace

// Reads the trace fields straight from the raw record: 21 bytes at 33, 34 at 54, 64 at 88 and the
// volume at 152. Each buffer is one byte longer than its field and starts zeroed, which ends the
// text. Listeners get a pointer to a local copy, which is gone once this handler returns.
void QKClientProxy::onTradePush(const unsigned char* record) {
  QKTradeData t;
  std::memcpy(static_cast<void*>(&t), record, sizeof t);
  char tradeId[22] = {}, ref[35] = {}, text[65] = {};
  std::memcpy(tradeId, record + 33, 21);
  std::memcpy(ref, record + 54, 34);
  std::memcpy(text, record + 88, 64);
  int32_t volume = 0;
  std::memcpy(&volume, record + 152, 4);
  TracePrint("[SND2] trade_id=%s ref=%s %s vol=%d\n", tradeId, ref, text, volume);
  listeners_.fanOut(kSlotTrades, &t);
}

// The code picks both the trace word and the listener slot: 100 is CONNECTING, 101 is CONNECTED,
// and any other code is traced as DISCONN.
void QKClientProxy::onAccountConnection(int32_t code, const unsigned char* record) {
  QKAccountConnectionEvent e;
  std::memcpy(&e, record, sizeof e);
  // The record's text may fill its fields to the last byte, so both are ended by hand before they
  // are printed or passed on as C strings.
  e.accountId[32] = 0;
  e.message[127] = 0;
  const char* word = code == 100 ? "CONNECTING" : code == 101 ? "CONNECTED" : "DISCONN";
  TracePrintUtf8("[proxy.recv] %s acct=%s msg=%s\n", word, e.accountId, e.message);
  if (code == 101) {
    if (e.exchangeType == 4) {
      // A paper account (exchange type 4) that connects again ends the "replay played out" state
      // set by onReplayEnded, so getLinkSummary stops counting its market data as down. The charts
      // are then asked to reload; this message carries no payload, so a failed post leaves nothing
      // to free.
      paperReplayEnded_.store(false);
      if (!postProxyMessage(kMsgReplayKlineReload, 0, nullptr))
        TracePrintUtf8("[回放K线] [!] CONNECTED 图表重载广播丢失(主框架未创建) —— 依赖 MainFrm 恢复完成后的补偿重载\n");
      replayTimeOfDay_.store(-2);
    }
    contracts_.onAccountLoggedIn(e.accountId, e.exchangeType);
  }
  // Built from the record as it was received, so the zeros forced into the local copy are not in
  // it.
  proxy_detail::ConnectionRecord r{code, record};
  // The slots follow the codes in order: code 101 goes to kSlotAccountConnecting + 1, code 102 to
  // kSlotAccountConnecting + 2.
  listeners_.fanOut(kSlotAccountConnecting + (code - 100), &r);
}

void QKClientProxy::onAccountLinkState(const QKAccountLinkState& record) {
  // Only the latest state of each account is kept. A record naming no account reaches the
  // listeners but is not cached. The lock ends with this block, so a listener can call
  // getAccountLinkState without blocking on linkMutex_.
  if (record.accountId[0] != '\0') {
    char id[33];
    cutText(id, record.accountId, sizeof record.accountId);
    std::lock_guard<std::mutex> lock(linkMutex_);
    linkStates_[id] = record;
  }
  listeners_.fanOut(kSlotLinkState, &record);
}

// False for a null or empty id and for an account with no state cached yet. A null out merely asks
// whether a state is known; otherwise the state is copied while the lock is held, so a push cannot
// change it halfway.
bool QKClientProxy::getAccountLinkState(const char* accountId, QKAccountLinkState* out) const {
  if (!accountId || !accountId[0]) return false;
  std::lock_guard<std::mutex> lock(linkMutex_);
  auto it = linkStates_.find(accountId);
  if (it == linkStates_.end()) return false;
  if (out) *out = it->second;
  return true;
}

// Counts trade fronts by account but market data by exchange kind. With market data down on three
// accounts of kinds 1, 1 and 4, mdDownKindCount is 2 and smallestMdDownKind is 1. With none down
// the kind stays -1.
void QKClientProxy::getLinkSummary(LinkSummary* out) const {
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  out->smallestMdDownKind = -1;
  // Fetched before linkMutex_ is taken, so this call does not run under that lock.
  const std::vector<std::string> accounts = loggedInAccounts();
  std::set<int32_t> mdDown;
  std::lock_guard<std::mutex> lock(linkMutex_);
  for (const auto& a : accounts) {
    auto it = linkStates_.find(a);
    // A logged-in account whose link state has not come yet counts as neither up nor down.
    if (it == linkStates_.end()) continue;
    if (it->second.tradeFrontDown) {
      // The count is compared before it is raised, so only the first account found down, in the
      // order of the list, gives its name.
      if (out->tradeDownCount++ == 0) copyFixedText(out->firstTradeDownAccount, a.c_str());
    }
    if (it->second.mdFrontDown) mdDown.insert(it->second.exchangeType);
  }
  // A replay played out is market data that stopped: the paper kind counts as down.
  if (paperReplayEnded_.load() && !accounts.empty()) mdDown.insert(4);
  out->mdDownKindCount = static_cast<int32_t>(mdDown.size());
  // std::set is sorted, so its first element is the smallest kind.
  if (!mdDown.empty()) out->smallestMdDownKind = *mdDown.begin();
}

void QKClientProxy::onBalancePush(const unsigned char* record) {
  char id[33];
  cutText(id, reinterpret_cast<const char*>(record), 33);
  if (id[0] != '\0') {  // a record naming no account is passed on but not cached
    std::lock_guard<std::mutex> lock(fundsMutex_);
    // The raw 248 bytes are cached, not the QKBalanceUpdate built below; getBalanceSnapshot hands
    // them out in the same form. A later push for the account overwrites them.
    std::memcpy(funds_[id].data(), record, 248);
  }
  QKBalanceUpdate b;
  std::memcpy(static_cast<void*>(&b), record, sizeof b);
  listeners_.fanOut(kSlotFunds, &b);
}

std::vector<std::pair<std::string, std::array<unsigned char, 248>>> QKClientProxy::getBalanceSnapshot() const {
  std::lock_guard<std::mutex> lock(fundsMutex_);
  // The copy is complete before the lock is released, so the caller can walk it while new pushes
  // arrive.
  return {funds_.begin(), funds_.end()};
}

// Brings the mirrored strategy and the figures shown for it up to a summary. It is called from
// inside withClientStrategy, which supplies both references.
void QKClientProxy::applyStrategySummary(const StrategySummary& m, FutureStrategy& s, ClientStrategyAnnex& a) const {
  s.status = m.status;
  s.direction = m.direction;
  s.accumulate_quantity = m.accumulate_quantity;
  s.hold_offset_gain_loss = m.hold_offset_gain_loss;
  s.plan_open_price = m.plan_open_price;
  s.plan_close_price = m.plan_close_price;
  s.average_cost_price = m.average_cost_price;
  s.accumulate_amount = m.accumulate_amount;
  s.accumulate_commission = m.accumulate_commission;
  s.hold_accumulate_commission = m.hold_accumulate_commission;
  s.hold_accumulate_amount = m.hold_accumulate_amount;
  s.hold_average_cost_price = m.hold_average_cost_price;
  s.offset_gain_loss = m.offset_gain_loss;
  s.internalPrice = m.internal_price;
  s.trail_stop_gain_loss = m.trail_stop_gain_loss;
  s.hhv_price = m.hhv_price;
  s.llv_price = m.llv_price;
  s.is_trade_locked = m.trade_locked;
  // While trailStopEditing is set, the mirror keeps its three stop fields; a summary arriving then
  // would otherwise overwrite them.
  if (a.trailStopEditing == 0) {
    s.trail_stop_tick = m.trail_stop_tick;
    s.actual_init_stop_price = m.actual_init_stop_price;
    s.actual_trail_stop_price = m.actual_trail_stop_price;
  }
  // Read once, so the strategy's profits and those of its legs all follow the same setting even if
  // it is switched meanwhile.
  const bool fees = profitIncludesHistoryFee_.load();
  a.holdCostShown = m.hold_average_cost_price;
  a.averageCostShown = m.average_cost_price;
  a.internalPriceShown = m.internal_price;
  a.sideValueShown = m.close_side_value;
  // Figures the front end marked at the panes' ticks stand until it marks the new lots (the back end
  // values at its own step, a tick or more behind the panes).
  const bool marked = a.markedAtTicks != 0;
  if (!marked) {
    // With a holding profit of 500 and a holding commission of 12, this shows 488 when history
    // fees are included and 500 when they are not.
    a.floatProfitShown = m.hold_offset_gain_loss - (fees ? m.hold_accumulate_commission : 0.0);
    a.closeProfitShown = m.offset_gain_loss - (fees ? m.accumulate_commission : 0.0);
  }
  // Bounded by both leg counts and by the four leg places, with a negative count taken as zero: a
  // summary of 3 legs against a mirrored strategy of 2 updates 2.
  const int legs = std::min({4, std::max(0, m.leg_count), std::max(0, s.leg_count)});
  for (int i = 0; i < legs; ++i) {
    const StrategySummaryLeg& l = m.legs[i];
    FutureStrategyLeg& t = s.legs[i];
    t.accumulate_amount = l.accumulate_amount;
    t.accumulate_commission = l.accumulate_commission;
    t.average_cost_price = l.average_cost_price;
    t.hold_accumulate_amount = l.hold_accumulate_amount;
    t.hold_accumulate_commission = l.hold_accumulate_commission;
    t.hold_average_cost_price = l.hold_average_cost_price;
    t.hold_offset_gain_loss = l.hold_offset_gain_loss;
    t.offset_gain_loss = l.offset_gain_loss;
    t.accumulate_quantity = l.accumulate_quantity;
    // The leg's own figures above are still taken; only the shown profits are left to the ones
    // marked at the panes' ticks.
    if (marked) continue;
    a.legShown[i][0] = l.hold_offset_gain_loss - (fees ? l.hold_accumulate_commission : 0.0);
    a.legShown[i][1] = l.offset_gain_loss - (fees ? l.accumulate_commission : 0.0);
  }
}

// Updates a strategy that is already mirrored and does not create one from a summary. The
// listeners are told in either case.
void QKClientProxy::onStrategyUpdate(const StrategySummary& m) {
  const bool known = withClientStrategy(m.id, [&](FutureStrategy& s, ClientStrategyAnnex& a) {
    applyStrategySummary(m, s, a);
  });
  // The new lots marked on the UI thread, at the ticks the panes were last given.
  if (known) postStrategyFiguresApplied(m.id);
  if (!known) {
    bool first;
    {
      std::lock_guard<std::mutex> lock(warnedMutex_);
      // insert() reports whether the id is new, so each unknown strategy is warned of once however
      // many updates follow. The lock covers only the set, not the tracing.
      first = warnedStrategies_.insert(m.id).second;
    }
    if (first) {
      char account[34];
      cutText(account, m.account_id, sizeof m.account_id);
      TracePrintUtf8("[strategy_update-WARN] on_system_strategy_update unknown strategy_id=%lld account_id=%s — "
                     "broadcastStrategyFullInfo 调用点漏写或顺序异常\n",
                     static_cast<long long>(m.id), account);
    }
  }
  listeners_.fanOut(kSlotStrategyUpdate, &m);
}

// The strategy is marked rather than taken out here: it stays in the mirror with its last figures,
// the final status and the removed flag.
void QKClientProxy::onStrategyRemoved(const StrategySummary& m) {
  withClientStrategy(m.id, [&](FutureStrategy& s, ClientStrategyAnnex& a) {
    s.status = m.status;
    a.removed = 1;
  });
  listeners_.fanOut(kSlotStrategyRemoved, &m);
}

// Works like onStrategyUpdate with fewer fields: legs, stop prices and sideValueShown keep their
// values. An unknown id is dropped without a warning, and no listener slot is called.
void QKClientProxy::onStrategyExtra(const StrategyLite& lite) {
  const bool known = withClientStrategy(lite.id, [&](FutureStrategy& s, ClientStrategyAnnex& a) {
    s.status = lite.status;
    s.direction = lite.direction;
    s.accumulate_quantity = lite.accumulate_quantity;
    s.is_trade_locked = lite.trade_locked;
    s.hold_offset_gain_loss = lite.hold_offset_gain_loss;
    s.offset_gain_loss = lite.offset_gain_loss;
    s.internalPrice = lite.internal_price;
    s.hold_average_cost_price = lite.hold_average_cost_price;
    s.average_cost_price = lite.average_cost_price;
    s.accumulate_commission = lite.accumulate_commission;
    s.trail_stop_gain_loss = lite.trail_stop_gain_loss;
    s.hold_accumulate_commission = lite.hold_accumulate_commission;
    // The shown figures follow the lite record as they follow a summary: a strategy that no chart
    // subscribes to in full (a follower's shadow) is shown from these alone. Profits the front end
    // marked at the panes' ticks stand, as they do against a summary.
    const bool fees = profitIncludesHistoryFee_.load();
    a.internalPriceShown = lite.internal_price;
    a.holdCostShown = lite.hold_average_cost_price;
    a.averageCostShown = lite.average_cost_price;
    if (a.markedAtTicks == 0) {
      a.floatProfitShown = lite.hold_offset_gain_loss - (fees ? lite.hold_accumulate_commission : 0.0);
      a.closeProfitShown = lite.offset_gain_loss - (fees ? lite.accumulate_commission : 0.0);
    }
  });
  if (known) postStrategyFiguresApplied(lite.id);
}

// Runs the marking on the UI thread. The task holds only the id and asks for the proxy again when
// it runs, because the proxy may be gone by then. Marking comes before notify, so those notified
// find the figures already updated.
void QKClientProxy::postStrategyFiguresApplied(int64_t strategyId) {
  postToUiThread([strategyId] {
    QKClientProxy* proxy = clientProxy();
    if (proxy == nullptr) return;
    proxy->markStrategiesAtLatestTicks(strategyId);
    proxy->strategyFigures_.notify(strategyId);
  });
}

void QKClientProxy::onStrategyNotice(int64_t strategyId) {
  // The receiver frees the text with free().
  char* text = static_cast<char*>(std::malloc(24));
  if (!text) return;
  std::snprintf(text, 24, "%lld", static_cast<long long>(strategyId));
  if (!postProxyMessage(kMsgStrategyNotice, 0, text)) std::free(text);
}

// A line's records travel on the stream, a command's answer on the command link: a record the back
// end sent before a command it has since applied (its revision below the mirrored line's, which the
// answer raised) can arrive after the answer, and would take back what the command wrote (the units
// of an accepted edit, which no later record brings again). Such a record is passed over.
void QKClientProxy::onTriggerLineSnapshot(const TriggerLineSummary& s) {
  // A snapshot with id 0 touches neither mirror nor window and goes to the listeners only.
  if (s.id != 0) {
    int32_t mirrored = -1;
    bool older = false;
    // Reads the mirrored status before anything is written, since the step to status 1 can be seen
    // only against the old value.
    const bool found = withClientTriggerLine(s.id, [&](TriggerOrder& l) {
      mirrored = l.status;
      older = s.revision < l.revision;
    });
    if (found && !older) {
      // Posted on the change to status 1, not on each record that has it: a mirrored 0 followed by
      // 1 posts a note, a repeated 1 posts none. A line not mirrored before posts none either.
      if (mirrored != 1 && s.status == 1) {
        auto note = std::make_unique<TriggeredNote>();
        note->id = s.id;
        note->value = s.strategy_id;
        if (postProxyMessageIfWindow(kMsgTriggerLineTriggered, 0, note.get())) note.release();
      }
      withClientTriggerLine(s.id, [&](TriggerOrder& l) {
        // Compared again because the line may have changed since the first look, for example
        // through a command's answer. With the mirror at revision 5, a record of 4 is skipped and
        // one of 5 is applied.
        if (s.revision >= l.revision) applySnapshot(l, s);
      });
    } else if (!found) {
      std::shared_ptr<TriggerOrder> line(newStrategyTriggerLine());
      applySnapshot(*line, s);
      upsertClientTriggerLine(line);
    }
    // Sent even when the record was passed over as older. The message carries just the id, and the
    // window reads the line from the mirror, so it gets the current state and has nothing to free.
    if (getClientTriggerLine(s.id)) postProxyMessage(kMsgTriggerLineChanged, static_cast<uintptr_t>(s.id), nullptr);
  }
  listeners_.fanOut(kSlotTriggerLineSnapshot, &s);
}

void QKClientProxy::onTriggerLineRemoved(const TriggerLineSummary& s) {
  // Looked up before the line is marked deleted, so whether the window is told depends on the line
  // having been mirrored until now.
  auto line = s.id != 0 ? getClientTriggerLine(s.id) : nullptr;
  if (s.id != 0) {
    // The final status is taken whatever the revision, and only then is the line marked deleted
    // with the time in Unix seconds.
    withClientTriggerLine(s.id, [&](TriggerOrder& l) { l.status = s.status; });
    markClientTriggerLineDeleted(s.id, unixSeconds());
  }
  if (line) postProxyMessage(kMsgTriggerLineChanged, static_cast<uintptr_t>(s.id), nullptr);
  listeners_.fanOut(kSlotTriggerLineRemoved, &s);
}

void QKClientProxy::onTriggerLineFull(const TriggerLineWire& wire) {
  if (wire.id == 0) return;
  // The result says whether the line was found, not whether the record was applied: an older
  // record for a mirrored line is skipped here and does not lead to a second line being made
  // below.
  if (!withClientTriggerLine(wire.id, [&](TriggerOrder& l) {
        if (wire.revision >= l.revision) applyWire(l, wire);
      })) {
    std::shared_ptr<TriggerOrder> line(newStrategyTriggerLine());
    applyWire(*line, wire);
    upsertClientTriggerLine(line);
  }
  if (getClientTriggerLine(wire.id)) postProxyMessage(kMsgTriggerLineChanged, static_cast<uintptr_t>(wire.id), nullptr);
}

void QKClientProxy::onMultilegContractPush(const MultilegContractSummary& r) {
  if (r.id != 0) {
    // Stored before the post, so the window finds the new record when it handles the message. The
    // lParam is the id itself and not a pointer, so a failed post needs no cleanup.
    clientMultilegContractMap().put(r.id, r);
    postProxyMessage(kMsgMultilegChanged, static_cast<uintptr_t>(r.id), reinterpret_cast<void*>(static_cast<intptr_t>(r.id)));
  }
  listeners_.fanOut(kSlotMultilegContract, &r);
}

void QKClientProxy::onAutotradeStatus(const QKAutotradeStatus& r) {
  if (r.id != 0) {
    int32_t removed = 0;
    // The 32-bit value at byte 96 decides: zero stores the status under its id, anything else
    // erases it. The listeners get the record in both cases.
    std::memcpy(&removed, reinterpret_cast<const unsigned char*>(&r) + 96, 4);
    if (removed == 0) clientAutotradeStatusMap().put(r.id, r);
    else clientAutotradeStatusMap().erase(r.id);
  }
  listeners_.fanOut(kSlotAutotradeStatus, &r);
}

// Routes a line by the flag at byte 12: zero makes a notice, anything else a ProxyLogMessage. The
// text starts at byte 24 and is read for at most 1,000 bytes, so it needs no closing zero when it
// fills them.
void QKClientProxy::onLogLine(const unsigned char* record) {
  int32_t flag = 0;
  std::memcpy(&flag, record + 12, 4);
  const char* text = reinterpret_cast<const char*>(record + 24);
  const std::size_t n = strnlen(text, 1000);
  if (flag == 0) {
    // The output panes take it as a notice: the line's own time and level, its UTF-8 text in the
    // code page the notices hold.
    auto notice = std::make_unique<tillerbay::UiNotice>();
    std::memcpy(&notice->time, record, 8);
    std::memcpy(&notice->level, record + 8, 4);
    copyFixedText(notice->text, utf8ToAcpString(std::string(text, n)).c_str());
    postOwned(kUiNoticeMessageCode, std::move(notice));
    return;
  }
  auto m = std::make_unique<ProxyLogMessage>();
  // Clears zero16 and also ends the text, since at most 1,000 of its 1,024 bytes are written
  // below.
  std::memset(m.get(), 0, sizeof *m);
  std::memcpy(&m->autotradeId, record + 16, 8);
  std::memcpy(&m->word0, record, 4);
  std::memcpy(&m->level, record + 8, 4);
  std::memcpy(m->text, text, n);
  postOwned(kMsgAutotradeLog, std::move(m));
}

void QKClientProxy::onReplayEnded(const unsigned char* record) {
  int32_t days = 0, lastDay = 0;
  std::memcpy(&days, record, 4);
  std::memcpy(&lastDay, record + 4, 4);
  // Set before the notice is posted, so a link summary taken in response already counts the paper
  // kind as down. It stays set until a paper account connects again.
  paperReplayEnded_.store(true);
  char text[256];
  std::snprintf(text, sizeof text,
                "模拟行情回放结束：%d 个交易日已全部放完（最后交易日 %d），行情已停止。可在“模拟回测”窗口重新开始或更换数据源。",
                days, lastDay);
  TracePrintUtf8("[proxy.recv] %s\n", text);
  // The text is formatted and traced in UTF-8, then converted for the notice, which holds the ANSI
  // code page. If the window cannot be reached, the notice is freed on return and only the trace
  // remains.
  auto notice = std::make_unique<tillerbay::UiNotice>();
  notice->time = static_cast<int64_t>(std::time(nullptr));
  notice->level = 2;
  copyFixedText(notice->text, utf8ToAcpString(text).c_str());
  if (postProxyMessage(tillerbay::kUiNoticeMessage, 0, notice.get())) notice.release();
}

void QKClientProxy::onEvent901(const unsigned char* record) {
  // The window handles the message after this handler has returned, so it gets a copy of its own
  // instead of a pointer into the received record.
  auto copy = std::make_unique<std::array<unsigned char, 64>>();
  std::memcpy(copy->data(), record, 64);
  postOwned(kMsgNoOpenWindow, std::move(copy));
}

// Copy trading, the relations: turning it on and off for a master, the guard on a shadow's trigger
// lines, the creation or re-link of a shadow on the following worker, the rebuild at start and the
// posts between the workers.

#include "strategy/copy_trading.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "backend/account_lifecycle.h"
#include "backend/account_slot_table.h"
#include "backend/acct_registry.h"
#include "backend/backend_config.h"
#include "backend/commission_refresh_thread.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/worker_persistence.h"
#include "core/autotrade_rule_set.h"
#include "core/byte_fields.h"
#include "core/code_page.h"
#include "db/account_group_data.h"
#include "db/id_manager.h"
#include "db/trade_account_data.h"
#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"
#include "shared/strategy_model/future_strategy.h"
#include "strategy/future_strategy_tools.h"
#include "strategy/gbk_text.h"

namespace {

// Byte offsets of the strategy id and the group id in the payload of the strategy commands. Each
// id takes eight bytes, so the group id is only there when the payload has at least 32.
constexpr std::size_t kStrategyIdAt = 8, kArgId1At = 24;
// Tries on the target's ring. At 0.1 ms apart, an enable holds its run loop about 10 ms for a
// member with a full ring, and a follower's answer about 1 ms.
constexpr int kShadowCreateAttempts = 100;
constexpr int kShadowAnswerAttempts = 10;

// Reads by memcpy because the offset gives no promise of alignment. A payload too short for the
// field yields 0, which callers treat as no id: a 24-byte payload gives a strategy id but group 0,
// refused as no group chosen.
int64_t idAt(const QKCommand& c, std::size_t offset) {
  int64_t v = 0;
  if (c.payloadLength > 0 && static_cast<std::size_t>(c.payloadLength) >= offset + sizeof v)
    std::memcpy(&v, c.payload + offset, sizeof v);
  return v;
}

// Copies at most 32 characters (a 33-character field) or one less than the field.
template <std::size_t N, std::size_t M>
void copyField(char (&to)[N], const char (&from)[M]) {
  // The source length is bounded by its own array, so a text that fills its field without a
  // terminator is not read past the end.
  copyGbkText(to, N, std::string_view(from, strnlen(from, M)));
}

// The display name (UTF-8) of an account's trading-account row, empty when it has none.
std::string accountRowName(ProgramDatabase* db, const char* accountId) {
  if (db == nullptr || accountId == nullptr || *accountId == '\0') return {};
  std::unique_ptr<CTPAccount> row = loadTradeAccount(*db, accountId);
  if (!row || row->account_name[0] == '\0') return {};
  // Rows hold their names in the system code page, while results and log lines are UTF-8, so the
  // conversion happens here once.
  return acpToUtf8(row->account_name);
}

}  // namespace

// True means the command was posted, not that the other worker acted on it. That is why shadow
// creation has an answer record of its own.
bool postCopyCommand(const char* accountId, uint16_t code, const void* payload, int32_t length, int attempts) {
  if (accountId == nullptr || *accountId == '\0' || length < 0 || length > kCommandPayloadCapacity) return false;
  AccountSlotTable& table = accountSlotTable();
  const int slot = table.findAccountSlot(accountId);
  // The slot must be ready before its worker pointer is taken, since an account still being set up
  // can already have a slot.
  if (slot < 0 || !table.ready(slot)) return false;
  AccountWorker* target = table.worker(slot);
  if (target == nullptr) return false;
  // The command carries its whole payload buffer, so it is kept off the stack. It is zeroed first,
  // which leaves the fields not set below and the tail of the payload at zero.
  auto command = std::make_unique<QKCommand>();
  std::memset(command.get(), 0, sizeof(QKCommand));
  command->header = 24;
  command->code = code;
  copyFixedText(command->accountId, accountId);
  if (length > 0) std::memcpy(command->payload, payload, static_cast<std::size_t>(length));
  command->payloadLength = length;
  return postCommandToWorker(*target, *command, attempts);
}

// Both members are references, so the tools and their worker must outlive this object.
CopyTrading::CopyTrading(FutureStrategyTools& tools) : tools_(tools), worker_(tools.worker()) {}
CopyTrading::~CopyTrading() = default;

// Comparing the pointer, not just the id, rejects a pool entry that is no longer the one
// registered under its id. The pool walks below use this to pass over such entries.
bool CopyTrading::liveInMap(const FutureStrategy* s) {
  return s != nullptr && tools_.findStrategy(s->id) == s && s->is_deleted == 0;
}

// A masterId of 0 marks a free slot. Without the early return a lookup of 0 would hand out an
// unused relation as if it were a match.
CopyFollowerRelation* CopyTrading::findFollowerRelation(int64_t masterId) noexcept {
  if (masterId == 0) return nullptr;
  for (CopyFollowerRelation& r : followers_)
    if (r.masterId == masterId) return &r;
  return nullptr;
}

CopyMasterRelation* CopyTrading::findMasterRelation(int64_t masterId) noexcept {
  if (masterId == 0) return nullptr;
  for (CopyMasterRelation& r : masters_)
    if (r.masterId == masterId) return &r;
  return nullptr;
}

// The slot is not reserved: it stays free until the caller writes a nonzero masterId into it. Null
// means the table is full.
CopyFollowerRelation* CopyTrading::freeFollowerRelation() noexcept {
  for (CopyFollowerRelation& r : followers_)
    if (r.masterId == 0) return &r;
  return nullptr;
}

std::string CopyTrading::ownDisplayName(const FutureStrategy& strategy) const {
  const CTPAccount* a = worker_.account();
  if (a != nullptr && a->account_name[0] != '\0') return acpToUtf8(a->account_name);
  return fieldText(strategy.account_id, sizeof strategy.account_id);
}

// First half of an enable: it checks the request, posts one create record per reachable member and
// parks a PendingEnable. An empty return means the answer comes later through finishEnable; a text
// is a refusal to be shown at once. The master's own follow fields are not touched here but in
// applyEnable.
std::string CopyTrading::enableCopyTrading(const QKCommand& command) {
  if (command.payloadLength <= 0) return "启用跟单载荷缺失";
  const int64_t strategyId = idAt(command, kStrategyIdAt), groupId = idAt(command, kArgId1At);
  FutureStrategy* s = tools_.findStrategy(strategyId);
  if (s == nullptr) return "策略不存在";
  // A shadow cannot become a master, which keeps following one level deep and rules out chains and
  // loops between accounts.
  if (s->follow_source_strategy_id != 0) return "影子策略不能再启用跟单";
  if (s->follow_group_id != 0) return "该策略已启用跟单, 请先停用再换组";
  // While answers are awaited follow_group_id is still 0, so the check above would let a second
  // enable through. This one also keeps pending_ to one entry per master, which onShadowAnswer
  // relies on.
  for (const PendingEnable& p : pending_)
    if (p.masterId == s->id) return "该策略的跟单正在启用, 请等待成员答复";
  // The create record has room for one leg, and only legs[0] is copied below.
  if (s->leg_count != 1) return "只有单腿策略可启用跟单(多腿本期不支持, 方案裁决13c)";
  if (groupId < 1) return "未指定跟单组";

  ProgramDatabase* db = worker_.database();
  // With no database the list stays empty and the request ends as an unknown group.
  std::vector<AccountGroup> groups;
  if (db != nullptr) queryAccountGroups(*db, groups);
  const auto group = std::find_if(groups.begin(), groups.end(), [&](const AccountGroup& g) { return g.id == groupId; });
  if (group == groups.end()) return "跟单组不存在(可能已被删除)";
  const std::string ownAccount = fieldText(s->account_id, sizeof s->account_id);
  // The stored count is clamped before it is used as an index into the members array.
  const int members = std::clamp(group->member_count, 0, kAccountGroupMaxMembers);
  auto memberId = [&](int i) {
    return fieldText(group->members[i].account_id, sizeof group->members[i].account_id);
  };
  bool ownIsMember = false;
  for (int i = 0; i < members; ++i) ownIsMember = ownIsMember || memberId(i) == ownAccount;
  if (!ownIsMember) {
    std::string name = accountRowName(db, ownAccount.c_str());
    return "策略所属账户[" + (name.empty() ? ownAccount : name) + "]不在账号组内";
  }

  const FutureStrategyLeg& leg = s->legs[0];
  CopyShadowCreateRecord record;
  // The record travels as raw bytes, so everything not assigned below, padding included, is zeroed
  // first.
  std::memset(&record, 0, sizeof record);
  record.masterId = s->id;
  record.groupId = groupId;
  copyField(record.masterAccountId, s->account_id);
  copyField(record.userId, s->user_id);
  copyField(record.masterName, s->strategy_name);
  record.direction = s->direction;
  record.strategyType = s->strategy_type;
  copyField(record.underlying, s->underlying);
  copyGbkText(record.underlyingName, sizeof record.underlyingName, s->underlying_name);
  copyField(record.contract, leg.contract);
  copyField(record.contractName, leg.contract_name);
  copyGbkText(record.exchange, sizeof record.exchange, leg.exchange);
  record.multiplier = leg.multiplier;
  record.mintick = leg.mintick;
  record.legDirection = leg.direction;
  record.legNum = leg.num;
  record.contractType = s->contract_type;

  const char* ownNode = backendConfig().nodeId;
  PendingEnable pending;
  auto skip = [&](const std::string& id) { pending.skipped += (pending.skipped.empty() ? "" : ",") + id; };
  for (int i = 0; i < members; ++i) {
    const std::string id = memberId(i);
    // The master's account had to be in the group, but it does not follow itself.
    if (id == ownAccount) continue;
    // A member that cannot be reached is noted in the skipped list and the rest carry on. The list
    // ends up in the final answer or the log line.
    if (getAccountRunState(id.c_str()) != 2) {
      skip(id);
      continue;
    }
    std::unique_ptr<CTPAccount> row = db ? loadTradeAccount(*db, id.c_str()) : nullptr;
    // A simulated account of this node's conf/backend.json has no account row: it is hosted here.
    const bool simulated = !row && isConfiguredPaperAccount(id.c_str());
    // The order of the tests matters: a simulated account has no row, so row may be read only
    // after both simulated and !row are ruled out. An empty host_node counts as hosted on this
    // node.
    if (!simulated && (!row || (row->host_node[0] != '\0' && std::strcmp(row->host_node, ownNode) != 0)))
      return "成员 " + id + " 不在本节点托管, 跨host跟单本期不支持(方案裁决12)";
    const std::string name = simulated ? paperAccountDisplayName(id.c_str())
                             : row->account_name[0] ? std::string(acpToUtf8(row->account_name))
                                                    : id;
    // postCopyCommand checks the slot again, but testing it here first avoids drawing a strategy
    // id for a member that has no ready worker.
    const int slot = accountSlotTable().findAccountSlot(id.c_str());
    if (slot < 0 || !accountSlotTable().ready(slot)) {
      skip(id);
      continue;
    }
    // One record serves all members: only the shadow id and the ratio change from one post to the
    // next. Ids are drawn on the master's side so that the text below can name them before any
    // follower has answered.
    record.shadowId = IDManager::instance().nextStrategyId();
    record.ratio = group->members[i].ratio;
    if (!postCopyCommand(id.c_str(), kCopyShadowCreateCode, &record, sizeof record, kShadowCreateAttempts)) {
      skip(id);
      continue;
    }
    // %g drops trailing zeros, so a ratio of 2.0 reads 比例1:2 and 0.5 reads 比例1:0.5.
    char part[160];
    std::snprintf(part, sizeof part, " [%s 策略%lld 比例1:%g]", name.c_str(), static_cast<long long>(record.shadowId),
                  record.ratio);
    // The cap matters later: applyEnable copies the members that answered into the relation's list
    // without a bound check of its own.
    if (pending.members.size() < static_cast<std::size_t>(kCopyMaxFollowers))
      pending.members.push_back({id, part, PendingEnable::Answer::Waiting});
  }
  if (pending.members.empty()) return "无可用跟随成员, 未启用(未登录/不可达已剔除: " + pending.skipped + ")";

  // The answer leaves once every member posted to has made or refused its shadow.
  pending.requestId = command.requestId;
  pending.code = command.code;
  pending.masterId = s->id;
  pending.groupId = groupId;
  // The wait is three seconds on the steady clock. An enable parked at 10.0 s is closed by the
  // first periodic check at or after 13.0 s, if the answers have not closed it earlier.
  pending.deadlineNs = workerSteadyNowNs() + kShadowAnswerWaitNs;
  // Answers are handled on this same run-loop thread, so none can be looked at before the entry is
  // in the list.
  pending_.push_back(std::move(pending));
  worker_.deferAnswer();
  return {};
}

// Second half of an enable, run once the followers are known. It marks the master as followed,
// queues the database write, fills the relation and reports to the log and the front end.
std::string CopyTrading::applyEnable(FutureStrategy& master, int64_t groupId, const std::vector<std::string>& followers,
                                     const std::string& enabled, const std::string& skipped, const std::string& refused) {
  FutureStrategy* const s = &master;  // the master, as the enable's steps name it
  s->follow_group_id = groupId;
  // The cumulative fill counters restart at zero. A re-linked shadow has its own counters zeroed
  // too, so both sides count from the same point.
  s->followFills[0] = s->followFills[1] = 0;
  enqueueStrategyWrite(&worker_, s, kDbStrategyFollowGroup);
  emitStrategyFull(worker_, *s);
  // An entry already held by this master is reused, so it never occupies two slots; otherwise the
  // first free one is taken.
  CopyMasterRelation* relation = findMasterRelation(s->id);
  if (relation == nullptr)
    for (CopyMasterRelation& r : masters_)
      if (r.masterId == 0) {
        relation = &r;
        break;
      }
  if (relation != nullptr) {
    *relation = CopyMasterRelation{};
    relation->masterId = s->id;
    for (const std::string& id : followers) copyFixedText(relation->followers[relation->followerCount++], id.c_str());
  }
  std::string text = ownDisplayName(*s) + " 策略" + std::to_string(s->sequence) + " 组" + std::to_string(groupId) +
                     " 跟单已启用, 跟单影子策略:" + (enabled.empty() ? " (无)" : enabled);
  if (!skipped.empty()) text += " 剔除未登录:" + skipped;
  if (!refused.empty()) text += " 建影子失败:" + refused;
  worker_.writeOperationLog(s, nullptr, 1, text.c_str());
  emitStrategySnapshot(worker_, *s, worker_.liteStrategyUpdates());
  return "ok";
}

// The entry is moved out and erased before anything else, so references and indexes into pending_
// held by the caller are stale on return. Both callers allow for this.
void CopyTrading::finishEnable(std::size_t index) {
  PendingEnable p = std::move(pending_[index]);
  pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
  std::vector<std::string> followers;
  std::string enabled, refused, skipped = p.skipped;
  // Sorts the members by answer. Only those that made a shadow become followers; the others appear
  // just in the texts.
  for (const PendingEnable::Member& m : p.members) {
    if (m.answer == PendingEnable::Answer::Made) {
      followers.push_back(m.id);
      enabled += m.part;
    } else if (m.answer == PendingEnable::Answer::Refused) {
      refused += (refused.empty() ? "" : ",") + m.id;
    } else {
      // No answer in time: whether it made its shadow is not known, so it is not followed.
      skipped += (skipped.empty() ? "" : ",") + m.id + "(未答复)";
    }
  }
  // The master is looked up again by id, because it may have been closed or deleted while the
  // answers were awaited.
  FutureStrategy* s = tools_.findStrategy(p.masterId);
  std::string result;
  if (!liveInMap(s))
    result = "策略不存在";
  else if (followers.empty())
    result = "无可用跟随成员, 未启用(" + (skipped.empty() ? std::string() : "未登录/不可达已剔除: " + skipped) +
             (skipped.empty() || refused.empty() ? "" : "; ") + (refused.empty() ? std::string() : "建影子失败: " + refused) +
             ")";
  else
    result = applyEnable(*s, p.groupId, followers, enabled, skipped, refused);
  // The saved request id and code tie this late answer to the command that asked for it.
  worker_.answerStrategyCommand(p.requestId, p.code, result);
}

// Walks from the back because finishEnable erases the entry. With entries 0, 1, 2 and 1 overdue,
// the erase moves 2 into place 1, which was already checked, and the walk goes on with 0.
void CopyTrading::answerOverdueEnables(int64_t nowNs) {
  for (std::size_t i = pending_.size(); i-- > 0;)
    if (nowNs >= pending_[i].deadlineNs) finishEnable(i);
}

// Takes effect at once and waits for nobody: no follower is told, and the shadows stay in their
// accounts for the user to close by hand.
std::string CopyTrading::disableCopyTrading(const QKCommand& command) {
  if (command.payloadLength <= 0) return "停用跟单载荷缺失";
  FutureStrategy* s = tools_.findStrategy(idAt(command, kStrategyIdAt));
  if (s == nullptr) return "策略不存在";
  if (s->follow_group_id == 0) return "该策略未启用跟单";
  // Kept for the log line, since the field is cleared before the text is built.
  const int64_t former = s->follow_group_id;
  s->follow_group_id = 0;
  s->followFills[0] = s->followFills[1] = 0;
  // Clearing the relation drops the follower list, so a later enable starts with an empty one.
  for (CopyMasterRelation& r : masters_)
    if (r.masterId == s->id) r = CopyMasterRelation{};
  enqueueStrategyWrite(&worker_, s, kDbStrategyFollowGroup);
  emitStrategyFull(worker_, *s);
  const std::string text = ownDisplayName(*s) + " 策略" + std::to_string(s->sequence) + " 组" + std::to_string(former) +
                           " 跟单已停用 (影子策略保留, 可人工平仓)";
  worker_.writeOperationLog(s, nullptr, 1, text.c_str());
  emitStrategySnapshot(worker_, *s, worker_.liteStrategyUpdates());
  return "ok";
}

// Changes nothing; it only decides whether the command may go on. An unknown strategy also passes,
// leaving its handling to the caller.
std::string CopyTrading::followerGuard(const QKCommand& command) {
  const FutureStrategy* s = tools_.findStrategy(idAt(command, kStrategyIdAt));
  if (s == nullptr || s->follow_source_strategy_id == 0) return {};
  ProgramDatabase* db = worker_.database();
  char masterAccount[33] = {};
  int32_t masterSequence = 0;
  std::string masterName;
  // Looks up the master only to name it in the text. If that fails the sequence stays 0 and the
  // text just reads 请在主策略上下单; with sequence 5 it names the account and 策略5 in between.
  if (db != nullptr &&
      queryStrategyAccountAndSequence(*db, s->follow_source_strategy_id, masterAccount, sizeof masterAccount,
                                      &masterSequence)) {
    masterName = accountRowName(db, masterAccount);
    if (masterName.empty()) masterName = masterAccount;
  }
  std::string text = ownDisplayName(*s) + " 策略" + std::to_string(s->sequence) + " 跟单影子策略当前不允许手工下单，请在主策略";
  if (masterSequence >= 1) text += " " + masterName + " 策略" + std::to_string(masterSequence) + " ";
  return text + "上下单";
}

void CopyTrading::onCommand(const QKCommand& command) {
  // The length comes from another worker, so it is held within the payload buffer before a handler
  // sees it. The handlers below then compare it with the size of their record.
  const int32_t length = std::clamp(command.payloadLength, 0, kCommandPayloadCapacity);
  switch (command.code) {
    case kCopyShadowCreateCode: createShadowStrategy(command.payload, length); break;
    case kCopyFillDriveCode: followMasterFill(command.payload, length); break;
    case kCopyMasterClosedCode: onMasterClosed(command.payload, length); break;
    case kCopyShadowAnswerCode: onShadowAnswer(command.payload, length); break;
    default: break;
  }
}

// Common exit for refusals: it logs on this account and tells the master in one call. The reason
// must not be null, because answerMaster takes null as success.
void CopyTrading::logShadowRefused(const CopyShadowCreateRecord& record, const char* reason) {
  char text[512];
  std::snprintf(text, sizeof text, "跟单建影子失败: 主策略%lld(%s) 合约%s —— %s", static_cast<long long>(record.masterId),
                record.masterAccountId, record.contract, reason);
  worker_.writeOperationLog(nullptr, nullptr, 3, text);
  answerMaster(record, reason);
}

// The master's worker hears of every record: it follows this account only when the shadow stands.
void CopyTrading::answerMaster(const CopyShadowCreateRecord& record, const char* reason) {
  CopyShadowAnswerRecord answer;
  std::memset(&answer, 0, sizeof answer);
  answer.masterId = record.masterId;
  const CTPAccount* own = worker_.account();
  copyFixedText(answer.followerAccountId, own != nullptr ? own->id : "");
  // A null reason stands for a shadow that was made or re-linked.
  answer.made = reason == nullptr ? 1 : 0;
  if (reason != nullptr) copyFixedText(answer.reason, reason);
  // Without an account id the master could not match the answer to a member, so none is sent. The
  // result of the post is not looked at: an answer that gets lost shows up at the master as 未答复
  // after the wait.
  if (answer.followerAccountId[0] != '\0')
    postCopyCommand(record.masterAccountId, kCopyShadowAnswerCode, &answer, sizeof answer, kShadowAnswerAttempts);
}

namespace {

// A follower's answer as it came from another worker, its texts terminated whatever they hold.
bool readShadowAnswer(const unsigned char* payload, int32_t length, CopyShadowAnswerRecord& r) {
  // A short payload is rejected before the copy, which always reads a full record. The terminators
  // set after it are needed by the string compares and %s uses further on.
  if (payload == nullptr || length < static_cast<int32_t>(sizeof(CopyShadowAnswerRecord))) return false;
  std::memcpy(&r, payload, sizeof r);
  r.followerAccountId[32] = '\0';
  r.reason[127] = '\0';
  return true;
}

}  // namespace

// When the master is gone, the log line shows the low 32 bits of its id instead of its sequence:
// id 4294967301 is shown as 5. Null tells the caller there is no strategy to refresh.
FutureStrategy* CopyTrading::logMemberRefused(const CopyShadowAnswerRecord& r) {
  FutureStrategy* master = tools_.findStrategy(r.masterId);
  if (!liveInMap(master)) master = nullptr;
  char text[512];
  std::snprintf(text, sizeof text, "[跟单] 策略%d 成员%s 建影子失败: %s —— 该成员跟单未启用",
                master != nullptr ? master->sequence : static_cast<int32_t>(r.masterId & 0xffffffff), r.followerAccountId,
                r.reason);
  worker_.writeOperationLog(master, nullptr, 3, text);
  return master;
}

// Routes a member's answer. If an enable of that master is waiting, the answer counts towards it
// and the last one finishes it. Otherwise only a refusal has an effect, through the follower list.
void CopyTrading::onShadowAnswer(const unsigned char* payload, int32_t length) {
  CopyShadowAnswerRecord r;
  if (!readShadowAnswer(payload, length, r)) return;
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    PendingEnable& p = pending_[i];
    if (p.masterId != r.masterId) continue;
    bool waiting = false, taken = false;
    for (PendingEnable::Member& m : p.members) {
      // Only the first waiting member with this id takes the answer. The loop still runs to the
      // end, because it must also learn whether anyone else is waiting.
      if (!taken && m.answer == PendingEnable::Answer::Waiting && m.id == r.followerAccountId) {
        m.answer = r.made != 0 ? PendingEnable::Answer::Made : PendingEnable::Answer::Refused;
        taken = true;
      }
      waiting = waiting || m.answer == PendingEnable::Answer::Waiting;
    }
    // A repeated answer, or one from an account that was not posted to, is dropped here and cannot
    // finish the enable early.
    if (!taken) return;
    if (r.made == 0) logMemberRefused(r);
    // p and i no longer refer to this entry after the call, hence the return right behind it.
    if (!waiting) finishEnable(i);
    return;
  }
  if (r.made == 0) onShadowRefused(payload, length);
}

void CopyTrading::onShadowRefused(const unsigned char* payload, int32_t length) {
  CopyShadowAnswerRecord r;
  if (!readShadowAnswer(payload, length, r)) return;
  CopyMasterRelation* relation = findMasterRelation(r.masterId);
  if (relation == nullptr) return;
  // Only an account the master posted to can take itself off its list.
  const int count = std::clamp(relation->followerCount, 0, kCopyMaxFollowers);
  int at = 0;
  while (at < count && std::strcmp(relation->followers[at], r.followerAccountId) != 0) ++at;
  if (at == count) return;
  // Closes the gap and keeps the order: with A, B, C and a refusal from B, C moves to place 1,
  // place 2 is zeroed and the count becomes 2.
  for (int i = at; i + 1 < count; ++i) std::memcpy(relation->followers[i], relation->followers[i + 1], 33);
  std::memset(relation->followers[count - 1], 0, 33);
  relation->followerCount = count - 1;
  if (FutureStrategy* master = logMemberRefused(r)) emitStrategySnapshot(worker_, *master, worker_.liteStrategyUpdates());
}

// Runs on the follower's worker. It re-links a shadow this master already has here, or makes a new
// one after checking for conflicts. Apart from an unusable record (too short or with master id 0),
// each way out calls answerMaster once, because the enable is waiting for it.
void CopyTrading::createShadowStrategy(const unsigned char* payload, int32_t length) {
  if (payload == nullptr || length < static_cast<int32_t>(sizeof(CopyShadowCreateRecord))) return;
  CopyShadowCreateRecord r;
  std::memcpy(&r, payload, sizeof r);
  // Texts from another worker are terminated here whatever they hold.
  r.masterAccountId[32] = r.userId[32] = r.underlying[32] = r.contract[32] = r.exchange[32] = '\0';
  r.masterName[127] = r.underlyingName[127] = r.contractName[127] = '\0';
  if (r.masterId == 0) return;

  FutureStrategy* existing = nullptr;
  bool conflict = false;
  worker_.strategyPool().forEachLive([&](FutureStrategy& s) {
    if (!liveInMap(&s)) return;
    // A shadow of the same master is a candidate for re-linking, never a conflict. Others conflict
    // only when they are on the same contract.
    if (s.follow_source_strategy_id == r.masterId) {
      if (existing == nullptr) existing = &s;
    } else if (s.follow_source_strategy_id != 0 && s.status != 3 && s.status != 4 && s.leg_count > 0 &&
               std::strcmp(s.legs[0].contract, r.contract) == 0) {
      // A shadow closed (with its master, or by the user) trades no more: it stands in no one's way.
      conflict = true;
    }
  });
  // Tested before the conflict flag, so a re-link goes ahead even if another master's shadow is on
  // this contract. The lot counters restart at zero to match the master's.
  if (existing != nullptr) {
    existing->followFills[0] = existing->followFills[1] = 0;
    if (CopyFollowerRelation* rel = findFollowerRelation(r.masterId)) {
      rel->ratio = r.ratio;
      rel->masterBuyLots = rel->masterSellLots = 0;
    } else if (CopyFollowerRelation* free = freeFollowerRelation()) {
      *free = CopyFollowerRelation{r.masterId, existing->id, r.ratio, 0, 0};
    } else {
      // Not linked, the shadow would never be driven: a refusal like any other.
      return logShadowRefused(r, "该账户跟单关系已满(上限16, 裁决9)");
    }
    return answerMaster(r, nullptr);
  }
  if (conflict) return logShadowRefused(r, "该合约已存在其他跟单影子(裁决13b)");
  OrderSlotTable& slots = worker_.orderSlots();
  for (uint32_t i = 0; i < kOrderSlotCount; ++i) {
    const OrderSlot* slot = slots.slotAt(i);
    // An order in flight on the contract blocks the shadow whichever strategy of this account
    // placed it.
    if (slot != nullptr && slot->state == 1 && std::strcmp(slot->contractCode, r.contract) == 0)
      return logShadowRefused(r, "该合约上已有在途挂单(裁决13a)");
  }
  // The slot is found before the strategy is created, so a full table cannot leave behind a shadow
  // that no relation drives.
  CopyFollowerRelation* relation = freeFollowerRelation();
  if (relation == nullptr) return logShadowRefused(r, "该账户跟单关系已满(上限16, 裁决9)");
  // The id chosen by the master is normally used; one is drawn here only when the record carries
  // none.
  const int64_t id = r.shadowId >= 1 ? r.shadowId : IDManager::instance().nextStrategyId();
  FutureStrategy* s = tools_.newStrategy(id);
  if (s == nullptr) return logShadowRefused(r, "策略池已满");

  const CTPAccount* a = worker_.account();
  copyFixedText(s->user_id, r.userId);
  // The shadow belongs to the following account, while the user id is the master's.
  copyFixedText(s->account_id, a != nullptr ? a->id : r.masterAccountId);
  // The master's name is cut to 120 first so that the suffix still fits; in GBK it adds three
  // bytes.
  const std::string name = std::string(gbkPrefix(r.masterName, 120)) + utf8ToAcp("-跟");
  copyGbkText(s->strategy_name, sizeof s->strategy_name, name);
  s->strategy_type = r.strategyType;
  copyFixedText(s->underlying, r.underlying);
  copyGbkText(s->underlying_name, sizeof s->underlying_name, r.underlyingName);
  s->contract_type = r.contractType;
  s->direction = r.direction;
  s->is_multi_leg = 0;
  s->status = 1;
  s->is_real_trade = true;
  s->follow_source_strategy_id = r.masterId;
  s->follow_ratio = r.ratio;
  // The shadow gets no stops or automatic rules of its own, since its orders come from the
  // master's fills.
  s->init_stop_tick = 0;
  s->trail_stop_tick = 0;
  s->autotrade_id = 0;
  // Low 32 bits of the id, the same shortening logMemberRefused uses for a master it cannot find.
  s->sequence = static_cast<int32_t>(id & 0xffffffff);
  s->multileg_contract_id = id;
  FutureStrategyLeg& g = s->legs[0];
  initStrategyLeg(&g);
  g.sequence = 1;
  copyFixedText(g.underlying, r.underlying);
  copyGbkText(g.underlying_name, sizeof g.underlying_name, r.underlyingName);
  copyFixedText(g.contract, r.contract);
  copyGbkText(g.contract_name, sizeof g.contract_name, r.contractName);
  copyFixedText(g.exchange, r.exchange);
  g.multiplier = r.multiplier;
  g.mintick = r.mintick;
  g.direction = r.legDirection;
  g.num = r.legNum;
  g.status = 1;
  // Copied from the strategy, so its user and account must be set before this point.
  copyFixedText(g.user_id, s->user_id);
  copyFixedText(g.account_id, s->account_id);
  g.strategy_id = id;
  g.id = IDManager::instance().nextStrategyLegId();
  s->leg_count = 1;
  tools_.registerStrategy(*s);
  tools_.ensureMultilegContract(s);
  // The settings text is produced before the insert is queued, so that the strategy is complete
  // when it is handed over for writing.
  const std::string setting = serializeAutotradeRuleSet(s->ruleSet);
  copyFixedText(s->setting_config, setting.c_str());

  enqueueStrategyWrite(&worker_, s, kDbStrategyInsert);
  tools_.subscribeStrategyMarketData(*s);
  emitStrategyFull(worker_, *s);
  // No pane of the front end made the shadow: its notice puts it into the open strategy lists.
  emitStrategySnapshotDroppable(worker_, *s, worker_.liteStrategyUpdates());
  if (worker_.contractInfo(g.contract) == nullptr)
    if (CommissionRefreshThread* t = worker_.commissionThread()) t->request(g.contract);
  *relation = CopyFollowerRelation{r.masterId, id, r.ratio, 0, 0};
  // Sent last, when the shadow is registered, queued for the database and linked.
  answerMaster(r, nullptr);
}

// Each relation is restored from the shadow itself: source, own id and ratio. The lot totals are
// not stored there and start at zero. Shadows beyond the table's size are left out.
void CopyTrading::rebuildFollowerIndex() {
  for (CopyFollowerRelation& r : followers_) r = CopyFollowerRelation{};
  int filled = 0;
  worker_.strategyPool().forEachLive([&](FutureStrategy& s) {
    if (filled >= kCopyRelationSlots || !liveInMap(&s) || s.follow_source_strategy_id == 0) return;
    followers_[filled++] = CopyFollowerRelation{s.follow_source_strategy_id, s.id, s.follow_ratio, 0, 0};
  });
  if (filled == 0) return;
  char text[128];
  std::snprintf(text, sizeof text, "[跟单] 启动重建跟随索引: %d 条影子关系", filled);
  worker_.writeOperationLog(nullptr, nullptr, 1, text);
}

// The members are not held in the master strategy, so they are queried from the database by its
// id. With no database the table is left empty.
void CopyTrading::rebuildMasterMemberLists() {
  for (CopyMasterRelation& r : masters_) r = CopyMasterRelation{};
  ProgramDatabase* db = worker_.database();
  if (db == nullptr) return;
  int filled = 0;
  worker_.strategyPool().forEachLive([&](FutureStrategy& s) {
    if (filled >= kCopyRelationSlots || !liveInMap(&s) || s.follow_group_id == 0) return;
    CopyMasterRelation& r = masters_[filled++];
    r.masterId = s.id;
    char accounts[16][33] = {};
    // The clamp turns a negative result into 0, so it is reported like an empty list, and keeps a
    // large one within the follower array.
    const int n = std::clamp(queryFollowMemberAccounts(*db, s.id, accounts), 0, kCopyMaxFollowers);
    for (int i = 0; i < n; ++i) copyFixedText(r.followers[r.followerCount++], accounts[i]);
    // The master keeps its relation even with no members, so the log line is what tells the user
    // that nothing will be driven.
    if (n == 0) {
      char text[256];
      std::snprintf(text, sizeof text, "[跟单] 策略%d 启用中但查不到任何影子(成员集合空), 驱动将不生效 —— 请停用后重新启用",
                    s.sequence);
      worker_.writeOperationLog(&s, nullptr, 3, text);
    }
  });
  if (filled == 0) return;
  char text[128];
  std::snprintf(text, sizeof text, "[跟单] 启动重建主侧成员名单: %d 条主策略", filled);
  worker_.writeOperationLog(nullptr, nullptr, 1, text);
}

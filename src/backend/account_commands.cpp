/*
 * Answers the account commands of a node: trade accounts, login flags, run states, account and
 * node options, and account groups. handleAccountCommand prepares a response, dispatch picks the
 * handler by code, and the handler returns the response filled or refused. Stored accounts come
 * from the database, while simulated ones come from the configuration and keep their login flag as
 * a node option. Saved options also go to the live copies in memory. Group changes are published
 * as stream events after the database has been changed, and deleting a group first releases the
 * strategies bound to it.
 */
#include "backend/account_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/account_lifecycle.h"
#include "backend/account_slot_table.h"
#include "backend/acct_registry.h"
#include "backend/backend_config.h"
#include "shared/runtime/account_worker.h"
#include "shared/records/ctp_account.h"
#include "shared/runtime/fixed_object_pool.h"
#include "backend/node_command_router.h"
#include "backend/node_command_support.h"
#include "backend/node_option_state.h"
#include "backend/transport_hooks.h"
#include "broker/fixed_object_pools.h"
#include "broker/trader_session.h"
#include "core/backend_total_log.h"
#include "core/code_page.h"
#include "db/account_group_data.h"
#include "db/id_manager.h"
#include "db/node_option.h"
#include "db/option_data.h"
#include "db/program_database.h"
#include "db/trade_account_data.h"

namespace {

// Page size of listGroups.
constexpr int kGroupListLimit = 9;
constexpr int kStrategyCommandSize = 6912;
constexpr int kStopFollowCode = 460;

template <std::size_t N, std::size_t M>
void copyField(char (&to)[N], const char (&from)[M]) {
  // Stops at a NUL, at the end of the source or one byte short of the target, so an unterminated
  // source is never read past its end. "ABCDE" into a 4-byte field gives "ABC".
  std::size_t n = 0;
  while (n < M && n + 1 < N && from[n] != '\0') ++n;
  // Clears the whole field, since these records are sent as raw bytes and would otherwise carry
  // old memory behind the text.
  std::memset(to, 0, N);
  std::memcpy(to, from, n);
}

// Works on a copy and keeps the request id, so a handler can return the refusal directly.
QKResponse refuse(QKResponse r, int32_t code, const char* text) {
  setResponse(r, r.requestId, code, text);
  return r;
}

// The simulated accounts live in no account row: the remembered login tick of each is a node option
// ("paperctp_is_login" for PAPERCTP, with the account id added for the further ones).
std::string paperLoginFlagOption(const std::string& accountId) {
  return accountId == kPaperAccountId ? std::string("paperctp_is_login") : "paperctp_is_login_" + accountId;
}

int paperLoginFlag(ProgramDatabase& pdb, const std::string& accountId) {
  // The option read needs the database's access lock; setLoginFlag takes the same lock around its
  // write.
  std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
  return optionValueToInt(readGlobalOption(pdb, paperLoginFlagOption(accountId).c_str())) != 0 ? 1 : 0;
}

// Builds a list entry for an account that has no row. The asking user is entered as its owner, so
// the simulated accounts appear under whoever lists them.
QKAccountConfig paperPseudoAccount(const char* userId, const std::string& accountId) {
  QKAccountConfig c{};
  c.isLogin = paperLoginFlag(nodeCommandDatabase(), accountId);
  copyFixedText(c.accountId, accountId.c_str());
  copyFixedText(c.userId, userId);
  // The same kind number that listRunStates gives the simulated accounts; the two must agree.
  c.exchangeType = 4;
  const std::string name = paperAccountDisplayName(accountId.c_str());
  copyFixedText(c.accountName, name.c_str());
  copyFixedText(c.brokerName, "模拟回测");
  copyFixedText(c.brokerId, "9999");
  copyFixedText(c.investorId, accountId.c_str());
  copyFixedText(c.tradeInterface, "paperctp");  // no password: the simulated accounts have none built in
  return c;
}

void logNodeOption(const char* prefix, const NodeOption& o, const char* remark) {
  char line[512];
  std::snprintf(line, sizeof line,
                "%s 止损=%d 平仓后关闭=%d 单笔上限=%d 撤单等待=%dms 重发=%d 回滚=%d 收盘前禁开=%d 跟单T2=%dms 跟单重试=%d "
                "跟单偏离弃=%dtick 浮盈收盘价=%d%s",
                prefix, o.m_strategy_init_stop_tick, o.m_is_strategy_auto_close_after_zero_position,
                o.m_ctp_single_order_position_upepr_limit, o.m_ctp_batch_order_cancel_timeout_millsecond,
                o.m_ctp_order_resend_retry_count, o.m_is_singal_strategy_open_fail_rollback,
                o.m_forbid_open_minutes_before_close, o.m_follow_cancel_timeout_millsecond,
                o.m_follow_resend_retry_count, o.m_follow_giveup_deviation_tick, o.m_is_profit_use_last_price,
                remark);
  writeBackendTotalLog("-", 0, 0, 0, total_log_level::Info, line);
}

// Collects the full list first and then cuts the page at the offset in volume. Stored accounts
// come before simulated ones, as in listRunStates.
QKResponse listAccounts(const QKCommand& c, QKResponse r) {
  const std::string userId = commandText(c.accountId);
  std::vector<QKAccountConfig> records;
  for (const auto& account : loadTradeAccounts(nodeCommandDatabase(), userId.c_str())) {
    records.push_back(accountConfigFromAccount(*account));
  }
  if (isPaperCtpEnabled())
    for (const std::string& id : configuredPaperAccounts()) records.push_back(paperPseudoAccount(userId.c_str(), id));
  replyRecordPage(r, records.data(), sizeof(QKAccountConfig), static_cast<int>(records.size()), c.volume);
  return r;
}

// Serves both add and edit. The payload is checked, simulated accounts are turned away, blank
// credentials are filled from the stored row, and the result is written.
QKResponse saveAccount(const QKCommand& c, QKResponse r) {
  QKAccountConfig config;
  if (!copyCommandPayload(c, &config, sizeof config) || config.accountId[0] == '\0') {
    return refuse(r, kResultInvalidArgument, "QKAccountConfig payload missing");
  }
  // The payload is raw client bytes, so the id is terminated before it is used as a C string.
  config.accountId[sizeof config.accountId - 1] = '\0';
  if (isConfiguredPaperAccount(config.accountId)) {
    return refuse(r, kResultInvalidArgument, "模拟回测账户由 conf/backend.json 配置, 不可编辑");
  }
  ProgramDatabase& pdb = nodeCommandDatabase();
  std::unique_ptr<CTPAccount> account(accountFromAccountConfig(config));
  // An empty credential field keeps the stored one: the client never receives them.
  if (account->password[0] == '\0' || account->auth_code[0] == '\0' || account->credential_extra[0] == '\0') {
    // The row is read just when a credential is missing. For a new account nothing is found and
    // the blanks stay; for an existing one, sending a blank cannot erase a stored credential.
    if (auto stored = loadTradeAccount(pdb, account->id)) {
      if (account->password[0] == '\0') copyField(account->password, stored->password);
      if (account->auth_code[0] == '\0') copyField(account->auth_code, stored->auth_code);
      if (account->credential_extra[0] == '\0') copyField(account->credential_extra, stored->credential_extra);
    }
  }
  // Shared ownership lets the write closure hold the account and still be copyable, and keeps the
  // account alive for as long as the closure exists.
  std::shared_ptr<CTPAccount> held(account.release());
  runDatabaseWrite([&pdb, held] { saveTradeAccount(pdb, *held); });
  return r;
}

QKResponse deleteAccount(const QKCommand& c, QKResponse r) {
  ProgramDatabase& pdb = nodeCommandDatabase();
  // Loaded first because the delete works on the full account record, and so that an unknown id
  // can be refused.
  std::shared_ptr<CTPAccount> account(loadTradeAccount(pdb, commandText(c.accountId).c_str()).release());
  if (!account) return refuse(r, kResultNotLoggedIn, "账户不存在");
  runDatabaseWrite([&pdb, account] { deleteTradeAccountByInvestor(pdb, *account); });
  return r;
}

QKResponse setLoginFlag(const QKCommand& c, QKResponse r) {
  const std::string id = commandText(c.accountId);
  if (id.empty()) return refuse(r, kResultInvalidArgument, "未指定账户");
  ProgramDatabase& pdb = nodeCommandDatabase();
  // direction carries the flag here; a nonzero value of either sign means logged in.
  const int flag = c.direction != 0 ? 1 : 0;
  if (isConfiguredPaperAccount(id.c_str())) {
    // A simulated account has no row to update, so its flag goes to the node option that
    // paperLoginFlag reads. The key is moved into the closure, which must not refer to locals of
    // this call.
    runDatabaseWrite([&pdb, key = paperLoginFlagOption(id), flag] {
      std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
      writeGlobalOption(pdb, key.c_str(), flag != 0 ? "1" : "0");
    });
    return r;
  }
  runDatabaseWrite([&pdb, id, flag] { setTradeAccountLoginFlag(pdb, id.c_str(), flag); });
  return r;
}

QKResponse listRunStates(const QKCommand& c, QKResponse r) {
  std::vector<AccountRunStateRecord> records;
  // Builds one entry from the id and kind; the run state is looked up at the moment of the call,
  // not read from the database.
  auto add = [&](const char* id, int kind) {
    AccountRunStateRecord e{};
    copyFixedText(e.accountId, id);
    e.exchangeType = kind;
    e.runState = getAccountRunState(id);
    records.push_back(e);
  };
  for (const auto& account : loadTradeAccounts(nodeCommandDatabase(), commandText(c.accountId).c_str())) {
    add(account->id, account->exchange_type);
  }
  if (isPaperCtpEnabled())
    for (const std::string& id : configuredPaperAccounts()) add(id.c_str(), 4);
  replyRecordPage(r, records.data(), sizeof(AccountRunStateRecord), static_cast<int>(records.size()), c.volume);
  return r;
}

QKResponse queryAccountOptions(const QKCommand& c, QKResponse r) {
  ProgramDatabase& pdb = nodeCommandDatabase();
  const std::string id = commandText(c.accountId);
  auto account = loadTradeAccount(pdb, id.c_str());
  // A simulated account has no stored row: its options are kept under the user who started it.
  if (!account && isConfiguredPaperAccount(id.c_str()))
    if (const CTPAccount* paper = AcctRegistry::find(id.c_str()); paper != nullptr && paper->user_id[0] != '\0')
    {
      // Works on a copy, because loadAccountRiskOptions writes into the account it is given and
      // would otherwise overwrite the registered one.
      account = std::make_unique<CTPAccount>();
      account->copyConfigFrom(*paper);
    }
  if (!account) return refuse(r, kResultNotLoggedIn, "账户不存在");
  loadAccountRiskOptions(pdb, *account);
  const bool takeOver = loadTakeOverExternalOrders(pdb, *account, false);
  QKAccountOption options[3] = {};
  // keys and values are parallel arrays: entry i of one belongs to entry i of the other, and a new
  // option must be added to both and to the count of 3.
  const char* keys[3] = {kOptionSingleStrategyHoldPositionUpperLimit, kOptionMaxLossPerDayToOpenPosition,
                         kOptionTakeOverExternalOrders};
  const int values[3] = {account->m_single_strategy_hold_position_upper_limit,
                         account->m_n_max_loss_per_day_to_open_position, takeOver ? 1 : 0};
  for (int i = 0; i < 3; ++i) {
    copyFixedText(options[i].userId, account->user_id);
    copyFixedText(options[i].accountId, account->id);
    copyFixedText(options[i].optionKey, keys[i]);
    std::snprintf(options[i].optionValue, sizeof options[i].optionValue, "%d", values[i]);
  }
  replyRecordPage(r, options, sizeof(QKAccountOption), 3, c.volume);
  return r;
}

// Writes one option to the database and, for the two limits, also to the registered account, so
// that a running account sees the new number without loading its options again.
QKResponse saveOneAccountOption(const QKCommand& c, QKResponse r) {
  QKAccountOption option;
  if (!copyCommandPayload(c, &option, sizeof option) || option.optionKey[0] == '\0') {
    return refuse(r, kResultInvalidArgument, "QKAccountOption payload missing");
  }
  const std::string userId = commandText(option.userId), accountId = commandText(option.accountId),
                    key = commandText(option.optionKey), value = commandText(option.optionValue);
  ProgramDatabase& pdb = nodeCommandDatabase();
  // The texts are captured by value, so the closure does not depend on the payload or on this
  // stack frame.
  runDatabaseWrite([&pdb, userId, accountId, key, value] {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    saveAccountOption(pdb, userId.c_str(), accountId.c_str(), key.c_str(), value.c_str());
  });
  if (!accountId.empty()) {
    if (CTPAccount* cached = AcctRegistry::find(accountId.c_str())) {
      // Text that does not start with a number gives 0, and "12x" gives 12. The database keeps the
      // text as it was sent.
      const int number = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
      // The account's worker writes these fields too (its option command), under the same lock.
      std::lock_guard<std::mutex> lock(cached->record_lock);
      // Other keys match neither line and change the stored option alone.
      if (key == kOptionSingleStrategyHoldPositionUpperLimit) cached->m_single_strategy_hold_position_upper_limit = number;
      if (key == kOptionMaxLossPerDayToOpenPosition) cached->m_n_max_loss_per_day_to_open_position = number;
    }
  }
  return r;
}

QKResponse fetchNodeOptions(QKResponse r) {
  NodeOption option;
  loadGlobalOptions(nodeCommandDatabase(), option);
  logNodeOption("[NodeOption][2/5 下发]", option, "");
  // The struct is sent byte for byte, so the receiver must use the same layout of NodeOption.
  std::memcpy(r.body, &option, sizeof option);
  r.bodyLength = sizeof option;
  return r;
}

QKResponse pushNodeOptions(const QKCommand& c, QKResponse r) {
  if (c.payloadLength <= 0) return refuse(r, kResultInvalidArgument, "节点交易参数载荷缺失");
  NodeOption option;
  copyCommandPayload(c, &option, sizeof option);
  // Kept from before normalisation so that the comparison below can tell whether a value was
  // changed, which the log line then mentions.
  const NodeOption received = option;
  normalizeNodeOption(option);
  const bool clamped = std::memcmp(&received, &option, sizeof option) != 0;
  logNodeOption("[NodeOption][3/5 收到推送]", option, clamped ? "  ⚠ 有值被钳位" : "");
  // The normalised values are stored and published, never the ones received.
  saveGlobalOptions(nodeCommandDatabase(), option);
  publishNodeOption(option);
  // The release store makes the writes before it visible to a thread that reads the flag with
  // acquire order.
  g_profit_use_last_price.store(option.m_is_profit_use_last_price != 0, std::memory_order_release);
  return r;
}

// A page of at most kGroupListLimit groups from the offset the command's volume gives.
QKResponse listGroups(const QKCommand& c, QKResponse r) {
  std::vector<AccountGroup> groups;
  const int listed = queryAccountGroups(nodeCommandDatabase(), groups);
  // The reported count is limited to the groups really in the vector, so the page below cannot
  // index past its end.
  const int total = std::min<int>(listed, static_cast<int>(groups.size()));
  // With 20 groups, offset 18 gives a page of 2; offset 50 is cut to 20 and gives an empty page
  // with a null pointer.
  const int start = std::clamp<int>(c.volume, 0, total);
  const int count = std::min(total - start, kGroupListLimit);
  packResponseRecords(r, count > 0 ? &groups[static_cast<std::size_t>(start)] : nullptr, sizeof(AccountGroup), count,
                      total, start);
  return r;
}

// Checks everything before anything is written: payload, member count, each member account, and
// for an existing group that no strategy follows it. Then it saves, publishes the change and
// returns the id.
QKResponse saveGroup(const QKCommand& c, QKResponse r) {
  AccountGroup group;
  if (!copyCommandPayload(c, &group, sizeof group) || group.group_name[0] == '\0') {
    return refuse(r, kResultInvalidArgument, "组载荷缺失或组名为空");
  }
  group.group_name[sizeof group.group_name - 1] = '\0';
  // The unsigned cast lets one comparison refuse negative counts too: -1 becomes 4294967295. The
  // member loop relies on this bound.
  if (static_cast<uint32_t>(group.member_count) > kAccountGroupMaxMembers) {
    return refuse(r, kResultInvalidArgument, "组成员数量非法(上限16)");
  }
  ProgramDatabase& pdb = nodeCommandDatabase();
  for (int i = 0; i < group.member_count; ++i) {
    AccountGroupMember& member = group.members[i];
    // Each member id is terminated in place, so both the lookup and the saved record use the
    // terminated text.
    member.account_id[sizeof member.account_id - 1] = '\0';
    // An account the back end knows: a simulated one of conf/backend.json, or a stored trade account.
    const bool simulated = isPaperCtpEnabled() && isConfiguredPaperAccount(member.account_id);
    if (!simulated && !loadTradeAccount(pdb, member.account_id)) {
      char text[96];
      std::snprintf(text, sizeof text, "组成员账号不存在: %s", member.account_id);
      return refuse(r, kResultInvalidArgument, text);
    }
  }
  // A nonzero id means an edit. A group that strategies are following is not changed under them;
  // the refusal names them.
  if (group.id != 0) {
    char names[192] = {};
    const int bound = countStrategiesBoundToGroup(pdb, group.id, names, sizeof names);
    if (bound >= 1) {
      char text[320];  // room for the whole list of names
      std::snprintf(text, sizeof text, "组正被 %d 条策略跟单绑定(%s), 请先停用跟单再修改", bound, names);
      return refuse(r, kResultInvalidArgument, text);
    }
  } else {
    // Drawn after the checks, so a refused request uses up no id.
    group.id = IDManager::instance().nextAccountGroupId();  // the increment also asks for a flush
  }
  if (saveAccountGroup(pdb, group) != 0) return refuse(r, kResultExecFailed, "账号组保存失败(写库出错, 详见日志)");
  // Sent after a successful save; action 1 stands for a saved group, new or edited, and
  // deleteGroup sends 2.
  publishAccountGroupChange(group.id, 1);
  // Returns the id, which the client cannot know yet for a new group.
  std::memcpy(r.body, &group.id, sizeof group.id);
  r.bodyLength = sizeof group.id;
  return r;
}

// Asks the running worker of the account to stop the strategy's copy trading; false when there is
// no running worker or the command could not be handed over.
bool sendStopFollow(const BoundStrategyItem& item) {
  // Any state other than 2 returns false, and deleteGroup then changes the database itself.
  if (getAccountRunState(item.accountId) != 2) return false;
  AccountSlotTable& slots = accountSlotTable();
  const int slot = slots.findAccountSlot(item.accountId);
  AccountWorker* worker = slot >= 0 ? slots.worker(slot) : nullptr;
  if (worker == nullptr) return false;
  auto command = std::make_unique<QKCommand>();
  // The zeroed command matters: the payload is declared at its full length further down, though
  // few of its bytes are set.
  std::memset(command.get(), 0, sizeof *command);
  command->header = 24;
  command->code = kStopFollowCode;
  copyFixedText(command->accountId, item.accountId);
  const int32_t header = 24, code = kStopFollowCode;
  // Payload layout: header at byte 0, code at 4, strategy id at 8, account id at 129. The header
  // and code repeat those of the command itself.
  std::memcpy(command->payload, &header, 4);
  std::memcpy(command->payload + 4, &code, 4);
  std::memcpy(command->payload + 8, &item.strategyId, 8);
  // Copies at most 32 bytes without a terminator; the zeroed payload supplies it.
  std::memcpy(command->payload + 129, item.accountId, strnlen(item.accountId, 32));
  command->payloadLength = kStrategyCommandSize;
  // Copies the command into a pool slot, so the event carries just a handle and the local command
  // can be freed on return. Handle 0 means that no slot was obtained.
  const FixedObjectPool::Handle handle = claimCommandPoolSlot(*command);
  if (handle == 0) return false;
  if (!worker->postInboundEvent(makeInboundEvent(kInboundCommand, worker->identity(), handle), false)) {
    // A refused event leaves the slot with this function, which must give it back or the pool
    // would lose it. After a successful post the slot is no longer released here.
    releaseCommandPoolSlot(handle);
    return false;
  }
  // Means handed over, not yet carried out: the worker handles the event on its own.
  return true;
}

// With volume 0 a group that is still followed is refused, and the body lists the strategies; a
// nonzero volume confirms the deletion and releases them. A group nobody follows is deleted in
// either case.
QKResponse deleteGroup(const QKCommand& c, QKResponse r) {
  int64_t groupId = 0;
  if (c.payloadLength >= 1) {
    // Takes at most 8 bytes. A shorter payload fills the low bytes on a little-endian machine and
    // leaves the rest 0, and an id of 0 is refused below.
    std::memcpy(&groupId, c.payload, std::min<std::size_t>(static_cast<std::size_t>(c.payloadLength), 8));
  }
  if (groupId == 0) return refuse(r, kResultInvalidArgument, "未指定组 id");
  ProgramDatabase& pdb = nodeCommandDatabase();
  // Kept off the stack, one array per thread; its contents last until the next call on the same
  // thread.
  static thread_local BoundStrategyItem items[64];
  const int bound = queryStrategiesBoundToGroup(pdb, groupId, items);
  if (bound > 0 && c.volume == 0) {
    char message[128];
    std::snprintf(message, sizeof message, "组正被 %d 条策略跟单绑定", bound);
    r = refuse(r, kResultInvalidArgument, message);
    std::string text;
    for (int i = 0; i < bound; ++i) {
      std::string display = items[i].accountId;
      if (auto account = loadTradeAccount(pdb, items[i].accountId)) {
        // Stored names are in the system code page and the body is UTF-8, hence the conversion.
        // Without a name the account id is shown.
        if (account->account_name[0] != '\0') display = acpToUtf8(account->account_name);
      }
      char line[512];
      std::snprintf(line, sizeof line, "%s  策略%d  %s\n", display.c_str(), items[i].sequence, items[i].strategyName);
      text += line;
    }
    // Cuts a long list to one byte less than the body can hold, so the copy cannot overrun it.
    if (text.size() > kResponseBodyCapacity - 1) text.resize(kResponseBodyCapacity - 1);
    std::memcpy(r.body, text.data(), text.size());
    r.bodyLength = static_cast<int32_t>(text.size());
    return r;
  }
  for (int i = 0; i < bound; ++i) {
    // A running worker is asked to stop following by itself. If that fails, the binding in the
    // database is set to 0 directly.
    if (!sendStopFollow(items[i])) updateStrategyFollowGroup(pdb, items[i].strategyId, 0);
  }
  // Comes after the loop, so each listed strategy has been released or told to stop before its
  // group goes.
  deleteAccountGroup(pdb, groupId);
  publishAccountGroupChange(groupId, 2);
  return r;
}

// Codes 101 and 102 share one handler. An unlisted code is refused rather than ignored, so the
// client still gets an answer.
QKResponse dispatch(const QKCommand& c, QKResponse r) {
  switch (c.code) {
    case 100: return listAccounts(c, r);
    case 101:
    case 102: return saveAccount(c, r);
    case 103: return deleteAccount(c, r);
    case 104: return setLoginFlag(c, r);
    case 105: return listRunStates(c, r);
    case 110: return queryAccountOptions(c, r);
    case 111: return saveOneAccountOption(c, r);
    case 113: return fetchNodeOptions(r);
    case 114: return pushNodeOptions(c, r);
    case 115: return listGroups(c, r);
    case 116: return saveGroup(c, r);
    case 117: return deleteGroup(c, r);
    default: return refuse(r, kResultNotSupported, "not an account command");
  }
}

}  // namespace

// Makes the client's view of an account. Password, auth code and extra credential are left out and
// stay zero, which is why saveAccount treats blank ones as unchanged.
QKAccountConfig accountConfigFromAccount(const CTPAccount& a) {
  QKAccountConfig c{};
  copyField(c.accountId, a.id);
  copyField(c.userId, a.user_id);
  c.exchangeType = a.exchange_type;
  // Account and broker names are converted from the system code page to UTF-8 here, and back in
  // accountFromAccountConfig; the other texts are copied as bytes.
  copyFixedText(c.accountName, acpToUtf8(a.account_name));
  copyFixedText(c.brokerName, acpToUtf8(a.broker_name));
  copyField(c.brokerId, a.broker_id);
  copyField(c.appId, a.app_id);
  copyField(c.userProductInfo, a.user_product_info);
  copyField(c.investorId, a.investor_id);
  copyField(c.tradeInterface, a.trade_interface);
  copyField(c.tradeAddress, a.trade_address);
  copyField(c.mdInterface, a.md_interface);
  copyField(c.mdAddress, a.md_address);
  c.isLogin = a.is_login;
  copyField(c.hostNode, a.host_node);
  return c;
}

// The caller owns the returned object; saveAccount puts it into a unique_ptr at once.
CTPAccount* accountFromAccountConfig(const QKAccountConfig& c) {
  auto* a = new CTPAccount();
  copyField(a->id, c.accountId);
  copyField(a->user_id, c.userId);
  a->exchange_type = c.exchangeType;
  // One byte longer than the field, so an account name that fills its field without a terminator
  // still ends in a NUL.
  char name[sizeof c.accountName + 1] = {};
  std::memcpy(name, c.accountName, sizeof c.accountName);
  copyFixedText(a->account_name, utf8ToAcp(name));
  std::memcpy(name, c.brokerName, sizeof c.brokerName);
  copyFixedText(a->broker_name, utf8ToAcp(name));
  copyField(a->broker_id, c.brokerId);
  copyField(a->app_id, c.appId);
  copyField(a->auth_code, c.authCode);
  copyField(a->user_product_info, c.userProductInfo);
  copyField(a->investor_id, c.investorId);
  copyField(a->password, c.password);
  copyField(a->credential_extra, c.credentialExtra);
  copyField(a->trade_address, c.tradeAddress);
  copyField(a->md_address, c.mdAddress);
  a->is_login = c.isLogin;
  copyField(a->host_node, c.hostNode);
  setAccountInterfacePaths(*a);  // never the client's paths
  return a;
}

void publishAccountGroupChange(int64_t groupId, int32_t action) {
  // Without a publisher the change is dropped, and the database work of the callers is unaffected.
  if (!hasStreamPublisher()) return;
  auto event = std::make_unique<StreamEvent>();
  // Zeroed so that the payload bytes behind the single record hold no leftover memory.
  std::memset(event.get(), 0, sizeof *event);
  event->header = 24;
  event->type = 4;
  event->code = 342;
  event->recordCount = 1;
  event->payloadLength = sizeof(AccountGroupChangeRecord);
  const AccountGroupChangeRecord record{groupId, action, 0};
  std::memcpy(event->payload, &record, sizeof record);
  publishEvent(*event);
}

QKResponse handleAccountCommand(const QKCommand& command) {
  // Made before the try block so that the refusals below can use it. dispatch receives a copy, so
  // whatever a handler had filled in before throwing is discarded.
  QKResponse r = makeNodeResponse(command);
  try {
    return dispatch(command, r);
  } catch (const std::exception& e) {
    // Exceptions end here and become an ordinary refusal with the exception's text, so the client
    // gets a response and the caller sees no throw.
    return refuse(r, kResultInvalidArgument, e.what());
  } catch (...) {
    return refuse(r, kResultInvalidArgument, "unknown exception in account handler");
  }
}

// Has to run before account commands arrive, since this is where the handler is registered for
// their group.
void installAccountCommands() { setNodeCommandGroupHandler(NodeCommandGroup::Account, &handleAccountCommand); }

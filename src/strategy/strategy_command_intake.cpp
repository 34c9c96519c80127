// The strategy command intake: the 6,904-byte strategy command record is checked, its ids compared
// with the worker's own, rendered into text tokens with the command's name, checked against the
// revision of the object it edits and handed to the dispatcher. The add-strategy command builds a
// strategy of up to four legs from its own record. Run-loop thread of the worker.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "backend/fault_injection.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/live_strategy_revisions.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/worker_persistence.h"
#include "core/autotrade_rule_set.h"
#include "core/byte_fields.h"
#include "core/code_page.h"
#include "db/id_manager.h"
#include "db/node_option.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"
#include "shared/strategy_model/multileg_contract.h"
#include "strategy/auto_trade_commands.h"
#include "strategy/strategy_commands.h"
#include "strategy/strategy_from_position.h"

namespace {

// Offsets of the strategy command record.
constexpr std::size_t kRecordBytes = 6904;
// The text fields lie back to back: two 33-byte ids from 96, a 33-byte contract from 162, then
// three 128-byte texts from 195. The reals fill 40 to 71 and the integers 72 to 95, so the record
// has room for four reals and six integers.
constexpr std::size_t kStrategyId = 8, kLineId = 16, kArgId1 = 24, kArgId2 = 32, kReal1 = 40, kInt1 = 72;
constexpr std::size_t kUserId = 96, kAccountId = 129, kContract = 162, kText1 = 195, kText2 = 323, kText3 = 451;
// The blob runs from 712 to 6856, exactly where the expected revision starts. A blob length above
// 6144 would therefore reach into the revision fields, which is why both readers of the length
// compare it with the capacity.
constexpr std::size_t kBlobLength = 708, kBlob = 712, kBlobCapacity = 6144, kExpectedRevision = 6856,
                      kCheckRevision = 6860;

// Holds a private copy of the payload, eight bytes larger than the record. The handler zeroes it
// before copying, so fields past the end of a short payload read as zero or empty text.
struct Record {
  unsigned char bytes[6912];
  template <class T>
  T at(std::size_t offset) const { return numberAt<T>(bytes, offset); }
  std::string text(std::size_t offset, std::size_t size) const { return textAt(bytes, offset, size); }
  int64_t id(std::size_t offset) const { return at<int64_t>(offset); }
  // Numbered from 1, as is real(): integer(5) reads offset 72 + 16 = 88 and real(4) reads 40 + 24
  // = 64. The index is not checked, so callers must stay within six integers and four reals.
  int32_t integer(int n) const { return at<int32_t>(kInt1 + 4 * static_cast<std::size_t>(n - 1)); }
  double real(int n) const { return at<double>(kReal1 + 8 * static_cast<std::size_t>(n - 1)); }
};

// Maps a command code to the name that becomes token 0 for the dispatcher. A null return makes the
// handler refuse the command, so a new code that travels in the common record needs an entry here
// as well as its arguments in appendArguments.
const char* commandName(int code) {
  switch (code) {
    case 430: return "strategy_update_xy";
    case 431: return "strategy_force_close";
    case 432: return "strategy_normal_close";
    case 433: return "strategy_open_position_exist";
    case 434: return "strategy_increase_position";
    case 435: return "strategy_decrease_position";
    case 436: return "strategy_execute_leg_position";
    case 437: return "strategy_force_update_status";
    case 438: return "strategy_create_from_position";
    case 450: return "strategy_update_name";
    case 451: return "strategy_update_trailstop";
    case 452: return "strategy_update_trailstop_and_setting";
    case 453: return "strategy_combo_combo";
    case 454: return "strategy_combo_uncombo";
    case 455: return "strategy_clear_combo_info";
    case 456: return "strategy_convert_to_multileg";
    case 457: return "strategy_update_trade_lock";
    case 458: return "strategy_update_leg_trade_lock";
    case 510: return "trigerline_add";
    case 511: return "trigerline_update_price";
    case 512: return "trigerline_update_xy";
    case 513: return "trigerline_delete";
    case 610: return "strategy_multileg_add_leg";
    case 611: return "strategy_multileg_update_leg";
    case 612: return "strategy_multileg_remove_leg";
    case 613: return "strategy_multileg_update_leg_num";
    case 614: return "multi_contract_convert_to_multileg";
    case 615: return "multi_contract_update_name";
    case 730: return "autotrade_delete";
    case 731: return "autotrade_open_position";
    case 732: return "autotrade_close_position";
    case 733: return "autotrade_update_status";
    case 734: return "autotrade_set_can_open";
    case 735: return "autotrade_update_is_debug";
    case 740: return "autotrade_clear_all";
    case 741: return "autotrade_unload";
    case 742: return "autotrade_update_default_strategy_setting";
    case 903: return "mock_send_order1";
    default: return nullptr;
  }
}

std::string num(long long v) { return std::to_string(v); }
// Keeps ten significant digits, so 1234567.891234 is passed on as "1234567.891". Digits beyond
// that do not reach the handlers through the tokens.
std::string real(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.10g", v);
  return b;
}

// Adds the arguments of one command after the seven leading tokens, so the first lands at index 7.
// Position is the only thing that tells them apart, so the order in each case is a contract with
// the dispatcher's handler. An empty text still takes its slot, which keeps later arguments in
// place.
void appendArguments(int code, const Record& r, std::vector<std::string>& t) {
  auto i = [&](int n) { t.push_back(num(r.integer(n))); };
  auto d = [&](int n) { t.push_back(real(r.real(n))); };
  auto s = [&](std::size_t off) { t.push_back(r.text(off, 128)); };
  // The length is explicit, so zero bytes inside the blob survive. Lengths from 1 to 6144 are
  // copied; 0, a negative length or 6145 gives an empty token.
  auto blob = [&] {
    const int32_t n = r.at<int32_t>(kBlobLength);
    t.push_back(n >= 1 && static_cast<std::size_t>(n) <= kBlobCapacity
                    ? std::string(reinterpret_cast<const char*>(r.bytes + kBlob), static_cast<std::size_t>(n))
                    : std::string());
  };
  switch (code) {
    case 430: d(1); d(2); break;
    case 433: i(1); i(2); break;
    case 434: case 435: case 437: case 454: case 457: case 611: case 612: i(1); break;
    case 436: s(kText1); s(kText2); i(1); i(2); break;
    case 438: t.push_back(num(r.id(kArgId1))); i(1); i(2); d(1); break;
    case 450: case 614: case 615: s(kText1); s(kText2); break;
    case 451: i(1); d(1); d(2); d(3); d(4); i(2); i(3); i(4); break;
    case 452: blob(); break;
    case 458: s(kText1); i(1); break;
    // The longest command: ten arguments, which with the seven leading tokens makes 17.
    case 511:
      i(1); i(2); i(3); i(4); i(5); s(kText1); t.push_back(num(r.id(kArgId1))); s(kText2);
      t.push_back(num(r.id(kArgId2))); s(kText3);
      break;
    case 512: d(1); d(2); d(3); d(4); break;
    case 613: i(1); i(2); break;
    case 730: case 740: case 741: t.push_back(num(r.id(kArgId1))); break;
    case 742: t.push_back(num(r.id(kArgId1))); blob(); break;
    case 731: case 732: case 733: case 734: case 735: t.push_back(num(r.id(kArgId1))); i(1); break;
    case 903: i(1); i(2); break;
    // Commands such as 431, 455 or 513 need only the leading tokens and add nothing.
    default: break;
  }
}

// A command of `session` is stale when another front end changed its strategy or line since it read it.
bool stale(FutureStrategyTools& tools, int code, const Record& r, uint64_t session) {
  // The check is requested per command: a zero flag skips the comparison entirely. A payload too
  // short to reach offset 6860 also reads zero here.
  if (r.at<int32_t>(kCheckRevision) == 0) return false;
  const int32_t expected = r.at<int32_t>(kExpectedRevision);
  // Not every command that raises a revision is checked against one. 430, 510, 512, 614 and 615
  // are never reported stale, yet bump still moves the revision of the object they address.
  const bool strategyChecked = (code >= 431 && code <= 437) || (code >= 450 && code <= 460) ||
                               (code >= 610 && code <= 613) || code == 616 || code == 617 || code == 619;
  if (strategyChecked) {
    // A missing strategy does not count as a conflict. The command goes on, and the dispatcher
    // deals with an id that finds nothing.
    const FutureStrategy* s = tools.findStrategy(r.id(kStrategyId));
    return s != nullptr && !strategyRevisionCurrent(tools.worker(), *s, expected, session);
  }
  if (code == 511 || code == 513) {
    const StrategyTriggerLine* l = tools.findTriggerLine(r.id(kLineId));
    return l != nullptr && !triggerLineRevisionCurrent(tools.worker(), *l, expected, session);
  }
  return false;
}

// Raises the revision of whatever object the command addresses, before the dispatcher runs.
// Objects that cannot be found are skipped silently. The session is handed on so that the revision
// helpers know which front end made the change.
void bump(FutureStrategyTools& tools, int code, const Record& r, uint64_t session) {
  // For 610 to 615 the first text holds a combination id in decimal. Other commands use this field
  // for other things, so the lookup's result is read only in those branches.
  const std::string idText = r.text(kText1, 128);
  MultilegContract* named = idText.empty() ? nullptr : tools.findMultilegContract(std::atoll(idText.c_str()));
  if (code >= 610 && code <= 613) {
    // The leg edits move the strategy and its combination, or the named combination without one.
    if (FutureStrategy* s = tools.findStrategy(r.id(kStrategyId))) {
      raiseStrategyRevision(tools.worker(), *s, session);
      // A strategy without a combination id of its own is looked up under its strategy id:
      // strategy 57 with multileg_contract_id 0 tries combination 57.
      if (MultilegContract* c = tools.findMultilegContract(s->multileg_contract_id != 0 ? s->multileg_contract_id : s->id))
        ++c->revision;
    } else if (named != nullptr) {
      ++named->revision;
    }
  } else if (code == 614 || code == 615) {
    if (named != nullptr) ++named->revision;
  } else if ((code >= 430 && code <= 437) || (code >= 450 && code <= 460)) {
    if (FutureStrategy* s = tools.findStrategy(r.id(kStrategyId))) raiseStrategyRevision(tools.worker(), *s, session);
  } else if (code >= 510 && code <= 513) {
    if (StrategyTriggerLine* l = tools.findTriggerLine(r.id(kLineId))) raiseTriggerLineRevision(tools.worker(), *l, session);
  }
}


// Command 404: a strategy of up to four legs from its 2,136-byte record.
std::string addStrategy(FutureStrategyTools& tools, const unsigned char* p, int length, std::string& body) {
  // 2136 is the 568-byte head plus four legs of 392 bytes. Checking the full size first, whatever
  // the leg count, lets every fixed offset below be read without a further test.
  if (length < 2136) return "新建策略的数据包不完整, 请重试";
  CTPAccountWorker& w = tools.worker();
  // Copies a fixed-width field that may lack a terminator. The length is bounded by the field and
  // by the target less one: a full 33-byte field going into a 31-byte target keeps 30 bytes and a
  // zero.
  auto text = [&](std::size_t off, std::size_t size, char* out, std::size_t outSize) {
    const std::size_t n = std::min(strnlen(reinterpret_cast<const char*>(p + off), size), outSize - 1);
    std::memcpy(out, p + off, n);
    out[n] = '\0';
  };
  auto i32 = [&](std::size_t off) { return numberAt<int32_t>(p, off); };
  const int64_t id = IDManager::instance().nextStrategyId();
  FutureStrategy* s = tools.newStrategy(id);
  if (s == nullptr) return "策略池已满";
  const CTPAccount* a = w.account();
  // Lookups and writes always use the worker's own ids.
  std::snprintf(s->user_id, sizeof s->user_id, "%s", a ? a->user_id : "");
  std::snprintf(s->account_id, sizeof s->account_id, "%s", a ? a->id : "");
  text(66, 128, s->strategy_name, sizeof s->strategy_name);
  text(194, 128, s->strategy_sub_name, sizeof s->strategy_sub_name);
  std::memcpy(&s->autotrade_id, p + 328, 8);
  s->strategy_type = i32(336);
  text(340, 33, s->underlying, sizeof s->underlying);
  text(373, 127, s->underlying_name, sizeof s->underlying_name);
  s->multileg_contract_class = i32(508);
  s->status = i32(512);
  s->direction = i32(516);
  s->x = i32(528);
  std::memcpy(&s->y, p + 536, 8);
  s->ruleSet.isR1 = i32(544) != 0;
  s->ruleSet.r1 = i32(548);
  s->ruleSet.isA0 = i32(556) != 0;
  // The clamp keeps the loop inside the checked record and the legs array: 7 becomes 4 and -1
  // becomes 0. The fourth leg starts at 568 + 1176 = 1744 and ends at 2136.
  const int legs = std::clamp(i32(560), 0, 4);
  s->is_multi_leg = legs > 1 ? 1 : 0;
  const NodeOption& options = nodeOption();
  // Both stop distances start from the same node option; they are not taken from the record.
  s->init_stop_tick = options.m_strategy_init_stop_tick;
  s->trail_stop_tick = options.m_strategy_init_stop_tick;
  s->ruleSet.isQ1 = options.m_is_strategy_auto_close_after_zero_position != 0;
  s->is_real_trade = true;
  for (int i = 0; i < legs; ++i) {
    const unsigned char* l = p + 568 + 392 * static_cast<std::size_t>(i);
    FutureStrategyLeg& g = s->legs[i];
    // Must come before the copies below, so that initialising the leg cannot overwrite values from
    // the record.
    initStrategyLeg(&g);
    std::memcpy(&g.sequence, l, 4);
    auto legText = [&](std::size_t off, std::size_t size, char* out, std::size_t outSize) {
      const std::size_t n = std::min(strnlen(reinterpret_cast<const char*>(l + off), size), outSize - 1);
      std::memcpy(out, l + off, n);
      out[n] = '\0';
    };
    legText(4, 33, g.underlying, sizeof g.underlying);
    legText(37, 128, g.underlying_name, sizeof g.underlying_name);
    legText(165, 33, g.contract, sizeof g.contract);
    legText(198, 128, g.contract_name, sizeof g.contract_name);
    legText(326, 34, g.exchange, sizeof g.exchange);
    std::memcpy(&g.multiplier, l + 360, 8);
    std::memcpy(&g.mintick, l + 368, 8);
    std::memcpy(&g.status, l + 376, 4);
    std::memcpy(&g.direction, l + 380, 4);
    std::memcpy(&g.num, l + 384, 4);
    std::memcpy(&g.price_mode, l + 388, 4);
    // The leg inherits the ids already set on the strategy, which came from the worker's account.
    std::snprintf(g.user_id, sizeof g.user_id, "%s", s->user_id);
    std::snprintf(g.account_id, sizeof g.account_id, "%s", s->account_id);
    g.id = IDManager::instance().nextStrategyLegId();
    g.strategy_id = id;
  }
  s->leg_count = legs;
  // With no underlying in the record, the first leg's contract code stands in. The notice below
  // also uses it as the name of a strategy with a single leg.
  if (s->underlying[0] == '\0' && legs > 0) std::snprintf(s->underlying, sizeof s->underlying, "%s", s->legs[0].contract);
  // Keeps the low 32 bits of the id: 4294967301 gives 5.
  s->sequence = static_cast<int32_t>(id & 0xffffffff);
  // Serialised only now, after both the record's rule fields and the node option have been put
  // into ruleSet, so the stored text matches the rules in memory.
  const std::string setting = serializeAutotradeRuleSet(s->ruleSet);
  std::snprintf(s->setting_config, sizeof s->setting_config, "%s", setting.c_str());
  tools.registerStrategy(*s);
  // Runs before the database write and the emit, so both work on the strategy as this call leaves
  // it. The notice further down also reads multilegContract.
  tools.ensureMultilegContract(s);
  enqueueStrategyWrite(&w, s, kDbStrategyInsert);
  tools.subscribeStrategyMarketData(*s);
  emitStrategyFull(w, *s);
  // A spread is announced by its own name (its combination's, held in the system code page), a
  // single contract's strategy by the contract.
  std::string shown = s->underlying;
  if (s->leg_count > 1) {
    // Falls back in steps: the combination's name, then the strategy's name, and if that is empty
    // too, shown keeps the underlying.
    const char* spread = s->multilegContract != nullptr && s->multilegContract->name[0] != '\0'
                             ? s->multilegContract->name
                             : s->strategy_name;
    if (spread[0] != '\0') shown = acpToUtf8(spread);
  }
  const std::string notice = "新增策略 " + shown;
  tools.emitStrategyNotice(s, "info", notice.c_str());
  // The caller gets the new strategy's id in decimal through body, while result carries only "ok".
  body = std::to_string(id);
  return "ok";
}

// Command 405: a one-leg strategy around a position, from its 264-byte record (user and account ids,
// contract code and name, multiplier, price tick, direction +1 or -1, lots and average price).
std::string addStrategyFromPosition(FutureStrategyTools& tools, const unsigned char* p, int length, std::string& body) {
  // The last field read is the price, eight bytes at 256, so 264 bytes cover every read below.
  if (length < 264) return "持仓导入的数据包不完整, 请重试";
  const double multiplier = numberAt<double>(p, 232), tick = numberAt<double>(p, 240), price = numberAt<double>(p, 256);
  const int32_t direction = numberAt<int32_t>(p, 248), lots = numberAt<int32_t>(p, 252);
  if (lots <= 0) return "持仓数量必须大于 0";
  const char* failed = "按持仓建策略失败(合约信息缺失或参数非法)";
  char code[31] = {}, name[64] = {};
  // Both buffers are zeroed and one byte larger than the limit passed, 31 for 30 and 64 for 63,
  // leaving room for the terminator.
  copyTextCut(code, reinterpret_cast<const char*>(p + 66), 30);
  copyTextCut(name, reinterpret_cast<const char*>(p + 99), 63);
  if (code[0] == '\0' || (direction != 1 && direction != -1)) return failed;
  CTPAccountWorker& w = tools.worker();
  ContractTradeInfo info{};
  // Works on a copy, so the overrides below leave the worker's own contract data unchanged.
  // Positive values in the record win: with a known multiplier of 10, a record value of 0 keeps 10
  // and a value of 5 replaces it.
  if (const ContractTradeInfo* known = w.contractInfo(code)) info = *known;
  std::snprintf(info.contract, sizeof info.contract, "%s", code);
  if (name[0] != '\0') std::snprintf(info.name, sizeof info.name, "%s", name);
  if (multiplier > 0) info.multiplier = multiplier;
  if (tick > 0) info.minTick = tick;
  // Written as a negated comparison so that NaN is refused along with zero and negative values. A
  // contract unknown to the worker passes only if the record supplies both numbers.
  if (!(info.multiplier > 0) || !(info.minTick > 0)) return failed;
  const CTPAccount* a = w.account();
  FutureStrategy* s = createStrategyFromPosition(tools, a ? a->user_id : "", a ? a->id : "", &info, direction, lots,
                                                 price, true);
  if (s == nullptr) return failed;
  body = std::to_string(s->id);
  return "ok";
}

}  // namespace

bool handleStrategyCommandRecord(FutureStrategyTools& tools, const QKCommand& command, std::string& result,
                                 std::string& body) {
  const int code = command.code;
  CTPAccountWorker& w = tools.worker();
  const int length = command.payloadLength;
  // 404 and 405 have record layouts of their own, so they must branch off before the payload is
  // read with the common offsets.
  if (code == 404) {
    // The worker compared the record's head ids with its own before handing it here.
    result = addStrategy(tools, command.payload, length, body);
    return true;
  }
  if (code == 405) {
    result = addStrategyFromPosition(tools, command.payload, length, body);
    return true;
  }
  // The auto-trade options, spread tiers and the spread quick create take their records directly;
  // the quick create's strategy command record names its user and account like the others.
  if (code == 739 && length > 0) {
    const std::string user = textAt(command.payload, kUserId, 33);
    const std::string account = textAt(command.payload, kAccountId, 33);
    if (!commandOfOwnAccount(w, user, account)) {
      result = "account mismatch";
      return true;
    }
  }
  if (code >= 736 && code <= 739) return handleAutoTradeRecordCommand(tools, command, result, body);
  // Copy trading runs elsewhere.
  if (code == 403 || code == 459 || code == 460) return false;
  const char* name = commandName(code);
  // Tested before the name, so an unknown code with an empty payload is answered as a bad payload.
  if (length <= 0) {
    result = "bad strategy command payload";
    return true;
  }
  auto record = std::make_unique<Record>();
  // Zeroing first gives short payloads defined values: one of 200 bytes has a zero revision flag,
  // a zero blob length and empty second and third texts. Payloads longer than the buffer are cut.
  std::memset(record->bytes, 0, sizeof record->bytes);
  std::memcpy(record->bytes, command.payload, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof record->bytes));
  if (name == nullptr) {
    result = "unknown strategy command enum";
    return true;
  }
  const std::string user = record->text(kUserId, 33), account = record->text(kAccountId, 33);
  // Stands ahead of the revision steps, so a command for another account cannot move a revision
  // here.
  if (!commandOfOwnAccount(w, user, account)) {
    result = "account mismatch";
    return true;
  }
  std::vector<std::string> tokens;
  tokens.reserve(24);
  tokens.push_back(name);
  tokens.push_back(user);
  tokens.push_back(account);
  tokens.push_back("0");
  tokens.push_back(num(record->id(kStrategyId)));
  tokens.push_back(num(record->id(kLineId)));
  const std::string contract = record->text(kContract, 33);
  // An empty contract is sent as "0", so token 6 is always filled.
  tokens.push_back(contract.empty() ? "0" : contract);
  appendArguments(code, *record, tokens);
  if (tokens.size() > 24) {
    result = "strategy command token overflow";
    return true;
  }
  // Must precede bump, because raising the revision first would change the value being compared. A
  // conflicting command returns here and leaves the revision as it was.
  if (stale(tools, code, *record, command.sessionId)) {
    result = "version_conflict";
    return true;
  }
  // Every command taken moves its object's revision, a refused one too (the client counts it so).
  bump(tools, code, *record, command.sessionId);
  // Placed after bump, so an injected refusal moves the revision just as a handler's refusal does.
  if (injectCommandFails(code, w.accountLog())) {
    result = injectedCommandRefusal(code);
    return true;
  }
  // Applies the same limits as the blob token. The pointer passed on lies inside record, which is
  // freed on return, so it is valid only during the dispatch call.
  int32_t blobLength = record->at<int32_t>(kBlobLength);
  if (blobLength < 0 || static_cast<std::size_t>(blobLength) > kBlobCapacity) blobLength = 0;
  result = dispatchStrategyCommand(tools, tokens, &body, record->bytes + kBlob, blobLength);
  (void)kRecordBytes;
  return true;
}

bool commandOfOwnAccount(const CTPAccountWorker& worker, const std::string& user, const std::string& account) {
  const CTPAccount* a = worker.account();
  // A worker with no account accepts any ids. Otherwise both the account and the user must match
  // exactly.
  if (a == nullptr) return true;
  return account == a->id && user == a->user_id;
}

// Multi-leg contracts of strategies: finding, creating and filling them from a strategy, the leg
// edits of commands 616, 617 and 619, leg removal and refresh after the strategy's own leg commands,
// conversion of a plain contract or a one-leg strategy, the combination type of a strategy's legs and
// the automatic names (command 618). Run-loop thread of the worker.

#include "strategy/multi_leg_contracts.h"

#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/worker_persistence.h"
#include "core/byte_fields.h"
#include "core/code_page.h"
#include "db/db_write_request.h"
#include "db/id_manager.h"
#include "db/multileg_contract_data.h"
#include "db/program_database.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/exchange_type.h"
#include "shared/strategy_model/multileg_contract.h"
#include "strategy/combination_auto_name.h"
#include "strategy/future_strategy_tools.h"
#include "strategy/gbk_text.h"
#include "strategy/option_comb_types.h"

namespace {

// One less than the leg list's capacity, which leaves room for the closing zero. The copies below
// pass kLegListLimit + 1, so they hand over the full capacity again.
constexpr std::size_t kLegListLimit = kMultilegLegListCapacity - 1;
constexpr const char* kPoolFullConvert = "多腿合约池已满，无法转为多腿组合。请关闭不再使用的策略。";

// Offsets of the strategy command record.
constexpr std::size_t kStrategyIdAt = 8, kInt1At = 72, kInt2At = 76, kUserAt = 96, kAccountAt = 129,
                      kContractAt = 162, kText1At = 195, kText2At = 323, kBlobLengthAt = 708, kBlobAt = 712,
                      kBlobCapacity = 6144, kExpectedRevisionAt = 6856, kCheckRevisionAt = 6860;

// The combination description of command 618.
constexpr std::size_t kDescriptionBytes = 1536, kDescriptionLegCountAt = 8, kDescriptionUnderlyingAt = 243,
                      kDescriptionUnderlyingNameAt = 276, kDescriptionLegsAt = 576, kWireLegBytes = 224;

// Reads a fixed-size value only when all its bytes lie inside the record; a null record, a
// negative length or a value crossing the end gives zero. A 4-byte value at 6860, for example,
// needs a record of at least 6864 bytes. The memcpy avoids any alignment requirement on the
// record's address.
template <class T>
T readAt(const unsigned char* p, int length, std::size_t offset) {
  T v{};
  if (p != nullptr && offset + sizeof v <= static_cast<std::size_t>(std::max(length, 0))) std::memcpy(&v, p + offset, sizeof v);
  return v;
}

// The text ends at its first zero byte, at the field size or at the end of the record, whichever
// comes first, so the sender need not terminate it. With a 100-byte record, the 33-byte field at
// 96 yields at most 4 bytes.
std::string textAt(const unsigned char* p, int length, std::size_t offset, std::size_t size) {
  if (p == nullptr || offset >= static_cast<std::size_t>(std::max(length, 0))) return {};
  const std::size_t room = std::min(size, static_cast<std::size_t>(length) - offset);
  const char* s = reinterpret_cast<const char*>(p + offset);
  return std::string(s, strnlen(s, room));
}

// A JSON string literal of a text in the system code page (escaped by jsoncpp, raw UTF-8 inside).
std::string quoted(const std::string& gbk) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  const char* utf8 = acpToUtf8(gbk.c_str());
  return Json::writeString(builder, Json::Value(utf8 != nullptr ? utf8 : ""));
}

// One element of the JSON leg list. The texts are still in the system code page here; quoted()
// turns them into UTF-8 when the list is written.
struct LegListEntry {
  int contractType;
  std::string contract, contractName, exchange;
  int direction, num, priceMode;
};

// The sequence written is the position in the vector, not the number stored in a leg, so the list
// is numbered from 0 without gaps. No entries give "[]".
std::string legListText(const std::vector<LegListEntry>& entries) {
  std::string out = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const LegListEntry& e = entries[i];
    if (i > 0) out += ",";
    out += "{\"sequence\":" + std::to_string(i) + ",\"contractType\":" + std::to_string(e.contractType) +
           ",\"contract\":" + quoted(e.contract) + ",\"contractName\":" + quoted(e.contractName) +
           ",\"exchange\":" + quoted(e.exchange) + ",\"direction\":" + std::to_string(e.direction) +
           ",\"num\":" + std::to_string(e.num) + ",\"priceMode\":" + std::to_string(e.priceMode) + "}";
  }
  out += "]";
  // The contract keeps its texts in the system code page; the escapes are plain ASCII.
  return utf8ToAcpString(out);
}

// Clears the whole entry first, so nothing of a leg that stood in the slot before survives in
// fields that are not set here.
void setLeg(MultilegContractLeg& leg, int sequence, const char* contract, int num, int direction, int priceMode) {
  leg = MultilegContractLeg{};
  leg.sequence = sequence;
  copyGbkText(leg.contract, sizeof leg.contract, contract);
  leg.num = num;
  leg.direction = direction;
  leg.priceMode = priceMode;
}

// "多腿-" in the system code page: the start of the names of contracts built from one contract.
std::string multiLegPrefix() { return utf8ToAcpString("多腿-"); }

// Not a plain getter: a strategy without a contract id is given its own id, and that stays in the
// strategy. Strategy 57 with contract id 0 returns 57 and from then on refers to contract 57.
int64_t contractIdOf(FutureStrategy& s) {
  if (s.multileg_contract_id == 0) s.multileg_contract_id = s.id;
  return s.multileg_contract_id;
}

}  // namespace

// Decodes the strategy command record. Fields past the end of a short record come out as zero or
// empty instead of failing, so each command checks the values it needs. The blob is a pointer into
// the record, not a copy: the record must live as long as the arguments are used.
MultilegCommandArgs multilegCommandArgs(const unsigned char* record, int length) {
  MultilegCommandArgs a;
  a.strategyId = readAt<int64_t>(record, length, kStrategyIdAt);
  a.legIndex = readAt<int32_t>(record, length, kInt1At);
  a.value = readAt<int32_t>(record, length, kInt2At);
  a.userId = textAt(record, length, kUserAt, 33);
  a.accountId = textAt(record, length, kAccountAt, 33);
  a.contract = textAt(record, length, kContractAt, 33);
  a.idText = textAt(record, length, kText1At, 128);
  a.baseContract = textAt(record, length, kText2At, 128);
  // A text of "0" means no value. Clearing it lets createMultilegCombination test baseContract
  // with empty() instead of looking up a contract called "0".
  if (a.idText == "0") a.idText.clear();
  if (a.baseContract == "0") a.baseContract.clear();
  const int32_t blobLength = readAt<int32_t>(record, length, kBlobLengthAt);
  // The blob is taken only if it fits both its field and the bytes really received. A full one
  // ends at 712 + 6144 = 6856, exactly where the expected revision starts; a 1536-byte description
  // needs a record of at least 2248 bytes.
  if (blobLength > 0 && static_cast<std::size_t>(blobLength) <= kBlobCapacity &&
      kBlobAt + static_cast<std::size_t>(blobLength) <= static_cast<std::size_t>(std::max(length, 0))) {
    a.blob = record + kBlobAt;
    a.blobLength = blobLength;
  }
  a.expectedRevision = readAt<int32_t>(record, length, kExpectedRevisionAt);
  a.checkRevision = readAt<int32_t>(record, length, kCheckRevisionAt) != 0;
  return a;
}

// Lists the strategy's legs with the type and exchange of the contract table. A contract missing
// from the table is still listed, with type 0 and the exchange kept in the leg.
std::string buildStrategyLegsJson(FutureStrategyTools& tools, const FutureStrategy& s) {
  std::vector<LegListEntry> entries;
  for (int i = 0; i < std::clamp(s.leg_count, 0, kStrategyMaxLegs); ++i) {
    const FutureStrategyLeg& leg = s.legs[i];
    const ContractTradeInfo* info = tools.worker().contractInfo(leg.contract);
    entries.push_back({info ? info->kind : 0, fieldText(leg.contract, sizeof leg.contract),
                       fieldText(leg.contract_name, sizeof leg.contract_name),
                       info ? fieldText(info->exchange, sizeof info->exchange)
                            : fieldText(leg.exchange, sizeof leg.exchange),
                       leg.direction, leg.num, leg.price_mode});
  }
  return legListText(entries);
}

// Describes a contract as a combination of one leg: direction 1, one lot, price mode 0.
std::string singleContractLegsJson(FutureStrategyTools& tools, const char* code, const char* name) {
  const ContractTradeInfo* info = tools.worker().contractInfo(code);
  return legListText({{info ? info->kind : 0, code ? code : "", name ? name : "",
                       info ? fieldText(info->exchange, sizeof info->exchange) : std::string(), 1, 1, 0}});
}

// When a strategy is given, the list comes from its legs and those of the contract are ignored.
// Callers therefore have to bring the strategy's legs up to date first, or the stored list shows
// the state before the edit. Without a strategy the contract's own legs are used, and the code
// stands in for a missing name.
void writeMultilegLegsJson(FutureStrategyTools& tools, const FutureStrategy* strategy, MultilegContract& c) {
  std::string text;
  if (strategy != nullptr) {
    text = buildStrategyLegsJson(tools, *strategy);
  } else {
    std::vector<LegListEntry> entries;
    for (int i = 0; i < std::clamp(c.leg_count, 0, kMultilegMaxLegs); ++i) {
      const MultilegContractLeg& leg = c.legs[i];
      const ContractTradeInfo* info = tools.worker().contractInfo(leg.contract);
      const std::string code = fieldText(leg.contract, sizeof leg.contract);
      entries.push_back({info ? info->kind : 0, code,
                         info && info->name[0] ? fieldText(info->name, sizeof info->name) : code,
                         info ? fieldText(info->exchange, sizeof info->exchange) : std::string(), leg.direction,
                         leg.num, leg.priceMode});
    }
    text = legListText(entries);
  }
  copyGbkText(c.leg_list, kLegListLimit + 1, text);
}

void fillMultilegAnswer(FutureStrategyTools& tools, const FutureStrategy* s, const MultilegContract& c,
                        MultilegAnswer& answer) {
  // Clears the record so that unused legs, and the details of legs whose contract is unknown,
  // reach the front end as zeros.
  std::memset(&answer, 0, sizeof answer);
  answer.id = c.id;
  answer.contractClass = c.class_;
  answer.multiLeg = s != nullptr ? s->is_multi_leg : (c.leg_count > 1 ? 1 : 0);
  const int count = s != nullptr ? std::clamp(s->leg_count, 0, kStrategyMaxLegs) : std::clamp(c.leg_count, 0, kMultilegMaxLegs);
  int packed = 0;
  // Legs without a contract code are left out and the rest move up. Legs A, empty, B become A with
  // sequence 0 and B with sequence 1, and legCount is 2, so a position in the answer can differ
  // from the leg's index in the strategy.
  for (int i = 0; i < count; ++i) {
    const char* code = s != nullptr ? s->legs[i].contract : c.legs[i].contract;
    if (code[0] == '\0') continue;
    MultilegAnswerLeg& out = answer.legs[packed];
    out.sequence = packed;
    copyGbkText(out.contract, sizeof out.contract, code);
    // Advanced before the lookup, so a leg whose contract is not in the table still counts in
    // legCount, although its direction and lots stay zero.
    ++packed;
    const ContractTradeInfo* info = tools.worker().contractInfo(code);
    if (info == nullptr) continue;  // only the code is known
    out.contractType = info->kind;
    out.cp = info->callOrPut;
    out.strike = info->strike;
    if (s != nullptr) {
      const FutureStrategyLeg& leg = s->legs[i];
      out.direction = leg.direction;
      out.num = leg.num;
      out.priceMode = leg.price_mode;
      out.multiplier = leg.multiplier;
      out.minTick = leg.mintick;
      copyGbkText(out.contractName, sizeof out.contractName, leg.contract_name[0] ? leg.contract_name : info->name);
      copyGbkText(out.exchange, 11, leg.exchange[0] ? leg.exchange : info->exchange);
    } else {
      const MultilegContractLeg& leg = c.legs[i];
      out.direction = leg.direction;
      out.num = leg.num;
      out.priceMode = leg.priceMode;
      out.multiplier = info->multiplier;
      out.minTick = info->minTick;
      copyGbkText(out.contractName, sizeof out.contractName, info->name);
      copyGbkText(out.exchange, 11, info->exchange);
    }
  }
  answer.legCount = packed;
  copyGbkText(answer.name, sizeof answer.name, c.name);
}

// ---- Engine members --------------------------------------------------------------------------------

bool FutureStrategyTools::stockOptionAccount() const {
  const CTPAccount* a = worker_.account();
  return a != nullptr && a->exchange_type == static_cast<int>(ExchangeType::SOPT);
}

std::string FutureStrategyTools::autoNameOfCombination(const MultilegContract& c) {
  return ::autoNameOfCombination(c, [this](const char* code) -> const ContractTradeInfo* { return worker_.contractInfo(code); },
                                 stockOptionAccount());
}

// Has to be called before an edit changes the legs. The callers keep the result and hand it to
// renameByGeneratedNames once the edit is done, which then has the names belonging to the old legs
// as well as the new state.
std::vector<std::string> FutureStrategyTools::generatedNamesOfCombination(const MultilegContract& c) {
  return ::generatedNamesOfCombination(
      c, [this](const char* code) -> const ContractTradeInfo* { return worker_.contractInfo(code); }, stockOptionAccount());
}

void FutureStrategyTools::renameByGeneratedNames(MultilegContract& c, FutureStrategy* strategy,
                                                 const std::vector<std::string>& earlierNames) {
  ::renameByGeneratedNames(c, strategy, [this](const char* code) -> const ContractTradeInfo* { return worker_.contractInfo(code); },
                           stockOptionAccount(), earlierNames);
}

// Stores the combination type in the strategy and, if one is attached, in its contract. Attach the
// contract before calling this, otherwise only the strategy gets the new type.
int FutureStrategyTools::classifyStrategyCombination(FutureStrategy& s) {
  const int code = classifyStrategyLegs(
      s, [this](const char* code) -> const ContractTradeInfo* { return worker_.contractInfo(code); }, stockOptionAccount());
  s.multileg_contract_class = code;
  if (s.multilegContract != nullptr) s.multilegContract->class_ = code;
  return code;
}

void FutureStrategyTools::postMultilegContractWrite(const MultilegContract& c) {
  worker_.persist(makeMultilegContractWrite(c));
}

// Id 0 means that there is no contract, so it is answered without asking the pool.
MultilegContract* FutureStrategyTools::findMultilegContract(int64_t id) {
  return id == 0 ? nullptr : worker_.multilegPool().find(id);
}

// Returns a pooled contract unchanged, or a blank one with nothing but its id set, which the
// caller has to fill. If the pool is full, unused slots are recycled once and the request is
// repeated; if that fails too, the operation log gets an entry and the result is null.
MultilegContract* FutureStrategyTools::findOrCreateMultilegContract(int64_t id) {
  auto& pool = worker_.multilegPool();
  if (MultilegContract* c = pool.find(id)) return c;
  MultilegContract* slot = pool.acquire(id);
  if (slot == nullptr) {
    worker_.recyclePoolSlots(now(), true);
    slot = pool.acquire(id);
  }
  if (slot == nullptr) {
    char text[192];
    std::snprintf(text, sizeof text, "多腿合约池已满(%zu/%zu), 无法新建组合(multilegContractId=%lld)", pool.liveCount(),
                  static_cast<std::size_t>(pool.capacity()), static_cast<long long>(id));
    worker_.writeOperationLog(nullptr, nullptr, 3, text);
    return nullptr;
  }
  *slot = MultilegContract{};
  // Set after the slot was reset, because the reset wipes the id as well.
  slot->id = id;
  return slot;
}

// Moves a contract loaded on the heap into the pool and replaces the caller's pointer. The heap
// object is deleted in every case, so the caller must not keep another pointer to it. Afterwards
// `loaded` points to the pool slot, or is null when the pool stayed full after recycling. A
// contract that is already in the pool is left alone.
void FutureStrategyTools::acquireMultilegContract(MultilegContract*& loaded, int64_t id, const char* label) {
  if (loaded == nullptr) return;
  auto& pool = worker_.multilegPool();
  if (pool.slotOf(loaded) >= 0) return;
  MultilegContract* heap = loaded;
  // If the pool already holds this id, that contract wins and the loaded copy is dropped.
  // Strategies may point to the pooled one, and it can carry edits newer than the row just read.
  MultilegContract* slot = pool.find(id);
  if (slot == nullptr) {
    slot = pool.acquire(id);
    if (slot == nullptr) {
      worker_.recyclePoolSlots(now(), true);
      slot = pool.acquire(id);
    }
    if (slot != nullptr) {
      *slot = *heap;
      slot->id = id;
    } else {
      char text[192];
      std::snprintf(text, sizeof text, "多腿合约池已满, 本条%s的多腿明细丢弃(multilegContractId=%lld)", label ? label : "",
                    static_cast<long long>(id));
      worker_.writeOperationLog(nullptr, nullptr, 3, text);
    }
  }
  delete heap;
  loaded = slot;
}

// Looks in the pool first and goes to the database only for a nonzero id not found there. Null
// means nothing was stored, there is no database, or the pool had no room for the loaded contract.
MultilegContract* FutureStrategyTools::findOrLoadMultilegContract(const FutureStrategy& s, int64_t id) {
  MultilegContract* known = findMultilegContract(id);
  if (known != nullptr || id == 0) return known;
  if (ProgramDatabase* db = worker_.database()) {
    // release() gives up the smart pointer's ownership, because the next call deletes the heap
    // object itself after copying it to the pool.
    known = loadMultilegContract(*db, s.user_id, s.account_id, id).release();
    acquireMultilegContract(known, id, "策略");
  }
  return known;
}

// Gives the strategy a contract if none is attached. One already pooled under the id is attached
// as it is; otherwise a new one is built from the strategy's legs, stored and sent to the front
// end. Repeated calls do nothing more.
void FutureStrategyTools::ensureMultilegContract(FutureStrategy* s) {
  if (s == nullptr || s->id == 0) return;
  const int64_t id = contractIdOf(*s);
  if (s->multilegContract != nullptr) return;
  if (MultilegContract* known = findMultilegContract(id)) {
    s->multilegContract = known;
    return;
  }
  MultilegContract* c = findOrCreateMultilegContract(id);
  // multilegContract stays null here, so a later call tries again.
  if (c == nullptr) {
    worker_.writeOperationLog(s, nullptr, 3, "多腿合约池已满, 本策略的腿定义载体未建立(不影响下单, 加腿时会重试)");
    return;
  }
  copyGbkText(c->user_id, sizeof c->user_id, s->user_id);
  copyGbkText(c->account_id, sizeof c->account_id, s->account_id);
  copyGbkText(c->watchlist_id, sizeof c->watchlist_id, "0");
  copyGbkText(c->underlying, sizeof c->underlying, s->underlying);
  copyGbkText(c->underlying_name, sizeof c->underlying_name, s->underlying_name);
  c->leg_count = std::clamp(s->leg_count, 0, kMultilegMaxLegs);
  for (int i = 0; i < c->leg_count; ++i) {
    const FutureStrategyLeg& leg = s->legs[i];
    // The contract gets usable values where the strategy has none: fewer than one lot becomes 1,
    // and direction 0 becomes 1.
    setLeg(c->legs[i], i, leg.contract, leg.num > 0 ? leg.num : 1, leg.direction != 0 ? leg.direction : 1, leg.price_mode);
  }
  copyGbkText(c->name, sizeof c->name, s->strategy_name[0] ? s->strategy_name : s->underlying_name);
  const std::string automatic = autoNameOfCombination(*c);
  if (!automatic.empty()) {
    copyGbkText(c->name, sizeof c->name, automatic);
    // The strategy takes over the automatic name only if its type is not 1 and it follows no
    // source strategy. In the other cases only the contract is named automatically.
    if (s->strategy_type != 1 && s->follow_source_strategy_id == 0)
      copyGbkText(s->strategy_name, sizeof s->strategy_name, automatic);
  }
  c->class_ = s->multileg_contract_class;
  copyGbkText(c->leg_list, kLegListLimit + 1, buildStrategyLegsJson(*this, *s));
  c->is_system_generate = 1;
  s->multilegContract = c;
  postMultilegContractWrite(*c);
  emitMultilegContract(worker_, *c);
}

// Prefers the contract stored under the strategy's id and falls back to building one from its
// legs. The contract is attached before the classification, so that the type reaches both of them.
void FutureStrategyTools::attachStoredMultilegContract(FutureStrategy& s) {
  if (s.id == 0 || s.multilegContract != nullptr) return;
  const int64_t id = s.multileg_contract_id != 0 ? s.multileg_contract_id : s.id;
  MultilegContract* known = findOrLoadMultilegContract(s, id);
  if (known == nullptr) {
    // Nothing stored under its id: the strategy's own legs describe it.
    ensureMultilegContract(&s);
    return;
  }
  if (s.multileg_contract_id == 0) s.multileg_contract_id = id;
  s.multilegContract = known;
  classifyStrategyCombination(s);
}

// An empty result means that the leg may be changed. The position is checked for this leg only,
// but orders under way count for the whole strategy, whichever leg they belong to.
std::string busyLegRefusal(CTPAccountWorker& worker, const FutureStrategy& strategy, const FutureStrategyLeg& leg) {
  if (leg.accumulate_quantity != 0) return "该腿仍有持仓, 不能修改合约、方向或数量(先平掉该腿的持仓)";
  if (worker.strategyHasBatchInFlight(&strategy)) return "策略有在途订单, 暂不能修改腿(等订单结束后再试)";
  return {};
}

// Command 616: puts a contract into leg `legIndex`, or appends it when that leg does not exist,
// and creates the combination if necessary. With a strategy id, the strategy's leg and the
// contract's leg are changed together; without one, only the contract is. An empty result means
// success; otherwise it is the refusal, and `answer` is not filled.
std::string FutureStrategyTools::createMultilegCombination(const MultilegCommandArgs& a, MultilegAnswer& answer) {
  if (a.contract.empty()) return "合约为空";
  if (a.legIndex < 0 || a.legIndex > 3) return "腿序号越界";
  ContractTradeInfo* info = worker_.contractInfo(a.contract.c_str());
  if (info == nullptr) return "合约信息不存在: " + a.contract + " (合约池未装完 / 不属本账户交易所)";
  FutureStrategy* s = nullptr;
  int64_t id = 0;
  if (a.strategyId != 0) {
    s = findStrategy(a.strategyId);
    if (s == nullptr) return "策略不存在或未装载";
    id = contractIdOf(*s);
  } else {
    // An empty or non-numeric id text gives 0, which asks for a new combination under a fresh id.
    id = std::atoll(a.idText.c_str());
    if (id == 0) id = IDManager::instance().nextMultilegCombId();
  }
  if (s != nullptr) {
    // The leg this contract would replace keeps it while it holds lots or has orders under way.
    const int target = std::min(a.legIndex, std::clamp(s->leg_count, 0, kStrategyMaxLegs));
    // A target equal to the leg count means an append, which replaces nothing and needs no check.
    // With two legs, index 3 gives target 2 and passes; index 1 is checked, unless that leg
    // already has the same contract.
    if (target < s->leg_count && std::strncmp(s->legs[target].contract, a.contract.c_str(), sizeof s->legs[target].contract) != 0) {
      const std::string busy = busyLegRefusal(worker_, *s, s->legs[target]);
      if (!busy.empty()) return busy;
    }
  }
  MultilegContract* c = findMultilegContract(id);
  const bool isNew = c == nullptr;
  if (isNew) {
    c = findOrCreateMultilegContract(id);
    if (c == nullptr) return "多腿合约池已满，无法建立组合";
    const CTPAccount* own = worker_.account();
    // The worker's own ids: the command's were checked against them.
    copyGbkText(c->user_id, sizeof c->user_id, own ? own->user_id : a.userId.c_str());
    copyGbkText(c->account_id, sizeof c->account_id, own ? own->id : a.accountId.c_str());
    copyGbkText(c->watchlist_id, sizeof c->watchlist_id, "0");
    if (s != nullptr) {
      copyGbkText(c->underlying, sizeof c->underlying, s->underlying);
      copyGbkText(c->underlying_name, sizeof c->underlying_name, s->underlying_name);
      copyGbkText(c->name, sizeof c->name, s->strategy_name[0] ? s->strategy_name : s->underlying_name);
      for (int i = 0; i < std::clamp(s->leg_count, 0, kMultilegMaxLegs); ++i) {
        const FutureStrategyLeg& leg = s->legs[i];
        if (leg.contract[0] == '\0') continue;
        setLeg(c->legs[i], i, leg.contract, leg.num > 0 ? leg.num : 1, leg.direction != 0 ? leg.direction : 1,
               leg.price_mode);
        // Counts up to the last leg that has a contract, so a skipped empty leg keeps its place
        // and the indexes still match the strategy's. Legs A, empty, B give a count of 3, while
        // empty legs at the end are not counted.
        c->leg_count = i + 1;
      }
    } else {
      const ContractTradeInfo* base = a.baseContract.empty() ? nullptr : worker_.contractInfo(a.baseContract.c_str());
      const ContractTradeInfo* u = base != nullptr ? base : info;
      copyGbkText(c->underlying, sizeof c->underlying, base != nullptr ? a.baseContract : a.contract);
      copyGbkText(c->underlying_name, sizeof c->underlying_name, u->name);
      copyGbkText(c->name, sizeof c->name, multiLegPrefix() + u->name);
      // A combination started from another contract gets that base contract as leg 0, one lot with
      // direction 1. The requested contract then follows as leg 1 if `legIndex` is 1 or more;
      // index 0 replaces the base.
      if (base != nullptr && a.baseContract != a.contract) {
        setLeg(c->legs[0], 0, a.baseContract.c_str(), 1, 1, 0);
        c->leg_count = 1;
      }
    }
    copyGbkText(c->exchange, sizeof c->exchange, info->exchange);
    c->is_system_generate = 1;
  }
  const std::vector<std::string> earlier = generatedNamesOfCombination(*c);
  int index = a.legIndex;
  // An index past the end becomes the next free leg, so no gap arises: with one leg, index 3 is
  // stored as leg 1 and the count becomes 2. A lower index overwrites the existing leg.
  if (c->leg_count < kMultilegMaxLegs && index >= c->leg_count) {
    c->legs[c->leg_count] = MultilegContractLeg{};
    index = c->leg_count++;
  }
  MultilegContractLeg& entry = c->legs[index];
  entry.sequence = index;
  copyGbkText(entry.contract, sizeof entry.contract, a.contract);
  // Replacing the contract of an existing leg keeps its lots, direction and price mode. The
  // defaults apply only where nothing usable is set, as in a leg just appended.
  if (entry.num < 1) entry.num = 1;
  if (entry.direction == 0) entry.direction = 1;

  int legsBefore = 0, strategyLeg = 0, combinationClass = -1;
  if (s != nullptr) {
    legsBefore = std::clamp(s->leg_count, 0, kStrategyMaxLegs);
    // The strategy can have fewer legs than the contract, so its index is limited separately. A
    // result equal to `legsBefore` means that the strategy gets a new leg; a smaller one replaces
    // the contract of a leg that keeps its id, direction and lots.
    strategyLeg = std::min(index, legsBefore);
    FutureStrategyLeg& leg = s->legs[strategyLeg];
    if (strategyLeg == legsBefore) {
      initStrategyLeg(&leg);
      s->leg_count = legsBefore + 1;
      leg.id = IDManager::instance().nextStrategyLegId();
      leg.direction = 1;
      leg.num = 1;
      leg.price_mode = 0;
      leg.is_real_trade = true;
      leg.autotrade_id = 0;
    }
    leg.strategy_id = s->id;
    leg.sequence = strategyLeg;
    copyGbkText(leg.user_id, sizeof leg.user_id, s->user_id);
    copyGbkText(leg.account_id, sizeof leg.account_id, s->account_id);
    copyGbkText(leg.contract, sizeof leg.contract, a.contract);
    copyGbkText(leg.contract_name, sizeof leg.contract_name, info->name);
    copyGbkText(leg.underlying, sizeof leg.underlying, info->underlying);
    copyGbkText(leg.underlying_name, sizeof leg.underlying_name, info->underlyingName);
    copyGbkText(leg.exchange, sizeof leg.exchange, info->exchange);
    leg.multiplier = info->multiplier;
    leg.mintick = info->minTick;
    // The strategy's leg decides: its direction, lots and price mode are copied to the contract so
    // that both describe the same leg.
    entry.direction = leg.direction;
    entry.num = leg.num;
    entry.priceMode = leg.price_mode;
    s->multilegContract = c;
    combinationClass = classifyStrategyCombination(*s);
    s->is_multi_leg = s->leg_count > 1 ? 1 : 0;
  }
  writeMultilegLegsJson(*this, s, *c);
  if (isNew) {
    const std::string automatic = autoNameOfCombination(*c);
    if (!automatic.empty()) copyGbkText(c->name, sizeof c->name, automatic);
  }
  renameByGeneratedNames(*c, s, earlier);
  // On the step from at most one leg to several, the strategy and the contract both take the
  // automatic name, if there is one. Going from two legs to three does not come here and leaves
  // the names to renameByGeneratedNames.
  if (s != nullptr && legsBefore <= 1 && s->leg_count > 1) {
    const std::string automatic = autoNameOfCombination(*c);
    if (!automatic.empty()) {
      copyGbkText(s->strategy_name, sizeof s->strategy_name, automatic);
      copyGbkText(c->name, sizeof c->name, automatic);
    }
  }
  // The writes come after the legs, type, list and names are all settled. Of the strategy's legs
  // only the one changed is written.
  postMultilegContractWrite(*c);
  if (s != nullptr) {
    enqueueStrategyLegWrite(&worker_, s, &s->legs[strategyLeg]);
    postMultilegContractClassUpdate(&worker_, s, combinationClass);
    enqueueStrategyWrite(&worker_, s, kDbStrategyMultileg);
  }
  subscribeContract(a.contract.c_str(), true);
  emitMultilegContract(worker_, *c);
  if (s != nullptr) {
    checkStrategyLegExpiry(*s, now(), false, false);
    emitStrategyFull(worker_, *s);
    emitStrategySnapshotDroppable(worker_, *s, worker_.liteStrategyUpdates());
  }
  fillMultilegAnswer(*this, s, *c, answer);
  return {};
}

namespace {

// The strategy (when the command names one) and the pooled contract that 617 or 619 edits, or the
// refusal; `guardLots` refuses a leg with a position while the strategy has orders under way.
std::string locateEdit(FutureStrategyTools& tools, const MultilegCommandArgs& a, const char* noContract, bool guardLots,
                       FutureStrategy*& s, MultilegContract*& c) {
  // The callers must have refused a negative index already, since it is used below to address a
  // leg. The contract has to be in the pool: it is not loaded from the database here, and one that
  // is missing is refused.
  int64_t id = 0;
  if (a.strategyId != 0) {
    s = tools.findStrategy(a.strategyId);
    if (s == nullptr) return "策略不存在或未装载";
    // Both conditions are needed for a refusal. A leg with a position can be changed while no
    // orders are under way, and a leg without one can be changed even while they are.
    if (guardLots && a.legIndex < s->leg_count && s->legs[a.legIndex].accumulate_quantity != 0 &&
        tools.worker().strategyHasBatchInFlight(s))
      return "该腿有持仓且策略有在途订单, 暂不能修改腿数(等订单结束后再试)";
    id = contractIdOf(*s);
  } else {
    id = std::atoll(a.idText.c_str());
  }
  if (id == 0) return noContract;
  c = tools.findMultilegContract(id);
  if (c == nullptr) return "组合未装载";
  if (a.legIndex >= c->leg_count) return "组合腿序号越界";
  return {};
}

// After an edit: the leg list, the stored row, event 600, the strategy's events and the answer.
void publishEdit(FutureStrategyTools& tools, FutureStrategy* s, MultilegContract& c, MultilegAnswer& answer) {
  // Expects the legs, the leg list and the name to be final, because the stored row, the events
  // and the answer are all made from them here.
  CTPAccountWorker& w = tools.worker();
  tools.postMultilegContractWrite(c);
  emitMultilegContract(w, c);
  if (s != nullptr) {
    emitStrategyFull(w, *s);
    emitStrategySnapshotDroppable(w, *s, w.liteStrategyUpdates());
  }
  fillMultilegAnswer(tools, s, c, answer);
}

}  // namespace

// Command 617. Zero lots are accepted and only negative numbers refused. The names of the old
// ratio are collected before the lots change, since they cannot be generated afterwards.
std::string FutureStrategyTools::setMultilegLegCount(const MultilegCommandArgs& a, MultilegAnswer& answer) {
  if (a.legIndex < 0 || a.legIndex > 3) return "腿序号越界";
  if (a.value < 0) return "腿数不能为负";
  FutureStrategy* s = nullptr;
  MultilegContract* c = nullptr;
  const std::string refusal = locateEdit(*this, a, "组合不存在(改腿数前组合必须已建立)", true, s, c);
  if (!refusal.empty()) return refusal;
  const std::vector<std::string> earlier = generatedNamesOfCombination(*c);
  c->legs[a.legIndex].num = a.value;
  // The contract can have more legs than the strategy. For such a leg only the contract changes
  // and no strategy leg is written.
  if (s != nullptr && a.legIndex < s->leg_count) {
    s->legs[a.legIndex].num = a.value;
    enqueueStrategyLegWrite(&worker_, s, &s->legs[a.legIndex]);
  }
  writeMultilegLegsJson(*this, s, *c);
  renameByGeneratedNames(*c, s, earlier);
  publishEdit(*this, s, *c, answer);
  return {};
}

// Command 619: 0 prices a leg at the last close, 1 at the best bid and 2 at the best ask. It is
// allowed while orders are under way, and unlike a change of lots it leaves the names alone.
std::string FutureStrategyTools::setMultilegLegPriceMode(const MultilegCommandArgs& a, MultilegAnswer& answer) {
  if (a.legIndex < 0 || a.legIndex > 3) return "腿序号越界";
  if (a.value < 0 || a.value > 2) return "取价口径非法(0=收盘 1=买一 2=卖一)";
  FutureStrategy* s = nullptr;
  MultilegContract* c = nullptr;
  const std::string refusal = locateEdit(*this, a, "组合不存在", false, s, c);
  if (!refusal.empty()) return refusal;
  c->legs[a.legIndex].priceMode = a.value;
  if (s != nullptr && a.legIndex < s->leg_count) {
    s->legs[a.legIndex].price_mode = a.value;
    enqueueStrategyLegWrite(&worker_, s, &s->legs[a.legIndex]);
  }
  writeMultilegLegsJson(*this, s, *c);
  publishEdit(*this, s, *c, answer);
  return {};
}

std::string FutureStrategyTools::queryMultilegAutoName(const MultilegCommandArgs& a, char (&name)[128]) {
  std::memset(name, 0, sizeof name);
  int64_t id = 0;
  if (a.strategyId != 0) {
    FutureStrategy* s = findStrategy(a.strategyId);
    if (s == nullptr) return "策略不存在或未装载";
    id = contractIdOf(*s);
  } else {
    id = std::atoll(a.idText.c_str());
    // Without a strategy, a complete description is named directly through a temporary contract
    // that never enters the pool. If it is too short or has no leg with a code, the contract under
    // the id text is used instead.
    if (a.blob != nullptr && static_cast<std::size_t>(a.blobLength) >= kDescriptionBytes) {
      MultilegContract draft;
      const unsigned char* d = a.blob;
      copyGbkText(draft.underlying, sizeof draft.underlying, textAt(d, a.blobLength, kDescriptionUnderlyingAt, 33));
      copyGbkText(draft.underlying_name, sizeof draft.underlying_name,
                  textAt(d, a.blobLength, kDescriptionUnderlyingNameAt, 128));
      const int wireLegs = std::clamp(readAt<int32_t>(d, a.blobLength, kDescriptionLegCountAt), 0, kMultilegMaxLegs);
      for (int i = 0; i < wireLegs; ++i) {
        // Each leg takes 224 bytes from 576 on. Leg 1 starts at 800, so its lots are read at 812
        // and its code at 848. Legs without a code are skipped and the following ones move up in
        // the draft.
        const std::size_t at = kDescriptionLegsAt + kWireLegBytes * static_cast<std::size_t>(i);
        const std::string code = textAt(d, a.blobLength, at + 48, 33);
        if (code.empty()) continue;
        const int num = readAt<int32_t>(d, a.blobLength, at + 12);
        setLeg(draft.legs[draft.leg_count], draft.leg_count, code.c_str(), std::max(num, 1),
               readAt<int32_t>(d, a.blobLength, at + 8), readAt<int32_t>(d, a.blobLength, at + 20));
        ++draft.leg_count;
      }
      if (draft.leg_count > 0) {
        copyGbkText(name, sizeof name, autoNameOfCombination(draft));
        return {};
      }
    }
  }
  if (id == 0) return "组合不存在";
  MultilegContract* c = findMultilegContract(id);
  if (c == nullptr) return "组合未装载";
  copyGbkText(name, sizeof name, autoNameOfCombination(*c));
  return {};
}

// Called for a strategy whose own leg has already been removed, because the leg list is rebuilt
// from the strategy. An index outside the contract's legs removes nothing, but the list and names
// are still refreshed, stored and sent.
void FutureStrategyTools::removeMultilegLeg(FutureStrategy& s, int index) {
  MultilegContract* c = findMultilegContract(contractIdOf(s));
  if (c == nullptr) return;
  const std::vector<std::string> earlier = generatedNamesOfCombination(*c);
  if (index >= 0 && index < c->leg_count) {
    // Closes the gap and renumbers. Removing index 1 of A, B, C moves C to 1, clears slot 2 and
    // leaves two legs with sequences 0 and 1.
    for (int i = index; i + 1 < c->leg_count; ++i) c->legs[i] = c->legs[i + 1];
    c->legs[c->leg_count - 1] = MultilegContractLeg{};
    --c->leg_count;
    for (int i = 0; i < c->leg_count; ++i) c->legs[i].sequence = i;
  }
  writeMultilegLegsJson(*this, &s, *c);
  renameByGeneratedNames(*c, &s, earlier);
  postMultilegContractWrite(*c);
  emitMultilegContract(worker_, *c);
}

// Copies one leg from the strategy to the contract, so the strategy has to be changed first. An
// index missing on either side copies nothing, and only the list and names are refreshed.
void FutureStrategyTools::refreshMultilegLeg(FutureStrategy& s, int index) {
  MultilegContract* c = findMultilegContract(contractIdOf(s));
  if (c == nullptr) return;
  const std::vector<std::string> earlier = generatedNamesOfCombination(*c);
  if (index >= 0 && index < c->leg_count && index < s.leg_count) {
    // The whole leg follows the strategy's: a replaced contract or ratio changes the name and type too.
    const FutureStrategyLeg& leg = s.legs[index];
    MultilegContractLeg& entry = c->legs[index];
    copyGbkText(entry.contract, sizeof entry.contract, leg.contract);
    entry.num = leg.num > 0 ? leg.num : 1;
    entry.direction = leg.direction;
    entry.priceMode = leg.price_mode;
  }
  writeMultilegLegsJson(*this, &s, *c);
  renameByGeneratedNames(*c, &s, earlier);
  postMultilegContractWrite(*c);
  emitMultilegContract(worker_, *c);
}

// Returns 0, or -1 with the reason in setLastError. The contract table is checked before a pool
// slot is requested, so an unknown code does not use one up.
int FutureStrategyTools::convertMultiContractToMultileg(const char* userId, const char* accountId,
                                                        const std::string& idText, const char* code, const char* name) {
  if (code == nullptr || worker_.contractInfo(code) == nullptr) {
    setLastError(std::string("合约信息缺失(合约已不在合约表): ") + (code != nullptr && *code ? code : "?"));
    return -1;
  }
  MultilegContract* c = findOrCreateMultilegContract(std::atoll(idText.c_str()));
  if (c == nullptr) {
    setLastError(kPoolFullConvert);
    return -1;
  }
  const std::string label = name ? name : "";
  copyGbkText(c->user_id, sizeof c->user_id, userId ? userId : "");
  copyGbkText(c->account_id, sizeof c->account_id, accountId ? accountId : "");
  copyGbkText(c->watchlist_id, sizeof c->watchlist_id, "0");
  copyGbkText(c->name, sizeof c->name, multiLegPrefix() + label);
  copyGbkText(c->underlying, sizeof c->underlying, code);
  copyGbkText(c->underlying_name, sizeof c->underlying_name, label);
  copyGbkText(c->leg_list, kLegListLimit + 1, singleContractLegsJson(*this, code, label.c_str()));
  c->is_system_generate = 1;
  postMultilegContractWrite(*c);
  emitMultilegContract(worker_, *c);
  return 0;
}

int FutureStrategyTools::convertStrategyToMultileg(FutureStrategy& s) {
  // A strategy whose contract already combines several legs is converted; one made by the program
  // with a one-leg contract under its own id is not yet.
  const MultilegContract* existing = s.multilegContract != nullptr ? s.multilegContract : findMultilegContract(s.multileg_contract_id);
  if (existing != nullptr && existing->leg_count > 1) {
    setLastError("已有多腿组合，不能重复转换");
    return -1;
  }
  if (const ContractTradeInfo* info = worker_.contractInfo(s.underlying)) {
    // For an option the strategy is filed under the option's underlying, named from the contract
    // table if possible and otherwise from the option's own record. Any other contract is its own
    // underlying. If the table does not know the contract, the strategy's fields stay as they are.
    if (info->isOption && info->underlying[0] != '\0') {
      const ContractTradeInfo* u = worker_.contractInfo(info->underlying);
      copyGbkText(s.underlying, sizeof s.underlying, info->underlying);
      copyGbkText(s.underlying_name, sizeof s.underlying_name, u && u->name[0] ? u->name : info->underlyingName);
    } else {
      const std::string code = fieldText(info->contract, sizeof info->contract);
      copyGbkText(s.underlying, sizeof s.underlying, code[0] ? code : fieldText(s.underlying, sizeof s.underlying));
      copyGbkText(s.underlying_name, sizeof s.underlying_name, info->name);
    }
  }
  for (int i = 0; i < std::clamp(s.leg_count, 0, kStrategyMaxLegs); ++i) {
    copyGbkText(s.legs[i].underlying, sizeof s.legs[i].underlying, s.underlying);
    copyGbkText(s.legs[i].underlying_name, sizeof s.legs[i].underlying_name, s.underlying_name);
    enqueueStrategyLegWrite(&worker_, &s, &s.legs[i]);
  }
  // The combination is kept under the strategy's own id, whatever contract id it had before; that
  // id is replaced below.
  MultilegContract* c = findOrCreateMultilegContract(s.id);
  if (c == nullptr) {
    setLastError(kPoolFullConvert);
    return -1;
  }
  copyGbkText(c->user_id, sizeof c->user_id, s.user_id);
  copyGbkText(c->account_id, sizeof c->account_id, s.account_id);
  copyGbkText(c->watchlist_id, sizeof c->watchlist_id, "0");
  copyGbkText(c->name, sizeof c->name, multiLegPrefix() + fieldText(s.strategy_name, sizeof s.strategy_name));
  copyGbkText(c->underlying, sizeof c->underlying, s.underlying);
  copyGbkText(c->underlying_name, sizeof c->underlying_name, s.underlying_name);
  copyGbkText(c->leg_list, kLegListLimit + 1, buildStrategyLegsJson(*this, s));
  c->is_system_generate = 1;
  emitMultilegContract(worker_, *c);
  s.multileg_contract_id = c->id;
  s.multilegContract = c;
  // Takes the prefixed name back from the contract. The contract's name was built from the old
  // strategy name above, so this order adds the prefix only once.
  copyGbkText(s.strategy_name, sizeof s.strategy_name, c->name);
  postMultilegContractWrite(*c);
  enqueueStrategyWrite(&worker_, &s, kDbStrategyMultileg);
  enqueueStrategyWrite(&worker_, &s, kDbStrategyName);
  subscribeStrategyMarketData(s);
  return 0;
}

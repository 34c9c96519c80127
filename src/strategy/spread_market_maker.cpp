// The spread quick create: one command makes a two-leg combination (leg A bought, leg B sold, one
// lot each, each at its own price basis) and a spread-tier auto-trade that makes a market in it.
// Run-loop thread of the worker; the auto-trade's rows are written synchronously.

#include <cstdio>
#include <cstring>
#include <memory>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "core/byte_fields.h"
#include "core/code_page.h"
#include "db/autotrade_data.h"
#include "db/id_manager.h"
#include "shared/autotrade_model/zr_auto_trade.h"
#include "shared/autotrade_model/zr_auto_trade_tools.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/strategy_model/multileg_contract.h"
#include "strategy/future_strategy_tools.h"
#include "strategy/gbk_text.h"
#include "strategy/multi_leg_contracts.h"

namespace {

// Offsets of the strategy command record.
constexpr std::size_t kInt1 = 72, kInt2 = 76, kUserId = 96, kAccountId = 129, kContract = 162, kText1 = 195;

}  // namespace

// Returns "ok" or a message for the user. The arguments are all checked before the first id is
// drawn, so bad input uses up no id and creates nothing. On success a given key receives "contract
// id|auto-trade id|name".
std::string FutureStrategyTools::createSpreadMarketMaker(const unsigned char* record, std::string* key) {
  const std::string legA = textAt(record, kContract, 33), legB = textAt(record, kText1, 128);
  const int basisA = numberAt<int32_t>(record, kInt1), basisB = numberAt<int32_t>(record, kInt2);
  if (legA.empty() || legB.empty()) return "两腿合约不能为空";
  if (legA == legB) return "两腿合约不能相同";
  if (basisA < 0 || basisA > 2 || basisB < 0 || basisB > 2) return "取价口径非法(bid/ask/close)";
  // A basis of 0 on one leg is allowed, but not on both: 0 with 1 passes, 0 with 0 is refused. The
  // user message gives the rule that at least one leg is priced on bid or ask.
  if (basisA == 0 && basisB == 0) return "至少一腿口径须为 bid/ask(价差做市前提)";
  const ContractTradeInfo* infoA = worker_.contractInfo(legA.c_str());
  // Written as a negated compare so that a tick size that is not a number is refused along with 0
  // and negative ones.
  if (infoA == nullptr || !(infoA->minTick > 0)) return "合约不存在或元数据未就绪: " + legA;
  const ContractTradeInfo* infoB = worker_.contractInfo(legB.c_str());
  if (infoB == nullptr || !(infoB->minTick > 0)) return "合约不存在或元数据未就绪: " + legB;

  const CTPAccount* own = worker_.account();
  // The worker's own account takes precedence; the names in the command record are used only while
  // the worker has none.
  const std::string user = own ? std::string(own->user_id) : textAt(record, kUserId, 33);
  const std::string account = own ? std::string(own->id) : textAt(record, kAccountId, 33);
  const int64_t contractId = IDManager::instance().nextMultilegCombId();
  // The id counters are saved right after the draw, before any record carries the new id. The
  // auto-trade's id below is handled the same way.
  IDManager::instance().saveAll();
  MultilegContract* c = findOrCreateMultilegContract(contractId);
  if (c == nullptr) return "多腿合约池已满";
  copyGbkText(c->user_id, sizeof c->user_id, user);
  copyGbkText(c->account_id, sizeof c->account_id, account);
  copyGbkText(c->watchlist_id, sizeof c->watchlist_id, "0");
  // The combination takes its underlying, name and exchange from leg A alone; leg B appears only
  // in the legs.
  copyGbkText(c->underlying, sizeof c->underlying, legA);
  copyGbkText(c->underlying_name, sizeof c->underlying_name, fieldText(infoA->name, sizeof infoA->name));
  copyGbkText(c->exchange, sizeof c->exchange, fieldText(infoA->exchange, sizeof infoA->exchange));
  c->is_system_generate = 1;
  const std::string codes[2] = {legA, legB};
  const int directions[2] = {1, -1}, bases[2] = {basisA, basisB};
  for (int i = 0; i < 2; ++i) {
    MultilegContractLeg& leg = c->legs[i];
    // Each leg is reset first, because findOrCreateMultilegContract may hand back an object that
    // already held other values.
    leg = MultilegContractLeg{};
    leg.sequence = i;
    copyGbkText(leg.contract, sizeof leg.contract, codes[i]);
    leg.num = 1;
    // Leg A gets 1 (bought) and leg B -1 (sold), so the order of the two codes in the command
    // decides the direction of the spread.
    leg.direction = directions[i];
    leg.priceMode = bases[i];
  }
  // Has to be set before the naming call below, which is given the combination as a whole.
  c->leg_count = 2;
  std::string name = autoNameOfCombination(*c);
  if (name.empty()) {
    char fallback[128];
    // Only when no automatic name is found. Legs m2505 and m2509 then give "m2505x1-m2509x1".
    std::snprintf(fallback, sizeof fallback, "%sx1-%sx1", legA.c_str(), legB.c_str());
    name = fallback;
  }
  copyGbkText(c->name, sizeof c->name, name);
  // The legs' JSON is made before the contract is handed over for writing, and only then is the
  // combination announced.
  writeMultilegLegsJson(*this, nullptr, *c);
  postMultilegContractWrite(*c);
  emitMultilegContract(worker_, *c);

  tillerbay::SpreadTierSetup setup;
  setup.id = IDManager::instance().nextAutotradeId();
  IDManager::instance().saveAll();
  setup.userId = user;
  setup.accountId = account;
  setup.contractA = legA;
  setup.nameA = fieldText(infoA->name, sizeof infoA->name);
  setup.contractB = legB;
  setup.nameB = fieldText(infoB->name, sizeof infoB->name);
  setup.basisA = basisA;
  setup.basisB = basisB;
  // This id ties the auto-trade to the combination created above.
  setup.multilegContractId = contractId;
  WorkerAutoTrades& hosted = worker_.autoTrades();
  std::unique_ptr<tillerbay::ZRAutoTrade> made = hosted.manager().createSpreadTierAutoTrade(setup);
  if (!made) return "创建价差做市对象失败";
  // Ownership moves to the hosting registry here. The returned pointer is only borrowed, and made
  // is empty from now on.
  tillerbay::ZRAutoTrade* a = hosted.registerForContract(legA.c_str(), std::move(made));
  // Set before the object is saved and published, so that it already knows its worker by then.
  a->worker = &worker_;
  if (ProgramDatabase* db = worker_.database()) {
    // The row is added first and its settings are updated after it. Without a database both are
    // skipped, and the auto-trade is still hosted and announced.
    addAutotrade(*db, *a);
    updateAutotradeSettings(*db, *a);
  }
  hosted.manager().saveSpreadAutotrade(*a);
  hosted.publishDetail(*a);
  emitAutoTradeStatus(worker_, *a);
  if (key != nullptr) {
    std::string utf8Name = acpToUtf8(c->name);
    // The limit counts bytes, not characters. With 64 characters of three bytes (192 bytes), byte
    // 191 lies inside the last one, so the cut moves back to 189 and 63 whole characters remain.
    if (utf8Name.size() > 191) {
      // Cut before the character that would not fit whole.
      std::size_t cut = 191;
      while (cut > 0 && (static_cast<unsigned char>(utf8Name[cut]) & 0xC0) == 0x80) --cut;
      utf8Name.resize(cut);
    }
    *key = std::to_string(contractId) + "|" + std::to_string(a->id) + "|" + utf8Name;
  }
  return "ok";
}

/*
 * Turns the contract shown on a chart into a new strategy for an account and submits it through
 * the client proxy. The strategy's own fields are filled first because the legs copy the user, the
 * account and the id from them, and the submission comes last, when the record is complete.
 * Failures of the submission are reported as notices, not through the return value.
 */
#include "chart/model/strategy/strategy_from_chart.h"

#include <algorithm>
#include <cstdio>

#include "app/command_result_notice.h"
#include "contract/zr_contract.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_proxy.h"

namespace chart::model {

namespace {

// Taking the array by reference lets N follow the field's size, so a longer text is cut to N - 1
// bytes and a null source leaves an empty string.
template <std::size_t N>
void copyText(char (&to)[N], const char* from) {
  std::snprintf(to, N, "%s", from != nullptr ? from : "");
}

}  // namespace

// Returns null only when the account or the contract is null. After a missing connection or a
// refused submission the caller still receives the filled strategy, so a non-null result does not
// prove that it was accepted.
std::shared_ptr<FutureStrategy> makeFutureStrategyForContract(const CTPAccount* account,
                                                              const tillerbay::ZRContract* contract, const char* name,
                                                              int64_t autotradeId) {
  if (account == nullptr || contract == nullptr) return nullptr;
  auto s = std::make_shared<FutureStrategy>();
  s->id = 0;
  copyText(s->user_id, account->user_id);
  copyText(s->account_id, account->id);
  std::snprintf(s->strategy_name, sizeof s->strategy_name, "%.127s", name != nullptr ? name : "");
  s->strategy_sub_name[0] = '\0';
  s->autotrade_id = autotradeId;
  s->strategy_type = autotradeId != 0 ? 1 : 0;
  copyText(s->underlying, contract->underlying);
  copyText(s->underlying_name, contract->underlyingName);
  // One leg record alone is still a single contract; a combination begins at two.
  const bool multiLeg = contract->legList.size() >= 2;
  s->is_multi_leg = multiLeg ? 1 : 0;
  if (multiLeg) {
    s->multileg_contract_id = s->id;
    s->multileg_contract_class = contract->multilegContractClass;
  }
  s->is_real_trade = true;
  s->status = 1;
  s->direction = 0;
  s->init_stop_tick = 0;
  s->trail_stop_tick = 0;
  s->x = 0;
  s->y = 0;
  s->ruleSet.isQ1 = false;  // not running
  // A single contract takes at most one leg and a combination at most kStrategyMaxLegs, which
  // keeps the index inside the legs array. An empty legList gives 0 and is handled after the loop.
  const std::size_t legs = std::min<std::size_t>(multiLeg ? kStrategyMaxLegs : 1, contract->legList.size());
  for (std::size_t i = 0; i < legs; ++i) {
    const tillerbay::ZRContractLeg& from = *contract->legList[i];
    FutureStrategyLeg& leg = s->legs[i];
    copyText(leg.user_id, s->user_id);
    copyText(leg.account_id, s->account_id);
    leg.strategy_id = s->id;
    leg.sequence = static_cast<int32_t>(i);
    copyText(leg.contract, from.contract);
    copyText(leg.contract_name, from.contractName);
    copyText(leg.underlying, contract->underlying);
    copyText(leg.underlying_name, contract->underlyingName);
    copyText(leg.exchange, contract->exchange);
    const ContractTradeInfo* info = from.contractInfo.get();
    // The leg's own value wins when it is positive, then the trade info's, and 0 remains when
    // there is neither: a leg with multiplier 0 and trade info of 10 gets 10. The tick size below
    // follows the same order.
    leg.multiplier = from.multiplier > 0 ? from.multiplier : info != nullptr ? info->multiplier : 0;
    leg.mintick = from.minTick > 0 ? from.minTick : info != nullptr ? info->minTick : 0;
    leg.status = 0;
    leg.direction = from.direction;
    leg.num = from.num;
    leg.price_mode = from.priceMode;
  }
  s->leg_count = static_cast<int32_t>(legs);
  if (legs == 0) {
    // A single contract without a leg record is its own leg.
    FutureStrategyLeg& leg = s->legs[0];
    copyText(leg.user_id, s->user_id);
    copyText(leg.account_id, s->account_id);
    copyText(leg.contract, contract->contract);
    copyText(leg.contract_name, contract->contractName);
    copyText(leg.underlying, contract->underlying);
    copyText(leg.underlying_name, contract->underlyingName);
    copyText(leg.exchange, contract->exchange);
    // Here the contract's own figures are taken as they stand, without falling back to trade info.
    leg.multiplier = contract->multiplier;
    leg.mintick = contract->minTick;
    leg.direction = 1;
    leg.num = 1;
    s->leg_count = 1;
  }
  if (multiLeg) s->ruleSet.isA0 = false;  // a combination starts without the stop-loss
  // Without a connection the user is told and the strategy goes back with its id still 0.
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) {
    notifyCommandResult(-1, "新增策略失败: 未连接");
    return s;
  }
  // The proxy gets a plain pointer for the call, while s keeps the object alive. A code other than
  // 0 is passed on together with its reason.
  const auto [code, reason] = proxy->addStrategyAndAdoptId(s.get());
  if (code != 0) notifyCommandResult(code, reason.c_str());
  return s;
}

}  // namespace chart::model

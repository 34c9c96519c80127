/*
 * Builds the texts that tell a user a command was held back. refusedCommandName maps a command
 * code to a label, buildNotLoggedInRefusal puts that label behind an account message, and
 * commandNotSentText gives a fixed text without account or command.
 */
#include "transport/proxy/refusal_text.h"

#include "contract/zr_contract.h"
#include "shared/strategy_model/future_strategy.h"

const char* refusedCommandName(uint16_t code) noexcept {
  switch (code) {
    case 430: return "strategy_update_xy";
    case 511: return "trigerline_update_price";
    case 512: return "trigerline_update_xy";
    case 513: return "trigerline_delete";
    case 610: return "strategy_multileg_add_leg";
    case 611: return "strategy_multileg_update_leg";
    case 614: return "multi_contract_convert_to_multileg";
    default: return "?";
  }
}

RefusalResult buildNotLoggedInRefusal(const ZRContract* contract, const FutureStrategy* strategy, uint16_t code) {
  std::string account;
  // An account counts only when its first character is set, so a strategy with an empty account_id
  // falls through to the contract.
  if (strategy && strategy->account_id[0]) account = strategy->account_id;
  else if (contract && contract->accountId[0]) account = contract->accountId;
  RefusalResult r;
  // The texts are written here in UTF-8 already, the form the callers hand on.
  if (!account.empty())
    r.message = "账户[" + account + "]未登录或已注销，命令未发送";
  else
    r.message = "账户信息缺失(策略/组合上都没有账户号)，命令未发送";
  r.message += "  [cmd=";
  r.message += refusedCommandName(code);
  r.message += "]";
  return r;
}

const char* commandNotSentText() noexcept { return "账户信息缺失, 命令未发送"; }

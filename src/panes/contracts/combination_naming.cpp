// Naming the generated combination and building its contract from the generated legs: identity from
// the first leg, the first leg's account stamp, a fresh GUID, the default name and one leg record per
// generated leg.

#include "panes/contracts/combination_naming.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "core/guid.h"
#include "core/trace_print_utf8.h"
#include "panes/contracts/combination_generator_view.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "strategy/gbk_text.h"

namespace panes::contracts {

using tillerbay::ZRContract;

// Scans in three stages: leading letters, then digits, then an optional dash, after which the
// series text starts. Both the letters and the digits must be present, otherwise the result is
// empty. For "m2409-MS-C-3000" the scan starts at "MS-C-3000", stops at the C and yields "MS". For
// "m2409-C-3000" the C is the first character scanned, so the infix is empty.
std::string seriesInfix(const char* code) {
  if (code == nullptr) return {};
  const char* p = code;
  while (std::isalpha(static_cast<unsigned char>(*p))) ++p;
  if (p == code) return {};
  const char* digits = p;
  while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  if (p == digits) return {};
  if (*p == '-') ++p;
  const char* start = p;
  for (; *p != '\0'; ++p) {
    const bool marker = *p == 'C' || *p == 'P';
    const char after = p[1];
    // A C or P ends the series only when a dash or digit follows, so the same letter inside the
    // series text is passed over. At the last character, after is the terminating zero, which
    // matches neither.
    if (marker && (after == '-' || std::isdigit(static_cast<unsigned char>(after)))) {
      std::string infix(start, p);
      if (!infix.empty() && infix.back() == '-') infix.pop_back();
      return infix.substr(0, 7);
    }
  }
  return {};
}

// With strike 3000, factor 1, a far month of "202409" and the code "m2409-MS-C-3000", the text is
// "-3000(09月MS)". A near-month leg gives just "-3000".
std::string generatedLegText(double strike, int factor, bool farMonth, const char* contractMonth, const char* code) {
  std::string suffix;
  const std::size_t monthLength = contractMonth != nullptr ? std::strlen(contractMonth) : 0;
  // A null month counts as length 0, and the length test keeps the subtraction below from running
  // before the start of the string.
  if (farMonth && monthLength >= 2) {
    suffix = "(" + std::string(contractMonth + monthLength - 2, 2) + utf8ToAcpString("月") + seriesInfix(code) + ")";
  }
  char text[48];
  // Rounding rather than truncating keeps a decimal strike exact after scaling: 2.45 with factor
  // 1000 prints "-2450" even if the product lands slightly below 2450.
  std::snprintf(text, sizeof text, "-%lld", static_cast<long long>(std::llround(strike * factor)));
  return text + suffix;
}

std::string generatedCombinationName(const std::string& kindName, int exchangeType, const std::string legTexts[4],
                                     const char* underlyingCode, const char* underlyingName,
                                     const char* underlyingMonth) {
  std::string legs;
  // All four entries are joined without a leg count, so the caller leaves the texts of absent legs
  // empty.
  for (int i = 0; i < 4; ++i) legs += legTexts[i];
  std::string name;
  if (exchangeType == 0 || exchangeType == 1 || exchangeType == 2 || exchangeType == 4) {
    name = kindName + legs + "@" + (underlyingName != nullptr ? underlyingName : "");
  } else if (exchangeType == 3) {
    // The month stays 0 when the text is null, too short or not numeric there, and the name then
    // carries "-0". "202406" gives 6, printed without a leading zero. The length test comes first,
    // so the two characters are read only if they exist.
    int month = 0;
    if (underlyingMonth != nullptr && std::strlen(underlyingMonth) >= 6 &&
        std::isdigit(static_cast<unsigned char>(underlyingMonth[4])) &&
        std::isdigit(static_cast<unsigned char>(underlyingMonth[5])))
      month = (underlyingMonth[4] - '0') * 10 + (underlyingMonth[5] - '0');
    char monthText[16];
    std::snprintf(monthText, sizeof monthText, "-%d", month);
    name = kindName + monthText + utf8ToAcpString("月") + legs + "@" + (underlyingCode != nullptr ? underlyingCode : "");
  }
  return std::string(gbkPrefix(name, kGeneratedNameLimit));
}

// Turns legs_ into a new contract held by combination_. Every leg is checked before anything is
// changed, and unusable input ends in resetGeneration instead of a partial combination. The
// contract is assembled in a local pointer and stored only once all its legs are added.
void CMultilegStrategyGenerateView::buildCombination() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The upper limit matches the four-element legTexts array filled below; a fifth leg would write
  // past its end.
  if (!underlying_ || legs_.empty() || legs_.size() > 4) {
    resetGeneration();
    return;
  }
  for (const GeneratedLeg& leg : legs_)
    if (leg.contract == nullptr) {
      resetGeneration();
      return;
    }
  freshView_ = true;
  std::fill(std::begin(legPrices_), std::end(legPrices_), 0.0);
  // Destroys the previous combination, so a pointer obtained earlier from combination() is no
  // longer valid from here on.
  combination_.reset();

  const ZRContract& first = *legs_.front().contract;
  const char* code = first.underlying[0] != '\0' ? first.underlying : underlying_->contract;
  // The leg's underlying name is used only together with the leg's underlying code. If that code
  // is empty, both values come from underlying_, so name and code are not taken from different
  // sources.
  const char* name = first.underlying[0] != '\0' && first.underlyingName[0] != '\0' ? first.underlyingName
                                                                                       : underlying_->contractName;
  // The kind follows the first leg: a stock option keeps its kind, while a future or a futures
  // option makes the combination a future. Other types reset the generation.
  uint32_t kind = 0;
  if (first.contractType == tillerbay::kContractStockOption)
    kind = tillerbay::kContractStockOption;
  else if (first.contractType == tillerbay::kContractFuture || first.contractType == tillerbay::kContractFutureOption)
    kind = tillerbay::kContractFuture;
  else {
    resetGeneration();
    return;
  }
  auto c = std::make_unique<ZRContract>(code, kind);
  c->exchange_type = first.exchange_type;
  // The list pointer is tested before the lookup, and an unstamped leg is not looked up at all.
  const CTPAccount* account = tillerbay::frontendAccountList && first.accountId[0] != '\0'
                                  ? tillerbay::findAccountById(first.accountId)
                                  : nullptr;
  // A missing account does not stop the build: the combination is still made, without a copied
  // user or account id, and the trace records it.
  if (account != nullptr) {
    std::snprintf(c->userId, sizeof c->userId, "%s", account->user_id);
    std::snprintf(c->accountId, sizeof c->accountId, "%s", account->id);
  } else {
    TracePrintUtf8("[ACCT-INVARIANT] 组合生成: leg0 %s 无账户戳\n", first.contract);
  }
  newGuidHex(c->GUID);
  // A single-leg result is not flagged as multi-leg, though it still receives its one leg record
  // below.
  c->isMultiLeg = legs_.size() > 1;
  std::snprintf(c->contract, sizeof c->contract, "%s", code);
  std::snprintf(c->underlying, sizeof c->underlying, "%s", code);
  std::snprintf(c->contractName, sizeof c->contractName, "%s", name);
  std::snprintf(c->underlyingName, sizeof c->underlyingName, "%s", name);
  c->multilegContractClass = combinationClass_;

  std::string legTexts[4];
  for (std::size_t j = 0; j < legs_.size(); ++j) {
    const GeneratedLeg& g = legs_[j];
    legTexts[j] = generatedLegText(g.strike, displayFactor(), g.farMonth != 0, g.contract->contractMonth,
                                   g.contract->contract);
  }
  const std::string longName = generatedCombinationName(kindName_, pageExchangeType_, legTexts, underlying_->contract,
                                                        underlying_->contractName, underlying_->contractMonth);
  std::snprintf(c->longName, sizeof c->longName, "%s", longName.c_str());

  c->clearLegs();  // a new contract lists itself as its leg
  for (std::size_t j = 0; j < legs_.size(); ++j) {
    const GeneratedLeg& g = legs_[j];
    const ZRContract& from = *g.contract;
    auto leg = std::make_unique<tillerbay::ZRContractLeg>();
    // Sequence counts from 0, unlike legNumber in GeneratedLeg, which counts from 1.
    leg->sequence = static_cast<int32_t>(j);
    leg->contractType = static_cast<int32_t>(from.contractType);
    leg->cp = from.callOrPut;
    leg->minTick = from.minTick;
    leg->multiplier = from.multiplier;
    leg->strike = g.strike;
    std::snprintf(leg->contract, sizeof leg->contract, "%s", from.contract);
    std::snprintf(leg->contractName, sizeof leg->contractName, "%s", from.contractName);
    leg->contractInfo = tillerbay::findContractTradeInfo(from.contract, static_cast<int>(from.contractType),
                                                         static_cast<int>(from.exchange_type));
    // The chain contract's values serve as a fallback. A real trade-info record replaces type,
    // call/put, strike, tick and multiplier together; a placeholder record stays attached but its
    // values are not used.
    if (const ContractTradeInfo* info = leg->contractInfo.get(); info != nullptr && !info->isPlaceholder) {
      leg->contractType = info->kind;
      leg->cp = info->callOrPut;
      leg->strike = info->strike;
      leg->minTick = info->minTick;
      leg->multiplier = info->multiplier;
    }
    // Direction and ratio come from the generated leg alone, as trade info describes the contract
    // and not the position in it.
    leg->direction = g.direction;
    leg->num = g.ratio;
    c->addLeg(std::move(leg));
  }
  combination_ = std::move(c);
  // The guard suppresses only the preview; the page notification goes out either way.
  if (!payoffRefreshGuard) refreshPayoffPreview();
  notifyPageChanged();
}

}  // namespace panes::contracts

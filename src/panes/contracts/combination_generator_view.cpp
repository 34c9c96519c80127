// The generator view's state, the generation of the legs around the at-the-money strike, and the
// prices of the underlying and the legs from ticks and snapshots with the payoff preview they feed.

#include "panes/contracts/combination_generator_view.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/app_settings.h"
#include "app/contract_pickers.h"
#include "contract/contract_quotes.h"
#include "contract/frontend_contract_tables.h"
#include "contract/frontend_services.h"
#include "contract/zr_contract.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "panes/contracts/option_combination_kinds.h"
#include "panes/contracts/snapshot_tick_cache.h"
#include "platform/ui/paint.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/qk_tick.h"

namespace panes::contracts {

using tillerbay::ZRContract;

namespace {

// The page type on which buildLegs prefers the stock option template and refuses the kinds marked
// notForStockOptions.
constexpr int kSoptPage = 3;
constexpr int kUtcExchangeType = 7;
// Longest chain key in characters; setUnderlyingAndKind adds one for the terminator, and snprintf
// cuts anything longer.
constexpr std::size_t kChainKeyLimit = 159;

// A price that counts: neither 0 nor the largest double (nor NaN).
bool counts(double price) { return price != 0 && price != DBL_MAX && !std::isnan(price); }

// 28800 seconds is eight hours, the offset of China time from UTC; exchange type 7 is floored
// without an offset.
int64_t hourOf(int64_t now, int exchangeType) { return floorToHour(now, exchangeType == kUtcExchangeType ? 0 : 28800); }

// Index of the option nearest the strike (the first of equally near ones), or -1.
int nearestIndex(const ContractList& chain, double strike) {
  int best = -1;
  double distance = 0;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const double d = std::fabs(chain[i]->strikePrice - strike);
    // The strict comparison keeps the earlier index on a tie: among 95, 100 and 105, a strike of
    // 102.5 gives index 1.
    if (best < 0 || d < distance) {
      best = static_cast<int>(i);
      distance = d;
    }
  }
  return best;
}

}  // namespace

// The valuation hour set here is only a starting value, since refreshPayoffPreview replaces it
// using the combination's exchange. The interest rate is read from the settings at this point.
CMultilegStrategyGenerateView::CMultilegStrategyGenerateView()
    : clock(nowSeconds), valuationTime_(hourOf(nowSeconds(), 0)), snapshots_(std::make_unique<SnapshotTickCache>()) {
  const double rate = appSettings().optionInterestRate;
  interestRate_ = rate;
}

CMultilegStrategyGenerateView::~CMultilegStrategyGenerateView() = default;

// The view keeps ownership and no lock is taken. The pointer is null when nothing is generated and
// dangles after the next resetGeneration.
tillerbay::ZRContract* CMultilegStrategyGenerateView::selectedCombination() { return combination_.get(); }

void CMultilegStrategyGenerateView::setDisplayedCombinationName(const char* name) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (name == nullptr) return;
  // The combination needs the name as well as the model, because refreshPayoffPreview copies
  // longName over the model's name.
  if (combination_) std::snprintf(combination_->longName, sizeof combination_->longName, "%s", name);
  std::snprintf(payoffModel_.name, sizeof payoffModel_.name, "%s", name);
  invalidateHost();
}

void CMultilegStrategyGenerateView::setPageExchangeType(int exchangeType) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  pageExchangeType_ = exchangeType;
}

void CMultilegStrategyGenerateView::setChains(ContractList nearCalls, ContractList nearPuts,
                                              std::unique_ptr<ZRContract> farUnderlying, ContractList farCalls,
                                              ContractList farPuts) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Must come before the chains are replaced, because the legs hold raw pointers to contracts the
  // old chains own. No new legs are built here; setUnderlyingAndKind or regenerate does that.
  resetGeneration();
  nearCalls_ = std::move(nearCalls);
  nearPuts_ = std::move(nearPuts);
  farUnderlying_ = std::move(farUnderlying);
  farCalls_ = std::move(farCalls);
  farPuts_ = std::move(farPuts);
}

void CMultilegStrategyGenerateView::replaceSnapshotCache(std::unique_ptr<SnapshotTickCache> cache) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // A null cache is ignored, so snapshots_ always has an object and the lookups need no null
  // check.
  if (cache) snapshots_ = std::move(cache);
}

int CMultilegStrategyGenerateView::displayFactor() const {
  return pageExchangeType_ == 0 || pageExchangeType_ == 1 || pageExchangeType_ == 2 || pageExchangeType_ == 4 ? 1
                                                                                                            : 1000;
}

void CMultilegStrategyGenerateView::invalidateHost() const {
  if (host != nullptr) platform::ui::InvalidateRect(host, nullptr, false);
}

void CMultilegStrategyGenerateView::notifyPageChanged() {
  if (callback != nullptr) callback->onGeneratorPageChanged(this);
}

// Drops what was generated but keeps the chains, the underlying, its price and the ladder window,
// so regenerate can start from them. The mutex is recursive, so callers that already hold it may
// call this.
void CMultilegStrategyGenerateView::resetGeneration() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  legs_.clear();
  combination_.reset();
  underlyingFuture_.reset();
  allPricesKnown_ = false;
  dragging_ = false;
  payoffChart_.hoverActive = false;
  chartArea_ = RECT{};
  std::fill(std::begin(legPrices_), std::end(legPrices_), 0.0);
  // Empty rectangles match no click, so the old layout cannot be hit until new areas are set.
  combinationIcon_ = underlyingIcon_ = legsArea_ = ladderHeader_ = RECT{};
  for (int i = 0; i < 4; ++i) legLadders_[i] = legIcons_[i] = RECT{};
}

// Unlike resetGeneration, this also forgets the inputs. The legs go first, as they point into the
// chains cleared after them.
void CMultilegStrategyGenerateView::clear() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  resetGeneration();
  underlying_.reset();
  farUnderlying_.reset();
  nearCalls_.clear();
  nearPuts_.clear();
  farCalls_.clear();
  farPuts_.clear();
  chainKey_.clear();
  underlyingPrice_ = 0;
  ivSeed_ = 0;
  noUnderlyingPrice_ = false;
  strikeChangedByUser_ = false;
  firstVisible_ = visibleCount_ = 0;
}

// Expects ascending strikes and returns the last one not above the price: with 90, 100, 110, 120
// and a price of 112, index 2. The middle index is used when the price is not positive, lies below
// the first strike, or has no strike above it.
int CMultilegStrategyGenerateView::atTheMoneyIndex(const ContractList& calls, double price) {
  const int mid = static_cast<int>(calls.size()) / 2;
  if (!(price > 0)) return mid;
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i]->strikePrice > price) return i == 0 ? mid : static_cast<int>(i) - 1;
  return mid;
}

// Gives the strike k places from the one nearest x, or x itself if the chain is empty or the step
// leaves it. With 90, 100, 110 and k = 1, 100 gives 110 and 110 stays 110.
double CMultilegStrategyGenerateView::stepStrike(const ContractList& chain, double x, int k) {
  const int j = nearestIndex(chain, x);
  if (j < 0) return x;
  const int at = j + k;
  return at >= 0 && at < static_cast<int>(chain.size()) ? chain[static_cast<std::size_t>(at)]->strikePrice : x;
}

void CMultilegStrategyGenerateView::setUnderlyingAndKind(const ZRContract* given, int kindId) {
  {
    std::unique_lock<std::recursive_mutex> lock(mutex_);
    // Copied before the reset, since the given contract may be one that the reset or the
    // assignment below destroys.
    std::unique_ptr<ZRContract> copy(given != nullptr ? given->clone() : nullptr);
    resetGeneration();
    underlying_ = std::move(copy);
    if (underlying_ && underlying_->contract[0] != '\0') {
      const tillerbay::ContractInfoRef info = tillerbay::findContractTradeInfo(
          underlying_->contract, static_cast<int>(underlying_->contractType), static_cast<int>(underlying_->exchange_type));
      if (info && info->minTick > 0) underlying_->minTick = info->minTick;
    }
    kindId_ = kindId;
    const OptionCombinationKind* kind = findOptionCombinationKind(kindId);
    kindName_ = kind != nullptr ? kind->name : utf8ToAcpString(kUnknownKindName);
    combinationClass_ = kind != nullptr ? kindId : -1;
    // The underlying and the kind are already stored, so regenerate can use them once chains have
    // been set.
    if (!underlying_ || nearCalls_.empty() || nearPuts_.empty()) return;

    // The key joins the underlying's code, the number of near calls and their first and last
    // strikes, as in code|40|3000|3800. Changing only the kind leaves it equal, so the known price
    // and the scrolled ladder window survive.
    char key[kChainKeyLimit + 1] = {};
    std::snprintf(key, sizeof key, "%s|%d|%g|%g", underlying_->contract, static_cast<int>(nearCalls_.size()),
                  nearCalls_.front()->strikePrice, nearCalls_.back()->strikePrice);
    const bool keyChanged = chainKey_ != key;
    chainKey_ = key;
    std::fill(std::begin(legPrices_), std::end(legPrices_), 0.0);
    strikeChangedByUser_ = false;
    if (keyChanged) {
      underlyingPrice_ = 0;
      firstVisible_ = visibleCount_ = 0;
    }
    if (underlying_->contract[0] != '\0') {
      double price = 0;
      QKTick tick{};
      tillerbay::ContractClientProxy* proxy = tillerbay::contractClientProxy();
      // The live tick comes first, then the snapshot cache. If neither has a price, the one
      // already known for this chain stays.
      if (proxy != nullptr && proxy->findContract(underlying_->exchange_type, underlying_->contract, tick) &&
          counts(tick.lastPrice)) {
        price = tick.lastPrice;
      } else if (snapshots_->lookup(underlying_->contract, &tick) && tick.lastPrice > 0) {
        price = tick.lastPrice;
      }
      if (price > 0) underlyingPrice_ = price;
    }
    // Remembers that the legs are being placed around the middle of the chain, so that onTick can
    // place them again when a price arrives.
    noUnderlyingPrice_ = !(underlyingPrice_ > 0);
    resetGeneration();
    if (kind == nullptr || !buildLegs(*kind, atTheMoneyIndex(nearCalls_, underlyingPrice_)) || legs_.empty()) {
      // buildLegs can fail after adding some legs or finding the future, so the partial result is
      // removed.
      resetGeneration();
      return;
    }
    buildCombination();
    if (!combination_) return;
    keepChosenStrikesVisible();
  }
  requestSnapshots();
}

// Builds the legs again from the stored kind, chains and price. It does not request snapshots; on
// true the caller does, as onTick shows.
bool CMultilegStrategyGenerateView::regenerate() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  resetGeneration();
  if (!underlying_ || nearCalls_.empty()) return false;
  const OptionCombinationKind* kind = findOptionCombinationKind(kindId_);
  if (kind == nullptr || !buildLegs(*kind, atTheMoneyIndex(nearCalls_, underlyingPrice_)) || legs_.empty()) {
    resetGeneration();
    return false;
  }
  buildCombination();
  if (combination_) keepChosenStrikesVisible();
  return combination_ != nullptr;
}

bool CMultilegStrategyGenerateView::findUnderlyingFuture() {
  if (!underlying_ || underlying_->contract[0] == '\0') return false;
  // Resolves a copy, so that underlying_ stays as it was given. A positive multiplier afterwards
  // means the underlying itself can serve as the future.
  std::unique_ptr<ZRContract> resolved(underlying_->clone());
  resolved->resolve(0);
  if (resolved->multiplier > 0) {
    underlyingFuture_ = std::move(resolved);
    return true;
  }
  std::string product;
  // Takes the characters before the first digit, at most 15, as the product: ab2506 gives ab. A
  // code that starts with a digit gives nothing and the search fails.
  for (const char* c = underlying_->contract; *c != '\0' && !std::isdigit(static_cast<unsigned char>(*c)); ++c)
    if (product.size() < 15) product += *c;
  if (product.empty()) return false;
  const int64_t target = nearCalls_.empty() ? 0 : nearCalls_.front()->expireDate;
  std::vector<std::unique_ptr<ZRContract>> listed = queryContractByProductFromMemory(pageExchangeType_, product.c_str());
  int best = -1;
  int64_t distance = 0;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    ZRContract& c = *listed[i];
    if (!(c.multiplier > 0)) c.resolve(0);
    // A contract without a multiplier or an expiry cannot be used. Among the rest, the one whose
    // expireDate is numerically nearest the near chain's wins, the first on a tie.
    if (!(c.multiplier > 0) || c.expireDate <= 0) continue;
    const int64_t d = std::llabs(static_cast<int64_t>(c.expireDate) - target);
    if (best < 0 || d < distance) {
      best = static_cast<int>(i);
      distance = d;
    }
  }
  if (best < 0) return false;
  underlyingFuture_ = std::move(listed[static_cast<std::size_t>(best)]);
  std::snprintf(underlyingFuture_->userId, sizeof underlyingFuture_->userId, "%s", underlying_->userId);
  std::snprintf(underlyingFuture_->accountId, sizeof underlyingFuture_->accountId, "%s", underlying_->accountId);
  return true;
}

// Appends to legs_, which must be empty on entry because the leg numbers double as positions in
// it, counted from 1. atm is an index into the near calls. On false, some legs may already have
// been added.
bool CMultilegStrategyGenerateView::buildLegs(const ui::controls::CombType& kind, int atm) {
  if (nearCalls_.empty() || nearPuts_.empty()) return false;
  const std::vector<CombinationLegTemplate>* templ = &kind.legTemplate;
  if (pageExchangeType_ == kSoptPage) {
    if (kind.notForStockOptions) return false;
    if (!kind.stockOptionTemplate.empty()) templ = &kind.stockOptionTemplate;
  }
  if (templ->empty() || templ->size() > 4) return false;
  const auto anyOf = [](const std::vector<CombinationLegTemplate>& t, auto pred) {
    return std::any_of(t.begin(), t.end(), pred);
  };
  int factor = 1;
  if (anyOf(*templ, [](const CombinationLegTemplate& l) { return l.kind == 'F'; })) {
    // Without a usable future, the kind's stock option template takes over if it has one to four
    // legs; otherwise the kind cannot be built.
    if (!findUnderlyingFuture()) {
      if (kind.stockOptionTemplate.empty() || kind.stockOptionTemplate.size() > 4) return false;
      templ = &kind.stockOptionTemplate;
    } else {
      const double f = underlyingFuture_->multiplier, g = nearCalls_.front()->multiplier;
      // Scales the options to one future: multipliers 10000 and 1000 give factor 10, so one option
      // per future in the template becomes ten. If the future's multiplier is not a whole multiple
      // of the option's, the factor stays 1.
      if (f > 0 && g > 0 && f >= g && std::fmod(f, g) < 1e-6) factor = static_cast<int>(std::llrint(f / g));
    }
  }
  // Both far chains are required even if the template uses only one of them.
  if (anyOf(*templ, [](const CombinationLegTemplate& l) { return l.expiry == 1; }) &&
      (farCalls_.empty() || farPuts_.empty()))
    return false;

  const std::vector<CombinationLegTemplate>& t = *templ;
  const int count = static_cast<int>(t.size());
  for (int i = 0; i < count; ++i) {
    const CombinationLegTemplate& l = t[static_cast<std::size_t>(i)];
    GeneratedLeg leg;
    leg.legNumber = i + 1;
    leg.direction = l.side > 0 ? 1 : -1;
    if (l.kind == 'F') {
      leg.contract = underlyingFuture_.get();
      leg.ratio = l.quantity;
      // Reached when the fallback template has a future leg of its own although no future was
      // found.
      if (leg.contract == nullptr) return false;
      legs_.push_back(leg);
      continue;
    }
    // Ranks order the legs by strike. An equal rank links two legs, while the next lower and
    // higher ranks limit how far this leg may move, one strike short of each. For ranks 0, 1, 2 at
    // 100, 110, 120 on a ladder spaced by 10, the middle leg can only stay at 110.
    if (l.strikeRank >= 0) {
      int same = -1, next = -1, prev = -1;
      for (int j = 0; j < count; ++j) {
        const int rank = t[static_cast<std::size_t>(j)].strikeRank;
        if (j == i || rank < 0) continue;
        if (rank == l.strikeRank && same < 0) same = j;
        if (rank == l.strikeRank + 1 && next < 0) next = j;
        if (rank == l.strikeRank - 1) prev = j;
      }
      leg.linkedLeg = same + 1;
      if (prev >= 0) {
        leg.lowerLeg = prev + 1;
        leg.lowerStep = 1;
      }
      if (next >= 0) {
        leg.upperLeg = next + 1;
        leg.upperStep = -1;
      }
      // With only a partner of equal rank, the earlier leg takes the later as its lower limit, and
      // the later takes the earlier as its upper limit.
      if (prev < 0 && next < 0 && same >= 0) (i < same ? leg.lowerLeg : leg.upperLeg) = same + 1;
    }
    const ContractList& chain = l.kind == 'C' ? nearCalls_ : nearPuts_;
    // An offset past either end takes the end strike: in a chain of 5, atm 3 with offset 3 gives
    // index 4. Two legs can therefore land on the same strike.
    const int index = std::clamp(atm + l.strikeOffset, 0, static_cast<int>(chain.size()) - 1);
    ZRContract* chosen = chain[static_cast<std::size_t>(index)].get();
    // A leg tied to an earlier one of the other type at the same rank (a straddle's put) takes the
    // strike nearest that leg's, since the two chains need not list the same strikes.
    if (leg.linkedLeg > 0 && leg.linkedLeg < leg.legNumber && l.expiry == 0) {
      // The linked leg has a smaller number, so it is already in legs_ and the index is valid.
      const GeneratedLeg& tied = legs_[static_cast<std::size_t>(leg.linkedLeg - 1)];
      const CombinationLegTemplate& other = t[static_cast<std::size_t>(leg.linkedLeg - 1)];
      if (other.kind != l.kind && other.expiry == 0 && tied.contract != nullptr) {
        const int near = nearestIndex(chain, tied.strike);
        if (near >= 0) chosen = chain[static_cast<std::size_t>(near)].get();
      }
    }
    const ContractList* used = &chain;
    if (l.expiry == 1) {
      used = l.kind == 'C' ? &farCalls_ : &farPuts_;
      // The strike is chosen in the near chain first and then matched to the nearest one in the
      // far chain, whose strikes may differ.
      const int far = nearestIndex(*used, chosen->strikePrice);
      if (far >= 0) chosen = (*used)[static_cast<std::size_t>(far)].get();
    }
    leg.contract = chosen;
    leg.ratio = l.quantity * factor;
    leg.strike = chosen->strikePrice;
    // First and last serve as the minimum and maximum, which relies on the chain being sorted by
    // ascending strike.
    leg.minStrike = used->front()->strikePrice;
    leg.maxStrike = used->back()->strikePrice;
    leg.farMonth = l.expiry == 1 ? 1 : 0;
    legs_.push_back(leg);
  }
  return true;
}

void CMultilegStrategyGenerateView::keepChosenStrikesVisible() {
  const int n = static_cast<int>(nearCalls_.size());
  int v = visibleCount_;
  // A visible count of 0 stands for the whole ladder, so there is nothing to scroll.
  if (legs_.empty() || n <= 0 || v <= 0) return;
  int lo = -1, hi = -1;
  for (const GeneratedLeg& leg : legs_) {
    if (leg.contract == nullptr || leg.strike == 0) continue;
    const ContractList& chain = chainOf(leg);
    int position = -1;
    // Looks for the very contract first and falls back to an equal strike. Positions from
    // different chains are then compared as columns of one ladder.
    for (std::size_t k = 0; k < chain.size() && position < 0; ++k)
      if (chain[k].get() == leg.contract) position = static_cast<int>(k);
    for (std::size_t k = 0; k < chain.size() && position < 0; ++k)
      if (chain[k]->strikePrice == leg.strike) position = static_cast<int>(k);
    if (position < 0) continue;
    lo = lo < 0 ? position : std::min(lo, position);
    hi = std::max(hi, position);
  }
  if (lo < 0) return;
  // Widens the window only if the legs do not fit, then shifts it as little as needed. With 30
  // strikes, 8 visible from column 0 and legs at 10 to 14, the first column becomes 14 - 8 + 1 =
  // 7.
  if (v < hi - lo + 1) v = std::min(n, hi - lo + 1);
  int first = firstVisible_;
  if (lo < first) first = lo;
  if (first + v - 1 < hi) first = hi - v + 1;
  first = std::max(first, 0);
  if (first + v > n) first = n - v;
  firstVisible_ = first;
  visibleCount_ = v;
}

const ContractList& CMultilegStrategyGenerateView::chainOf(const GeneratedLeg& leg) const {
  // A leg without a contract, or one that is not a put, falls to the calls.
  const bool put = leg.contract != nullptr && leg.contract->callOrPut == -1;
  if (leg.farMonth) return put ? farPuts_ : farCalls_;
  return put ? nearPuts_ : nearCalls_;
}

const ContractList& CMultilegStrategyGenerateView::chainOfLeg(int legNumber) const {
  // Leg numbers count from 1. A number out of range, or a leg with strike 0, falls back to the
  // near calls, so callers always get a valid reference.
  if (legNumber < 1 || legNumber > static_cast<int>(legs_.size())) return nearCalls_;
  const GeneratedLeg& leg = legs_[static_cast<std::size_t>(legNumber - 1)];
  return leg.strike == 0 ? nearCalls_ : chainOf(leg);
}

// The limits are inclusive and follow the neighbours' current strikes. With a lower leg at 100,
// lowerStep 1 and strikes 5 apart, 105 is allowed and 100 is not.
bool CMultilegStrategyGenerateView::strikeAllowed(const GeneratedLeg& leg, double c) const {
  if (c < leg.minStrike || c > leg.maxStrike) return false;
  if (leg.lowerLeg > 0) {
    const GeneratedLeg& lower = legs_[static_cast<std::size_t>(leg.lowerLeg - 1)];
    if (c < stepStrike(chainOfLeg(leg.lowerLeg), lower.strike, leg.lowerStep)) return false;
  }
  if (leg.upperLeg > 0) {
    const GeneratedLeg& upper = legs_[static_cast<std::size_t>(leg.upperLeg - 1)];
    if (c > stepStrike(chainOfLeg(leg.upperLeg), upper.strike, leg.upperStep)) return false;
  }
  return true;
}

// --- prices ---

bool CMultilegStrategyGenerateView::lastPriceOf(const char* code, double& price) const {
  // On false, price is left untouched, so the caller decides whether to keep the old value or use
  // 0.
  if (!combination_ || code == nullptr || code[0] == '\0') return false;
  QKTick tick{};
  tillerbay::ContractClientProxy* proxy = tillerbay::contractClientProxy();
  if (proxy != nullptr && proxy->findContract(combination_->exchange_type, code, tick) && counts(tick.lastPrice)) {
    price = tick.lastPrice;
    return true;
  }
  if (snapshots_->lookup(code, &tick) && tick.lastPrice > 0) {
    price = tick.lastPrice;
    return true;
  }
  return false;
}

void CMultilegStrategyGenerateView::onTick() {
  bool fetch = false;
  {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!combination_) return;
    double price = 0;
    // Without a price, the last known one is kept and a synthetic forward is scheduled for the
    // underlying.
    if (lastPriceOf(combination_->underlying, price))
      underlyingPrice_ = price;
    else
      tillerbay::scheduleSyntheticForward(combination_->underlying, static_cast<int>(combination_->exchange_type));
    payoffModel_.underlyingPrice = underlyingPrice_;
    // Runs once per missing price, since the flag is cleared first, and never after the user has
    // moved a strike.
    if (noUnderlyingPrice_ && !strikeChangedByUser_ && underlyingPrice_ > 0) {
      noUnderlyingPrice_ = false;
      fetch = regenerate();
      // regenerate can fail and leave no combination, which the code below would dereference.
      if (!combination_) return;
    }
    if (combination_->hasTick()) combination_->comboPrice = combination_->currentQuote(0, false);
    tillerbay::ContractClientProxy* proxy = tillerbay::contractClientProxy();
    for (std::size_t i = 0; i < combination_->legList.size() && i < 4; ++i) {
      const tillerbay::ZRContractLeg& leg = *combination_->legList[i];
      QKTick tick{};
      double p = 0;
      if (proxy != nullptr && proxy->findContract(combination_->exchange_type, leg.contract, tick)) {
        // Uses the side at which the leg could be closed: the bid for a bought leg, the ask for a
        // sold one. The last price and then the snapshot are fallbacks; if none counts, the leg
        // keeps its earlier price.
        p = leg.direction > 0 ? tick.bidPrice1 : tick.askPrice1;
        if (!counts(p)) p = tick.lastPrice;
      }
      if (!counts(p)) {
        p = 0;
        if (snapshots_->lookup(leg.contract, &tick) && tick.lastPrice > 0) p = tick.lastPrice;
      }
      if (counts(p)) legPrices_[i] = p;
    }
    invalidateHost();
  }
  if (fetch) requestSnapshots();
}

void CMultilegStrategyGenerateView::requestSnapshots() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Without a host window nothing is requested, and the cached prices are not read either.
  if (!combination_ || host == nullptr) return;
  std::vector<std::string> codes;
  if (combination_->underlying[0] != '\0') codes.emplace_back(combination_->underlying);
  for (const auto& leg : combination_->legList)
    if (leg->contract[0] != '\0') codes.emplace_back(leg->contract);
  snapshots_->request(std::move(codes), host, "选择合约窗");
  const uint32_t kind = combination_->contractType;
  // For contract types 1 to 3, prices already available are shown at once. Other types are left as
  // they are here.
  if (kind >= 1 && kind <= 3) refreshFromSnapshots();
}

// Reads every price before storing any. A missing price becomes 0, whereas onTick keeps the old
// one, and a single NaN leaves all the stored prices unchanged.
void CMultilegStrategyGenerateView::refreshFromSnapshots() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!combination_) return;
  double a = 0;
  if (!lastPriceOf(combination_->underlying, a)) a = 0;
  double p[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < combination_->legList.size() && i < 4; ++i)
    if (!lastPriceOf(combination_->legList[i]->contract, p[i])) p[i] = 0;
  for (double x : p)
    if (std::isnan(x)) return;
  underlyingPrice_ = a;
  std::copy(std::begin(p), std::end(p), std::begin(legPrices_));
  refreshPayoffPreview();
  invalidateHost();
}

void CMultilegStrategyGenerateView::refreshPayoffPreview() {
  // The guard turns away a nested call made while the model or chart is being updated below.
  if (payoffRefreshGuard || !combination_) return;
  const std::size_t shown = std::min<std::size_t>(4, combination_->legList.size());
  // A price of 0 means unknown, so one missing price among the underlying and the first four legs
  // makes this false.
  allPricesKnown_ = underlyingPrice_ != 0;
  for (std::size_t i = 0; i < shown; ++i) allPricesKnown_ = allPricesKnown_ && legPrices_[i] != 0;
  payoffRefreshGuard = true;
  // Works on a copy, so the preview prices do not reach combination_. With cost equal to price,
  // each leg starts with no gain or loss at the current prices.
  std::unique_ptr<ZRContract> copy(combination_->clone());
  copy->underlyingPrice = underlyingPrice_;
  for (std::size_t i = 0; i < shown; ++i) {
    copy->legList[i]->price = legPrices_[i];
    copy->legList[i]->costPrice = legPrices_[i];
  }
  // Only the first preview sets the zoom and asks for centring, so later refreshes keep the zoom
  // the user has chosen.
  if (freshView_) {
    payoffModel_.zoom = 3;
    payoffModel_.needsCentring = true;
    freshView_ = false;
  }
  payoffModel_.underlyingPrice = underlyingPrice_;
  // Rounding down to the hour keeps the valuation time the same for refreshes within one hour. An
  // empty clock falls back to the system time.
  valuationTime_ = hourOf(clock ? clock() : nowSeconds(), static_cast<int>(combination_->exchange_type));
  payoffModel_.valuationTime = static_cast<int32_t>(valuationTime_);
  ivSeed_ = 0.1;
  payoffModel_.combinationIV = ivSeed_;
  payoffModel_.marks.clear();
  std::snprintf(payoffModel_.name, sizeof payoffModel_.name, "%s", copy->longName);
  // A negative rate leaves the model's own rate in place.
  if (interestRate_ >= 0) payoffModel_.riskFreeRate = interestRate_;
  // release gives up ownership and empties copy, so the name had to be read from it before this
  // line.
  payoffModel_.setCombination(copy.release(), nullptr);
  payoffModel_.recompute();
  payoffChart_.payoffModel = &payoffModel_;
  payoffChart_.owner = host;
  // The axes come last because they are rebuilt from the recomputed model the chart now points to.
  payoffChart_.rebuildAxes();
  invalidateHost();
  payoffRefreshGuard = false;
}

}  // namespace panes::contracts

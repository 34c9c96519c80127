#pragma once
// Trading from the order ladder. Every order belongs to the bound strategy and is placed as one of its
// lines: a resting line (a limit order the strategy engine keeps at the price) or a trigger line,
// sent with the trigger-line commands (510 add, 511 update, 513 delete); a combination strategy
// without a bound leg is traded whole with the strategy commands 433 to 436.
//
// A click or key is captured on the UI thread into a DomTradeTarget and a request; the functions
// below run in front-end jobs, never touch the pane, wait for the back end's answers and report by
// notices (level 3, then notify sound 2 while the sounds are on).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/strategy_trigger_line.h"

struct FutureStrategy;
namespace tillerbay {
class ZRContract;
}

namespace panes::chart::dom {

inline constexpr int kDomKindMessage = 0, kDomKindTrigger = 1, kDomKindResting = 2;

struct DomOrderRequest {
  double price = 0.0;
  int direction = 1;  // +1 buy, -1 sell
  int32_t volume = 0;
  int kind = kDomKindResting;
  int offset = 0;
  std::string legId = "0";
  std::string actionStrategyId, actionStrategyName, actionLegId, actionLegName;
};

// What the jobs need of the pane, copied when the click or key happened.
struct DomTradeTarget {
  std::shared_ptr<const tillerbay::ZRContract> contract;
  int64_t strategyId = 0;
  int32_t legIndex = -1;
  int timeCondition = 0;
  int offsetMode = 0;
  int32_t quantity = 1;
};

// The refusal or failure shown to the user (UTF-8 or GBK text; any thread: posted to the UI thread).
void showDomNoticeUtf8(const char* utf8);
void showDomNoticeGbk(const std::string& gbk);
// Notify sound 2 while the sounds are on (any thread).
void playRefusalSound();

// The pane's noClick, the strategy's lock, its first four legs' locks (no leg bound or the index out of
// range) or the bound leg's lock.
bool isTradeLocked(bool noClick, const FutureStrategy* strategy, int32_t legIndex);
// "0" without a strategy or leg (or the index out of range), else the bound leg's id.
std::string legIdText(const FutureStrategy* strategy, int32_t legIndex);
// The signed position a click is limited by: the bound leg's, else the strategy's.
int32_t strategyPosition(const FutureStrategy& strategy, int32_t legIndex);
// A buy is limited to |position| while short, a sell to the position while long.
int32_t limitByPosition(int32_t position, bool isBuy, int32_t volume);
// The parts of a resting order: limit < 1 means none; an instrument maximum above 0 caps it.
std::vector<int32_t> splitVolume(int32_t volume, int32_t configLimit, int32_t instrumentMax);
// The trigger line a request becomes (account from the strategy, else the contract's stamp).
StrategyTriggerLine buildTriggerLine(const DomTradeTarget& target, const FutureStrategy* strategy,
                                     const DomOrderRequest& request, int64_t nowSeconds);

// The order gate: the strategy refusals, an opposite trigger line at the price deleted first, the
// volume split (resting orders) and each part placed; false when refused or nothing was placed.
bool submitLineOrder(const DomTradeTarget& target, const DomOrderRequest& request);
// Adds to a same-side trigger line at the price (511), else creates a line (510).
bool placeLineOrder(const DomTradeTarget& target, const std::shared_ptr<FutureStrategy>& strategy,
                    const DomOrderRequest& request);
bool createTriggerLine(const DomTradeTarget& target, const std::shared_ptr<FutureStrategy>& strategy,
                       const DomOrderRequest& request);

// Deletes the live lines within half a tick of the price; true when a deletion succeeded.
bool cancelLinesAtPrice(const DomTradeTarget& target, double price);
// Deletes every line of the strategy that the back end holds and forgets the others.
void cancelAllLines(const DomTradeTarget& target);
// Deletes the live horizontal lines at `from` and, for each deletion that succeeded, places the same
// line at `to` (a failed re-creation is said).
void moveLinesAtPrice(const DomTradeTarget& target, double from, double to);
// The whole combination (no leg bound: 433 flat, 434 / 435 by the position's sign) or one leg (436).
void openCloseCombination(const DomTradeTarget& target, int direction, int32_t volume);

// The footer cells and the buy and sell keys: at the quote plus or minus the extra ticks.
void placeQuoteOrder(const DomTradeTarget& target, bool isBuy, int priceMode, int addTick);
// A left click on the bid (isBuy) or ask column at the price, with the quotes of the click.
void placeClickOrder(const DomTradeTarget& target, bool isBuy, double price, double bidQuote, double askQuote);
// A right click: a trigger line (offset auto, no position limit).
void placeTriggerClick(const DomTradeTarget& target, bool isBuy, double price);

}  // namespace panes::chart::dom

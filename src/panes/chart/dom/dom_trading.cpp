/*
 * Turns clicks and keys on the ladder into strategy lines or combination commands and reports
 * refusals by notice and sound. The place functions work out price, volume and leg;
 * submitLineOrder then checks the strategy, clears opposite trigger lines, splits resting volume
 * and hands the parts to placeLineOrder, which grows a matching line or falls through to
 * createTriggerLine. Cancel and move work on a snapshot of the strategy's lines, and move sends
 * its copies back through the same gate. Jobs look the strategy up by id, so locks and position
 * are read when the job runs, not at the click.
 */
#include "panes/chart/dom/dom_trading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "app/app_settings.h"
#include "app/command_result_notice.h"
#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"
#include "contract/frontend_services.h"
#include "contract/trigger_line_lookup.h"
#include "contract/zr_contract.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "core/price_tick.h"
#include "core/trace_print_utf8.h"
#include "panes/chart/dom/dom_ladder_model.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"

namespace panes::chart::dom {

namespace {

using tillerbay::ZRContract;
using Lines = std::vector<std::shared_ptr<TriggerOrder>>;

// Text that is too long is cut to N - 1 bytes and still ends with a zero. The fixed format keeps a
// percent sign in a name from being read as a conversion.
template <std::size_t N>
void copyText(char (&to)[N], const std::string& from) {
  std::snprintf(to, N, "%s", from.c_str());
}

int64_t nowSeconds() {
  LocalTimeOfDay t{};
  getLocalTimeOfDay(&t);
  return t.seconds;
}

// Empty text and text that does not start with a number both give 0, which the line fields use for
// no id.
int64_t toId(const std::string& text) { return text.empty() ? 0 : std::strtoll(text.c_str(), nullptr, 10); }

// The refusal of the gate's strategy checks, or null.
const char* strategyRefusal(const FutureStrategy* s, int32_t legIndex) {
  // The null check must stay first: the checks below read the strategy, and submitLineOrder and
  // openCloseCombination dereference it once this function has let it pass.
  if (s == nullptr) return "策略模式下，未选择策略不能操作!";
  if (s->status != kStrategyNew && s->status != kStrategyNormal) return "非活动策略不能进行操作!";
  if (s->is_trade_locked != 0) return "策略已锁定交易, 已拦下本笔";
  // Bounds the loop and the index test by the size of the legs array, even if leg_count is larger.
  const int32_t legs = std::min(s->leg_count, kStrategyMaxLegs);
  if (legIndex < 0)
    for (int32_t i = 0; i < legs; ++i)
      if (s->legs[i].is_trade_locked != 0) return "策略含锁定腿, 已拦下本笔";
  // With a leg bound, only that leg's lock counts; a lock on another leg does not refuse the
  // order.
  if (legIndex >= 0 && legIndex < legs && s->legs[legIndex].is_trade_locked != 0) return "该腿已锁定交易, 已拦下本笔";
  return nullptr;
}

bool refusedByStrategy(const FutureStrategy* s, int32_t legIndex) {
  const char* refusal = strategyRefusal(s, legIndex);
  if (refusal == nullptr) return false;
  showDomNoticeUtf8(refusal);
  return true;
}

// The pointers are borrowed. They stay valid only while the shared pointers in lines, or another
// owner, keep the objects alive.
std::vector<const StrategyTriggerLine*> rawLines(const Lines& lines) {
  std::vector<const StrategyTriggerLine*> out;
  out.reserve(lines.size());
  for (const auto& l : lines) out.push_back(l.get());
  return out;
}

// Deletes a line (513) and shows the result; true on success.
bool deleteLine(const DomTradeTarget& target, const FutureStrategy* strategy, const StrategyTriggerLine& line) {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return false;
  // The proxy takes a mutable pointer, so it gets a copy and the shared line stays as it is.
  StrategyTriggerLine copy = line;
  const QKClientProxy::WaitResult r = proxy->sendTriggerLineDelete(target.contract.get(), strategy, &copy);
  notifyCommandResult(static_cast<int32_t>(r.code), r.message.c_str());
  // The back end took the delete: the line leaves the ladder now (a cancelled resting line's own
  // status does not come back as an event).
  if (r.code == 0 && line.id != 0) markClientTriggerLineDeleted(line.id, static_cast<int32_t>(nowSeconds()));
  return r.code == 0;
}

double tickOf(const ZRContract& c) { return c.minTick; }

// The line's price is put on the tick grid first, then compared strictly within half a tick. With
// a tick of 0.2, a line at 100.2 matches 100.2 but not 100.4, which is 0.2 away against a limit of
// 0.1.
bool nearPrice(const StrategyTriggerLine& line, double price, double tick) {
  const double at = static_cast<double>(priceToTick(linePrice(line), tick)) * tick;
  return std::fabs(at - price) < tick / 2;
}

// The instrument's largest order volume from the per-exchange tables (0 when none says).
int32_t instrumentMaxVolume(const ZRContract& c) {
  for (int kind = 0; kind < 8; ++kind) {
    const std::shared_ptr<tillerbay::ContractTable> table = tillerbay::frontendContractTable(kind);
    if (!table) continue;
    // The lock covers both the lookup and the read of the record it returns, and the volume leaves
    // by value. The first table with a positive maximum wins.
    std::lock_guard lock(tillerbay::frontendContractTablesMutex());
    const ContractTradeInfo* info = table->find(c.contract);
    if (info != nullptr && info->maxLimitOrderVolume > 0) return info->maxLimitOrderVolume;
  }
  return 0;
}

// Success is silent. A failure without a message still tells the user the code.
void reportOrderResult(int32_t code, const char* message) {
  if (code == 0) return;
  if (message != nullptr && message[0] != '\0') {
    showDomNoticeUtf8(message);
    return;
  }
  char text[96];
  std::snprintf(text, sizeof text, "下单失败(code=%d, 无错误描述)", code);
  showDomNoticeUtf8(text);
}

bool noLegBound(const FutureStrategy& s, int32_t legIndex) { return legIndex < 0 || legIndex >= s.leg_count; }

}  // namespace

void playRefusalSound() {
  if (appSettings().playSoundWhenTrade == 0) return;
  const NoticeServices services = noticeServices();
  if (services.playNotifySound) services.playNotifySound(2);
}

void showDomNoticeGbk(const std::string& gbk) {
  std::unique_ptr<UiNotice> notice = makeUiNotice(3, gbk.c_str());
  // The notice goes through the contract proxy while that has a window, else to the main window if
  // the service is set. The sound follows in either case, subject to its setting.
  tillerbay::ContractClientProxy* proxy = tillerbay::contractClientProxy();
  if (proxy != nullptr && proxy->hasWindow()) {
    proxy->postNotice(std::move(notice));
  } else {
    const NoticeServices services = noticeServices();
    if (services.postToMainWindow) services.postToMainWindow(notice);
  }
  playRefusalSound();
}

void showDomNoticeUtf8(const char* utf8) { showDomNoticeGbk(utf8ToAcpString(utf8 != nullptr ? utf8 : "")); }

// Unlike strategyRefusal, no strategy does not count as locked here. An index out of range is
// treated as no leg bound, so a single locked leg then locks the whole strategy.
bool isTradeLocked(bool noClick, const FutureStrategy* s, int32_t legIndex) {
  if (noClick) return true;
  if (s == nullptr) return false;
  if (s->is_trade_locked != 0) return true;
  const int32_t legs = std::min(s->leg_count, kStrategyMaxLegs);
  if (legIndex < 0 || legIndex >= legs) {
    for (int32_t i = 0; i < legs; ++i)
      if (s->legs[i].is_trade_locked != 0) return true;
    return false;
  }
  return s->legs[legIndex].is_trade_locked != 0;
}

std::string legIdText(const FutureStrategy* s, int32_t legIndex) {
  if (s == nullptr || legIndex < 0 || legIndex >= std::min(s->leg_count, kStrategyMaxLegs)) return "0";
  return std::to_string(static_cast<long long>(s->legs[legIndex].id));
}

int32_t strategyPosition(const FutureStrategy& s, int32_t legIndex) {
  if (legIndex >= 0 && legIndex < std::min(s.leg_count, kStrategyMaxLegs)) return s.legs[legIndex].accumulate_quantity;
  return s.accumulate_quantity;
}

// Keeps an order against the position from carrying it through zero: at -3 a buy of 5 becomes 3,
// and at 3 a sell of 5 becomes 3. When flat, or when the order adds to the position, the volume
// passes unchanged.
int32_t limitByPosition(int32_t position, bool isBuy, int32_t volume) {
  if (isBuy && position < 0) return std::min(volume, -position);
  if (!isBuy && position >= 1) return std::min(volume, position);
  return volume;
}

// With volume 25, a configured limit of 10 and an instrument maximum of 8, the limit is 8 and the
// parts are 8, 8, 8 and 1. With neither limit the whole volume is one part, and a volume below 1
// gives no parts.
std::vector<int32_t> splitVolume(int32_t volume, int32_t configLimit, int32_t instrumentMax) {
  int32_t limit = configLimit < 1 ? volume : configLimit;
  if (instrumentMax > 0) limit = std::min(limit, instrumentMax);
  std::vector<int32_t> parts;
  if (limit < 1) limit = volume;
  for (int32_t left = volume; left > 0; left -= std::min(left, limit)) parts.push_back(std::min(left, limit));
  return parts;
}

StrategyTriggerLine buildTriggerLine(const DomTradeTarget& target, const FutureStrategy* s,
                                     const DomOrderRequest& request, int64_t now) {
  StrategyTriggerLine line;
  if (s != nullptr) {
    // These copies take the size of the destination, so the source arrays must be at least as long
    // as the line's.
    std::memcpy(line.user_id, s->user_id, sizeof line.user_id);
    std::memcpy(line.account_id, s->account_id, sizeof line.account_id);
    line.strategy_id = s->id;
    if (s->is_multi_leg != 0) line.multileg_contract_id = s->multileg_contract_id;
  } else if (target.contract) {
    std::memcpy(line.user_id, target.contract->userId, sizeof line.user_id);
    std::memcpy(line.account_id, target.contract->accountId, sizeof line.account_id);
  }
  line.leg_id = toId(request.legId);
  if (target.contract) std::memcpy(line.contract, target.contract->contract, sizeof line.contract);
  line.horizon_type = 1;
  line.status = kTriggerStatusActive;
  // The line spans one day and ends five minutes before now: for now = 1000000, x1 is 913300 and
  // x2 is 999700. Equal y1 and y2 make it horizontal at the requested price.
  line.x1 = static_cast<int32_t>(now - 300 - 86400);
  line.x2 = static_cast<int32_t>(now - 300);
  line.y1 = line.y2 = line.remotePrice = request.price;
  // The direction picks buy or sell for trigger and resting kinds; a message line ignores it.
  if (request.kind == kDomKindTrigger)
    line.trigged_action = request.direction == 1 ? kTriggerActionBuy : kTriggerActionSell;
  else if (request.kind == kDomKindResting)
    line.trigged_action = request.direction == 1 ? kTriggerActionRestBuy : kTriggerActionRestSell;
  else
    line.trigged_action = kTriggerActionMessage;
  line.trigged_position = request.volume;
  line.trigged_offset = request.offset;
  line.order_time_condition = request.kind == kDomKindResting ? target.timeCondition : 0;
  // formatLabel works on the line itself, so it runs after the action, price, volume and offset
  // are set; the action strategy's names are filled in later.
  std::snprintf(line.trigged_desc, sizeof line.trigged_desc, "%s", line.formatLabel(request.volume));
  // These ids arrive as text, and an empty string becomes 0, so a request without an action
  // strategy leaves them at 0.
  line.action_strategy_id = toId(request.actionStrategyId);
  copyText(line.action_strategy_name, request.actionStrategyName);
  line.action_strategy_leg_id = toId(request.actionLegId);
  copyText(line.action_strategy_leg_name, request.actionLegName);
  return line;
}

bool createTriggerLine(const DomTradeTarget& target, const std::shared_ptr<FutureStrategy>& strategy,
                       const DomOrderRequest& request) {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || !target.contract) return false;
  auto line = std::make_shared<StrategyTriggerLine>(buildTriggerLine(target, strategy.get(), request, nowSeconds()));
  if (!strategy) {
    // Without a strategy the account must be found from the contract's own stamp. An empty stamp
    // or an unknown account stops here, before anything is sent.
    const CTPAccount* account =
        target.contract->accountId[0] != '\0' ? tillerbay::findAccountById(target.contract->accountId) : nullptr;
    if (account == nullptr) {
      TracePrintUtf8("[ACCT-INVARIANT] DOM 新建触发线: 合约 %s 无账户戳, 不建\n", target.contract->contract);
      return false;
    }
    // The ids of the account record replace those buildTriggerLine copied from the contract.
    std::memcpy(line->user_id, account->user_id, sizeof line->user_id);
    std::memcpy(line->account_id, account->id, sizeof line->account_id);
  }
  const QKClientProxy::WaitResult r = proxy->sendTriggerLineAdd(target.contract.get(), strategy.get(), line.get());
  if (r.code != 0) {
    // The back end's own message is preferred; the code is shown when that is empty.
    if (!r.message.empty()) {
      showDomNoticeUtf8(r.message.c_str());
    } else {
      char text[96];
      std::snprintf(text, sizeof text, "挂单失败(code=%lld, 无错误描述)", static_cast<long long>(r.code));
      showDomNoticeUtf8(text);
    }
    return false;
  }
  // The line is registered locally only after the back end accepted it, so a refused one never
  // gets this far. It is held by a shared pointer because the proxy is handed ownership along with
  // the caller.
  proxy->registerLocalTriggerLine(line);
  return true;
}

bool placeLineOrder(const DomTradeTarget& target, const std::shared_ptr<FutureStrategy>& strategy,
                    const DomOrderRequest& request) {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || !target.contract) return false;
  // Only a trigger request adds to a trigger line standing at its price; a resting one never does.
  if (request.kind == kDomKindTrigger && strategy) {
    const Lines lines = snapshotOfClientTriggerLinesOfStrategy(strategy->id);
    const std::vector<const StrategyTriggerLine*> raw = rawLines(lines);
    if (const StrategyTriggerLine* same =
            tillerbay::findTriggerOrderAtPrice(raw, target.contract.get(), request.price, request.direction)) {
      // The back end's snapshot after the edit carries no units: an accepted edit is written here.
      StrategyTriggerLine grown = copyOfClientTriggerLine(*same);
      grown.trigged_position += request.volume;
      const QKClientProxy::WaitResult r = proxy->sendTriggerLineUpdatePrice(target.contract.get(), strategy.get(), &grown);
      if (r.code == 0) acceptClientTriggerLineEdit(grown, nullptr);
      notifyCommandResult(static_cast<int32_t>(r.code), r.message.c_str());
      return r.code == 0;
    }
  }
  // Reached when the request is not a trigger, there is no strategy, or no line on the same side
  // stands at the price.
  return createTriggerLine(target, strategy, request);
}

bool submitLineOrder(const DomTradeTarget& target, const DomOrderRequest& request) {
  // The tick test comes before the strategy checks and fails without a notice.
  if (!target.contract || !target.contract->hasTick()) return false;
  const std::shared_ptr<FutureStrategy> strategy =
      target.strategyId != 0 ? getClientFutureStrategy(target.strategyId) : nullptr;
  // This also catches strategy id 0 and a failed lookup: a null strategy is refused here, which is
  // why strategy->id can be read below.
  if (refusedByStrategy(strategy.get(), target.legIndex)) return false;
  if (request.volume < 1) return false;
  // An opposite trigger line at this price goes first.
  Lines lines = snapshotOfClientTriggerLinesOfStrategy(strategy->id);
  for (;;) {
    // Rebuilt on each pass, because the erase below may release the object that an old pointer
    // refers to.
    const std::vector<const StrategyTriggerLine*> raw = rawLines(lines);
    const StrategyTriggerLine* opposite =
        tillerbay::findTriggerOrderAtPrice(raw, target.contract.get(), request.price, -request.direction);
    if (opposite == nullptr) break;
    deleteLine(target, strategy.get(), *opposite);
    // The line leaves the local list whatever the back end answered, so each pass shortens the
    // list and the loop ends. The pointer is only compared here, not read.
    std::erase_if(lines, [opposite](const auto& l) { return l.get() == opposite; });
  }
  // Trigger and message requests go out with their whole volume; the split applies to resting
  // orders.
  if (request.kind != kDomKindResting) return placeLineOrder(target, strategy, request);
  bool placed = false;
  const int32_t limit = appSettings().nodeOption.m_ctp_single_order_position_upepr_limit;
  for (int32_t part : splitVolume(request.volume, limit, instrumentMaxVolume(*target.contract))) {
    DomOrderRequest piece = request;
    piece.volume = part;
    // The call stands before the "or" so that an earlier success does not skip the remaining
    // parts. One placed part is enough for a true result.
    placed = placeLineOrder(target, strategy, piece) || placed;
  }
  return placed;
}

bool cancelLinesAtPrice(const DomTradeTarget& target, double price) {
  if (!target.contract || target.strategyId == 0) return false;
  const double tick = tickOf(*target.contract);
  // Written as a negation so that a NaN tick is rejected along with zero and negative ones;
  // nearPrice needs a positive tick.
  if (!(tick > 0)) return false;
  const std::shared_ptr<FutureStrategy> strategy = getClientFutureStrategy(target.strategyId);
  const Lines lines = snapshotOfClientTriggerLinesOfStrategy(target.strategyId);
  bool any = false;
  // deleteLine comes first in the "or", so every matching line is tried even after one deletion
  // succeeded. Deleting does not disturb the loop, which walks a snapshot.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (isLiveLine(**it) && nearPrice(**it, price, tick)) any = deleteLine(target, strategy.get(), **it) || any;
  return any;
}

void cancelAllLines(const DomTradeTarget& target) {
  if (target.strategyId == 0) return;
  const std::shared_ptr<FutureStrategy> strategy = getClientFutureStrategy(target.strategyId);
  const Lines lines = snapshotOfClientTriggerLinesOfStrategy(target.strategyId);
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const StrategyTriggerLine& line = **it;
    // A line with an account and one of these statuses is deleted through the back end. The rest
    // are only marked deleted in the client, with no command sent.
    if (line.account_id[0] != '\0' && (line.status == 0 || line.status == 1 || line.status == 6))
      deleteLine(target, strategy.get(), line);
    else
      markClientTriggerLineDeleted(line.id, static_cast<int32_t>(nowSeconds()));
  }
}

void moveLinesAtPrice(const DomTradeTarget& target, double from, double to) {
  if (!target.contract || target.strategyId == 0) return;
  const double tick = tickOf(*target.contract);
  if (!(tick > 0)) return;
  const std::shared_ptr<FutureStrategy> strategy = getClientFutureStrategy(target.strategyId);
  const Lines lines = snapshotOfClientTriggerLinesOfStrategy(target.strategyId);
  // Copies are held by value, so the re-creation does not depend on the client's line objects. All
  // deletions finish before the first line is placed at the new price.
  std::vector<StrategyTriggerLine> moved;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const StrategyTriggerLine& line = **it;
    if (!isLiveLine(line) || line.horizon_type != 1 || !nearPrice(line, from, tick)) continue;
    // A line whose delete was refused stays where it is and nothing is placed for it.
    if (!deleteLine(target, strategy.get(), line)) continue;
    moved.push_back(line);
  }
  for (const StrategyTriggerLine& line : moved) {
    DomOrderRequest request;
    request.price = to;
    // Reverses the mapping in buildTriggerLine, so kind and direction lead back to the same
    // action. Any other action becomes a message line with direction 0.
    switch (line.trigged_action) {
      case kTriggerActionBuy: request.kind = kDomKindTrigger, request.direction = 1; break;
      case kTriggerActionSell: request.kind = kDomKindTrigger, request.direction = -1; break;
      case kTriggerActionRestBuy: request.kind = kDomKindResting, request.direction = 1; break;
      case kTriggerActionRestSell: request.kind = kDomKindResting, request.direction = -1; break;
      default: request.kind = kDomKindMessage, request.direction = 0; break;
    }
    request.volume = line.trigged_position;
    request.offset = line.trigged_offset;
    request.legId = std::to_string(static_cast<long long>(line.leg_id));
    // An id of 0 becomes empty text, which toId turns back into 0 when the line is built.
    request.actionStrategyId = line.action_strategy_id != 0 ? std::to_string(line.action_strategy_id) : "";
    request.actionStrategyName = line.action_strategy_name;
    request.actionLegId = line.action_strategy_leg_id != 0 ? std::to_string(line.action_strategy_leg_id) : "";
    request.actionLegName = line.action_strategy_leg_name;
    // The new line passes the full gate again, so it can be refused or can delete an opposite
    // trigger line at the new price. The old line is already gone by then, hence the notice.
    if (!submitLineOrder(target, request)) {
      showDomNoticeGbk(utf8ToAcpString("移动挂单: 原价位的线已删除, 新价位重建失败: ") + line.formatLabel(0));
    }
  }
}

void openCloseCombination(const DomTradeTarget& target, int direction, int32_t volume) {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || !target.contract || target.strategyId == 0) return;
  const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(target.strategyId);
  // The refusal test runs first and rejects a null strategy, so the code below can dereference it.
  // A volume below 1 ends without a notice.
  if (refusedByStrategy(s.get(), target.legIndex) || volume < 1) return;
  // The callback captures nothing, so it does not depend on this function's locals still existing
  // when the result arrives.
  const QKClientProxy::ResultCallback report = [](int32_t code, const char* message, const char*) {
    reportOrderResult(code, message);
  };
  if (noLegBound(*s, target.legIndex)) {
    // Flat opens, the same side as the position increases, the other side decreases by at most the
    // position. At -3, a buy of 5 decreases by 3, while a sell of 5 increases by 5.
    const int32_t p = s->accumulate_quantity;
    if (p == 0)
      proxy->sendStrategyOpenPositionExist(target.contract.get(), s.get(), direction, volume, report);
    else if ((p > 0) == (direction > 0))
      proxy->sendStrategyIncreasePosition(target.contract.get(), s.get(), volume, report);
    else
      proxy->sendStrategyDecreasePosition(target.contract.get(), s.get(), std::min(volume, std::abs(p)), report);
    return;
  }
  const int32_t p = s->legs[target.legIndex].accumulate_quantity;
  // A flat leg, or an order on the side it already holds, opens with the full volume. Otherwise it
  // closes at most what is held: at 2 lots, a sell of 5 closes 2 and does not open the other 3.
  const bool open = p == 0 || (p < 0 && direction == -1) || (p > 0 && direction == 1);
  const int32_t lots = open ? volume : std::min(volume, std::abs(p));
  proxy->sendStrategyExecuteLegPosition(target.contract.get(), s.get(), legIdText(s.get(), target.legIndex).c_str(),
                                        open ? "OPEN" : "CLOSE", direction, lots, report);
}

void placeQuoteOrder(const DomTradeTarget& target, bool isBuy, int priceMode, int addTick) {
  if (!target.contract) return;
  const ZRContract& c = *target.contract;
  // A contract with several legs, or with none listed, is traded by strategy commands, so the
  // quote, price mode and extra ticks below do not apply.
  if (c.isMultiLeg && c.legList.size() != 1) {
    openCloseCombination(target, isBuy ? 1 : -1, target.quantity);
    return;
  }
  // Price mode 0 asks for side 1 on a buy and -1 on a sell; the other mode swaps the two.
  const int side = isBuy ? (priceMode == 0 ? 1 : -1) : (priceMode == 0 ? -1 : 1);
  const double quote = c.currentQuote(side, false);
  const double tick = tickOf(c);
  // The comparisons reject NaN as well as zero and negative values, and isfinite rejects infinity.
  // The user hears the sound but gets no notice.
  if (!(quote > 0) || !std::isfinite(quote) || !(tick > 0)) {
    playRefusalSound();
    return;
  }
  const std::shared_ptr<FutureStrategy> s = target.strategyId != 0 ? getClientFutureStrategy(target.strategyId) : nullptr;
  DomOrderRequest request;
  request.direction = isBuy ? 1 : -1;
  // The extra ticks push a buy up and a sell down: with quote 100, tick 0.2 and addTick 5, a buy
  // goes to 101 and a sell to 99. A negative addTick does the reverse.
  request.price = price_tick::roundToTick(quote + request.direction * addTick * tick, tick);
  request.volume = target.quantity;
  // A combination without a bound leg keeps the full quantity; otherwise the leg's or strategy's
  // position limits it.
  const bool wholeCombination = s && s->is_multi_leg != 0 && noLegBound(*s, target.legIndex);
  if (s && !wholeCombination) request.volume = limitByPosition(strategyPosition(*s, target.legIndex), isBuy, request.volume);
  request.kind = kDomKindResting;
  request.offset = target.offsetMode;
  request.legId = legIdText(s.get(), target.legIndex);
  submitLineOrder(target, request);
}

void placeClickOrder(const DomTradeTarget& target, bool isBuy, double price, double bidQuote, double askQuote) {
  if (!target.contract) return;
  const std::shared_ptr<FutureStrategy> s = target.strategyId != 0 ? getClientFutureStrategy(target.strategyId) : nullptr;
  DomOrderRequest request;
  request.price = price;
  request.direction = isBuy ? 1 : -1;
  request.volume = target.quantity;
  request.kind = kDomKindResting;
  request.offset = target.offsetMode;
  if (s && s->is_multi_leg != 0 && noLegBound(*s, target.legIndex)) {
    if (s->leg_count > 1) {
      // A combination of several legs places no line here. With bid 100 and ask 101, a buy at 101
      // or higher and a sell at 100 or lower trade at once; a click that does not reach the quote
      // only gives the sound.
      if (isBuy && price >= askQuote)
        openCloseCombination(target, 1, target.quantity);
      else if (!isBuy && bidQuote >= price)
        openCloseCombination(target, -1, target.quantity);
      else
        playRefusalSound();
      return;
    }
    // With at most one leg, the order becomes a normal resting line on that leg, and the position
    // limit is not applied.
    request.legId = s->leg_count == 0 ? "0" : std::to_string(static_cast<long long>(s->legs[0].id));
  } else if (s && s->is_multi_leg != 0) {
    request.legId = legIdText(s.get(), target.legIndex);
    request.volume = limitByPosition(strategyPosition(*s, target.legIndex), isBuy, request.volume);
  } else if (s) {
    // For a strategy that is not a combination, the request keeps its default leg id "0" and the
    // whole strategy's position limits the volume.
    request.volume = limitByPosition(s->accumulate_quantity, isBuy, request.volume);
  }
  submitLineOrder(target, request);
}

void placeTriggerClick(const DomTradeTarget& target, bool isBuy, double price) {
  if (!target.contract || target.strategyId == 0) return;
  const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(target.strategyId);
  // Reports an inactive strategy with this function's own text before the gate would use its
  // general one. A strategy that was not found passes on and is refused in submitLineOrder.
  if (s && s->status != kStrategyNew && s->status != kStrategyNormal) {
    showDomNoticeUtf8("策略状态不是新建/激活！");
    return;
  }
  DomOrderRequest request;
  request.price = price;
  request.direction = isBuy ? 1 : -1;
  request.volume = target.quantity;
  request.kind = kDomKindTrigger;
  request.offset = 0;
  // legIdText accepts a null strategy and gives "0", so the failed lookup needs no branch of its
  // own here.
  request.legId = legIdText(s.get(), target.legIndex);
  submitLineOrder(target, request);
}

}  // namespace panes::chart::dom

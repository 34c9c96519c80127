/*
 * Keeps one pooled record per contract, raises its counters from order reports and compares them
 * with the contract's limits. countOrder marks a changed record dirty, flush hands dirty records
 * to the write sink, and restore puts stored counts back. applyLimits rewrites the limits but
 * leaves the counts alone. flush compares the given day with day_ without storing it, so the
 * caller has to set the new day after a rollover.
 */
#include "backend/worker/message_volume.h"

#include <cstdio>
#include <cstring>

#include "shared/records/qk_trade_records.h"
#include "shared/records/wire_records.h"

namespace {

constexpr int kCffexExchangeCode = 3;

}  // namespace

// A limit of 0 or less is not checked, and reaching a limit already counts: 600 orders and 400
// cancels meet an info limit of 1000. The checks run in table order, so when several limits are
// reached the first one is reported. The two outputs stay untouched when none is.
const char* reachedLimit(const WorkerMessageVolume& r, int32_t* value, int32_t* limit) noexcept {
  const int32_t cancels = r.cancel_open_count + r.cancel_close_count;
  struct Check {
    int32_t lim, val;
    const char* name;
  } checks[] = {
      {r.order_limit, r.order_count, "报单"},
      {r.cancel_limit, cancels, "撤单"},
      {r.filled_limit, r.filled_order_count, "成交"},
      {r.fak_cancel_limit, r.cancel_fak_count, "FAK撤"},
      {r.info_limit, r.order_count + cancels, "信息量"},
  };
  for (const Check& c : checks) {
    if (c.lim > 0 && c.val >= c.lim) {
      if (value) *value = c.val;
      if (limit) *limit = c.lim;
      return c.name;
    }
  }
  return nullptr;
}

MessageVolumeBook::MessageVolumeBook() : pool_(kMessageVolumeCapacity) {}

// A loaded default row wins over the built-in numbers, for CFFEX contracts too. The zeros mean
// that reachedLimit skips the check.
void MessageVolumeBook::setDefaults(WorkerMessageVolume& r) const {
  if (defaultLoaded_) {
    r.order_limit = defaultRow_.order_limit;
    r.cancel_limit = defaultRow_.cancel_limit;
    r.filled_limit = defaultRow_.filled_limit;
    r.fak_cancel_limit = defaultRow_.cancel_fak_limit;
    r.info_limit = defaultRow_.info_limit;
  } else if (r.cffex) {
    r.order_limit = 0;
    r.cancel_limit = kCffexCancelLimit;
    r.filled_limit = 0;
    r.fak_cancel_limit = kDefaultFakCancelLimit;
    r.info_limit = kCffexInfoLimit;
  } else {
    r.order_limit = 0;
    r.cancel_limit = 0;
    r.filled_limit = 0;
    r.fak_cancel_limit = kDefaultFakCancelLimit;
    r.info_limit = kDefaultInfoLimit;
  }
}

WorkerMessageVolume* MessageVolumeBook::record(const char* contract, int exchangeCode) {
  if (contract == nullptr || *contract == '\0') return nullptr;
  if (WorkerMessageVolume* r = pool_.find(contract)) return r;
  WorkerMessageVolume* r = pool_.findOrCreate(contract);
  if (r == nullptr) return nullptr;
  copyFixedText(r->contract, contract);
  // Must be set before setDefaults, which chooses the built-in limits by it. The exchange code
  // counts only here, at creation: a later call with another code returns the existing record as
  // it is.
  r->cffex = exchangeCode == kCffexExchangeCode ? 1 : 0;
  setDefaults(*r);
  return r;
}

// Each of the three counts is taken at most once per leg order, because its flag is set together
// with it; a null flag pointer skips that count. The checks are independent, so one report can
// raise several: a first report of status 5 for an opening immediate order adds 1 to order_count,
// cancel_open_count and cancel_fak_count.
void MessageVolumeBook::countOrder(const QKOrderData& order, int exchangeCode, const MessageCountFlags& f) {
  WorkerMessageVolume* r = record(order.InstrumentID, exchangeCode);
  if (r == nullptr) return;
  // Compared again at the end, so a report that moved several counters emits one event and a
  // repeated report emits none.
  const int before = sumOfFive(*r);
  const int32_t s = order.status;
  if (s >= 2 && s <= 6 && f.countedOrder && !*f.countedOrder) {
    *f.countedOrder = 1;
    ++r->order_count;
    r->changed = r->dirty = 1;
  }
  if (s == 4 && f.countedFill && !*f.countedFill) {
    *f.countedFill = 1;
    ++r->filled_order_count;
    r->changed = r->dirty = 1;
  }
  if ((s == 5 || s == 6) && f.countedCancel && !*f.countedCancel) {
    *f.countedCancel = 1;
    ++(f.opens ? r->cancel_open_count : r->cancel_close_count);
    if (f.immediate) ++r->cancel_fak_count;
    r->changed = r->dirty = 1;
  }
  // Orders and cancels together are measured here, with 3040 as the threshold for an info limit of
  // 3800 and 800 for 1000. The warned flag keeps this to one warning until a rollover clears it.
  if (r->info_limit > 0 && !r->warned) {
    const int total = r->order_count + r->cancel_open_count + r->cancel_close_count;
    if (total >= static_cast<int>(r->info_limit * 0.8)) {
      r->warned = 1;
      char text[160];
      std::snprintf(text, sizeof text, "%s 信息量已达80%% (%d/%d)", r->contract, total, r->info_limit);
      if (sinks_.warn) sinks_.warn(text);
    }
  }
  if (sumOfFive(*r) != before && sinks_.emit) sinks_.emit(*r);
}

// Looks the contract up through record, so a contract not seen before gets its record and limits
// here. Without a record (empty code or full pool) the answer is false, as when no limit is
// reached.
bool MessageVolumeBook::checkLimits(const char* contract, int exchangeCode, std::string* text) {
  WorkerMessageVolume* r = record(contract, exchangeCode);
  if (r == nullptr) return false;
  int32_t value = 0, limit = 0;
  const char* name = reachedLimit(*r, &value, &limit);
  if (name == nullptr) return false;
  if (text) {
    char t[256];
    std::snprintf(t, sizeof t, "%s %s超限(%d/%d), 放宽合约风控限额后可继续开平仓", r->contract, name, value, limit);
    *text = t;
  }
  return true;
}

void MessageVolumeBook::applyLimits(const std::vector<ContractLimitSetting>& rows,
                                    const std::function<int(const char*)>& exchangeOf) {
  // The default row may stand anywhere in the table, so it is searched for first, and the contract
  // rows are applied in a second pass on top of it.
  defaultLoaded_ = false;
  defaultRow_ = ContractLimitSetting{};
  for (const ContractLimitSetting& row : rows) {
    // Eight bytes include the terminating zero, so a longer code that merely begins with this word
    // does not match.
    if (std::memcmp(row.contract, "default", 8) == 0) {
      defaultRow_ = row;
      defaultLoaded_ = true;
      break;
    }
  }
  // Resets every existing record first: a contract whose own row has gone from the table falls
  // back to the defaults.
  for (uint32_t i = 0; i < pool_.size(); ++i) setDefaults(pool_.recordAt(i));
  int specific = 0;
  for (const ContractLimitSetting& row : rows) {
    if (std::memcmp(row.contract, "default", 8) == 0) continue;
    // The field may fill its whole width without a terminator; the zeroed buffer supplies one.
    char code[33] = {};
    std::memcpy(code, row.contract, ::strnlen(row.contract, sizeof row.contract));
    WorkerMessageVolume* r = record(code, exchangeOf ? exchangeOf(code) : 0);
    if (r == nullptr) continue;
    r->order_limit = row.order_limit;
    r->cancel_limit = row.cancel_limit;
    r->filled_limit = row.filled_limit;
    r->fak_cancel_limit = row.cancel_fak_limit;
    r->info_limit = row.info_limit;
    ++specific;
  }
  // The counts did not change, so countOrder would not announce the new limits until the next
  // counted report.
  emitActive();
  char line[160];
  std::snprintf(line, sizeof line, "[信息量] 上限表已应用: default=%s 具体行=%d", defaultLoaded_ ? "有" : "无(硬缺省3800)",
                specific);
  if (sinks_.trace) sinks_.trace(line);
}

// Overwrites the counts instead of adding to them, so restoring the same rows twice gives the same
// result. The trading day has to be set as well: if day_ still differs at the next flush, that
// flush is a rollover and clears what was restored. Returns the number of rows taken.
int MessageVolumeBook::restore(const std::vector<MessageVolumeRecord>& rows,
                               const std::function<int(const char*)>& exchangeOf) {
  int n = 0;
  for (const MessageVolumeRecord& row : rows) {
    char code[33] = {};
    std::memcpy(code, row.contract, ::strnlen(row.contract, sizeof row.contract));
    WorkerMessageVolume* r = record(code, exchangeOf ? exchangeOf(code) : 0);
    if (r == nullptr) continue;
    r->order_count = row.order_count;
    r->cancel_open_count = row.cancel_open_count;
    r->cancel_close_count = row.cancel_close_count;
    r->cancel_fak_count = row.cancel_fak_count;
    r->filled_order_count = row.filled_order_count;
    r->query_count = row.query_count;
    ++n;
  }
  return n;
}

bool MessageVolumeBook::flush(const char* tradingDay) {
  const bool rollover = day_ != (tradingDay ? tradingDay : "");
  for (uint32_t i = 0; i < pool_.size(); ++i) {
    WorkerMessageVolume& r = pool_.recordAt(i);
    // At a rollover the clean records are written as well, under the old day still held in day_,
    // and before the counters below are cleared.
    if (r.dirty || rollover) {
      r.dirty = 0;
      if (sinks_.write) sinks_.write(day_.c_str(), r);
    }
    if (rollover) {
      r.order_count = r.cancel_open_count = r.cancel_close_count = r.cancel_fak_count = 0;
      r.filled_order_count = r.query_count = 0;
      // Clearing warned lets the new day warn again; the limits and the record itself stay.
      r.changed = r.dirty = r.warned = 0;
    }
  }
  return rollover;
}

std::vector<QKMessageVolumeRow> MessageVolumeBook::activeRows() const {
  std::vector<QKMessageVolumeRow> rows;
  for (uint32_t i = 0; i < pool_.size(); ++i) {
    const WorkerMessageVolume& r = pool_.recordAt(i);
    // A record with nothing but queries is left out, as query_count is not among the five
    // counters.
    if (r.order_count == 0 && r.cancel_open_count + r.cancel_close_count == 0 && r.filled_order_count == 0 &&
        r.cancel_fak_count == 0)
      continue;
    QKMessageVolumeRow row{};
    std::memcpy(row.contract, r.contract, sizeof row.contract);
    row.orderCount = r.order_count;
    row.cancels = r.cancel_open_count + r.cancel_close_count;
    row.filledCount = r.filled_order_count;
    row.fakCancelCount = r.cancel_fak_count;
    row.total = row.orderCount + row.cancels;
    row.limitReached = reachedLimit(r, nullptr, nullptr) ? 1 : 0;
    rows.push_back(row);
  }
  return rows;
}

void MessageVolumeBook::emitActive() {
  if (!sinks_.emit) return;
  for (uint32_t i = 0; i < pool_.size(); ++i) {
    const WorkerMessageVolume& r = pool_.recordAt(i);
    if (sumOfFive(r) != 0) sinks_.emit(r);
  }
}

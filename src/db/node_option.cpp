/*
 * Holds the node option set in force and the rules that bring a set into range. Publishing appends
 * a copy to a list and then points an atomic at that copy, so readers take no lock while
 * publishers queue on a mutex. The key table and the member-pointer table share one index, which
 * lets callers walk the options by position.
 */
#include "db/node_option.h"

#include <atomic>
#include <deque>
#include <mutex>

const char* const kNodeOptionKeys[kNodeOptionCount] = {
    "m_strategy_init_stop_tick",
    "m_is_strategy_auto_close_after_zero_position",
    "m_ctp_single_order_position_upepr_limit",
    "m_ctp_batch_order_cancel_timeout_millsecond",
    "m_ctp_order_resend_retry_count",
    "m_is_singal_strategy_open_fail_rollback",
    "m_forbid_open_minutes_before_close",
    "m_follow_cancel_timeout_millsecond",
    "m_follow_resend_retry_count",
    "m_follow_giveup_deviation_tick",
    "m_is_profit_use_last_price",
};

namespace {

// Every set published, kept for the process so that a reference a reader holds never dangles.
struct PublishedNodeOptions {
  std::mutex mutex;
  // A deque keeps references to its elements valid across push_back, where a vector would move
  // them as it grows. It starts with one default set, so the current pointer is never null.
  std::deque<NodeOption> sets{NodeOption{}};
  // Declared after the list because its initialiser takes the address of the first element, and
  // members are initialised in declaration order.
  std::atomic<const NodeOption*> current{&sets.front()};
};

PublishedNodeOptions& published() {
  static PublishedNodeOptions p;
  return p;
}

}  // namespace

const NodeOption& nodeOption() { return *published().current.load(std::memory_order_acquire); }

void publishNodeOption(const NodeOption& option) {
  PublishedNodeOptions& p = published();
  std::lock_guard<std::mutex> g(p.mutex);
  p.sets.push_back(option);
  // The copy is complete before this release store, which pairs with the acquire load in
  // nodeOption: a reader that sees the new pointer also sees its fields.
  p.current.store(&p.sets.back(), std::memory_order_release);
}

namespace {

// Must keep the order of kNodeOptionKeys. Entry i receives the value stored under key i, so
// reordering one table alone would load values into the wrong fields.
std::int32_t NodeOption::* const kFields[kNodeOptionCount] = {
    &NodeOption::m_strategy_init_stop_tick,
    &NodeOption::m_is_strategy_auto_close_after_zero_position,
    &NodeOption::m_ctp_single_order_position_upepr_limit,
    &NodeOption::m_ctp_batch_order_cancel_timeout_millsecond,
    &NodeOption::m_ctp_order_resend_retry_count,
    &NodeOption::m_is_singal_strategy_open_fail_rollback,
    &NodeOption::m_forbid_open_minutes_before_close,
    &NodeOption::m_follow_cancel_timeout_millsecond,
    &NodeOption::m_follow_resend_retry_count,
    &NodeOption::m_follow_giveup_deviation_tick,
    &NodeOption::m_is_profit_use_last_price,
};

void notBelowZero(std::int32_t& value) {
    if (value < 0) value = 0;
}
void flag(std::int32_t& value) {
    if (value != 0) value = 1;
}
void positiveOr(std::int32_t& value, std::int32_t fallback) {
    if (value <= 0) value = fallback;
}
// A value out of range takes the fallback, not the nearest bound: with fallback 5, 11 becomes 5.
void withinOneToTenOr(std::int32_t& value, std::int32_t fallback) {
    if (value <= 0 || value > 10) value = fallback;
}

}  // namespace

// The position is not checked; it must be below kNodeOptionCount.
std::int32_t& nodeOptionField(NodeOption& option, std::size_t position) { return option.*kFields[position]; }

std::int32_t nodeOptionField(const NodeOption& option, std::size_t position) { return option.*kFields[position]; }

void normalizeNodeOption(NodeOption& o) {
    notBelowZero(o.m_strategy_init_stop_tick);
    flag(o.m_is_strategy_auto_close_after_zero_position);
    positiveOr(o.m_ctp_single_order_position_upepr_limit, 20);
    positiveOr(o.m_ctp_batch_order_cancel_timeout_millsecond, 1000);
    withinOneToTenOr(o.m_ctp_order_resend_retry_count, 10);
    flag(o.m_is_singal_strategy_open_fail_rollback);
    notBelowZero(o.m_forbid_open_minutes_before_close);
    positiveOr(o.m_follow_cancel_timeout_millsecond, 300);
    withinOneToTenOr(o.m_follow_resend_retry_count, 5);
    notBelowZero(o.m_follow_giveup_deviation_tick);
    flag(o.m_is_profit_use_last_price);
}

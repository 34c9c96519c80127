#pragma once
// The node trading options: eleven values every account worker of the node applies. Each is
// stored in global_option under the key of the same name (spellings such as "upepr" and "singal"
// are the stored keys). The record is also the 44-byte body of the node-option commands: the
// values as little-endian signed 32-bit integers in declaration order.

#include <cstddef>
#include <cstdint>

struct NodeOption {
    std::int32_t m_strategy_init_stop_tick = 50;                      // 止损
    std::int32_t m_is_strategy_auto_close_after_zero_position = 1;    // 平仓后关闭
    std::int32_t m_ctp_single_order_position_upepr_limit = 20;        // 单笔上限
    std::int32_t m_ctp_batch_order_cancel_timeout_millsecond = 1000;  // 撤单等待
    std::int32_t m_ctp_order_resend_retry_count = 10;                 // 重发
    std::int32_t m_is_singal_strategy_open_fail_rollback = 1;         // 回滚
    std::int32_t m_forbid_open_minutes_before_close = 0;              // 收盘前禁开
    std::int32_t m_follow_cancel_timeout_millsecond = 300;            // 跟单T2
    std::int32_t m_follow_resend_retry_count = 5;                     // 跟单重试
    std::int32_t m_follow_giveup_deviation_tick = 0;                  // 跟单偏离弃
    std::int32_t m_is_profit_use_last_price = 0;                      // 浮盈收盘价
};
static_assert(sizeof(NodeOption) == 44);

inline constexpr std::size_t kNodeOptionCount = 11;

// The stored keys, in field order.
extern const char* const kNodeOptionKeys[kNodeOptionCount];

// The field of a given position (0..10), in declaration order.
std::int32_t& nodeOptionField(NodeOption& option, std::size_t position);
std::int32_t nodeOptionField(const NodeOption& option, std::size_t position);

// Brings every field into its valid range: negative stop, no-open minutes and give-up deviation
// become 0; flags become 0 or 1; a single-order limit, cancel waits of 0 or below become 20, 1000
// and 300; resend counts outside 1..10 become 10 (orders) and 5 (copy trading).
void normalizeNodeOption(NodeOption& option);

// The options in force on this node: defaults until the program database is opened, then loaded
// from global_option; replaced by the node-option push command. Each set is published whole: a
// reader on any thread gets one set, never a mix of an old and a new one, and the set it holds stays
// valid for the process (sets are replaced a handful of times in a run). A reader that uses several
// fields takes the reference once.
const NodeOption& nodeOption();
void publishNodeOption(const NodeOption& option);

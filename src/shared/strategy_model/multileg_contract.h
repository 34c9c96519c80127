#pragma once
// The multi-leg contract of a strategy: its legs described as one tradable combination (pool of
// 1,024 per worker, one per strategy), mirrored in future_multileg_contract. Copied whole to the
// database writer, so the layout is fixed (4,784 bytes). Texts in the system code page.

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct MultilegContractLeg {
    int32_t sequence = 0;  // 0-based position
    char contract[33] = {};
    char reserved_[3] = {};
    int32_t num = 0;        // lots per unit of the combination
    int32_t direction = 0;  // 1 or -1
    int32_t priceMode = 0;  // 0 close, 1 bid, 2 ask
};
static_assert(sizeof(MultilegContractLeg) == 52);

inline constexpr int kMultilegMaxLegs = 4;
inline constexpr int kMultilegLegListCapacity = 4000;

struct MultilegContract {
    int64_t id = 0;  // the strategy's multileg_contract_id (by default the strategy id)
    char user_id[33] = {};
    char account_id[33] = {};
    char watchlist_id[33] = {};
    char name[128] = {};
    unsigned char reserved0_ = 0;
    int32_t class_ = -1;  // option combination type code; -1 when none
    char exchange[33] = {};
    char exchange_name[128] = {};
    char underlying[33] = {};
    char underlying_name[128] = {};
    char leg_list[kMultilegLegListCapacity] = {};  // the legs as JSON, at most 3,999 characters
    char reserved1_[2] = {};
    int32_t is_system_generate = 0;
    MultilegContractLeg legs[kMultilegMaxLegs] = {};
    int32_t leg_count = 0;
    int32_t revision = 0;  // working: raised after every multi-leg edit command
};

static_assert(sizeof(MultilegContract) == 4784);
static_assert(std::is_trivially_copyable_v<MultilegContract>);
static_assert(offsetof(MultilegContract, watchlist_id) == 74);
static_assert(offsetof(MultilegContract, name) == 107);
static_assert(offsetof(MultilegContract, class_) == 236);
static_assert(offsetof(MultilegContract, exchange_name) == 273);
static_assert(offsetof(MultilegContract, underlying) == 401);
static_assert(offsetof(MultilegContract, leg_list) == 562);
static_assert(offsetof(MultilegContract, is_system_generate) == 4564);
static_assert(offsetof(MultilegContract, legs) == 4568);
static_assert(offsetof(MultilegContract, leg_count) == 4776);

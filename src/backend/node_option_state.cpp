/*
 * Defines the process-wide flag, which is false until something stores to it.
 */
#include "backend/node_option_state.h"

std::atomic<bool> g_profit_use_last_price{false};

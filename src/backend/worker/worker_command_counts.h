#pragma once
// Counts of commands the account workers answered, over the process: what the end-to-end runs check
// when the front end's transport cannot count them (a command with no answer leaves nothing there).
// Any thread.

#include <cstdint>

// 340, the commission-rate refresh of a list of contracts.
void noteCommissionRefreshRequest();
std::uint64_t commissionRefreshRequests();

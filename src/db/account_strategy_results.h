#pragma once
// What an account's strategies made, as stored: cleared when the books they were made on are gone.

class ProgramDatabase;

// Clears the results of every strategy of the account (deleted ones too) and of their legs: lots,
// costs, profit and fees, and the close's price, time and reason; each auto-trade's summed final
// result, and a spread-tier auto-trade's statistics (its rounds' profit and fees, its order and
// cancel counts). Definitions and statuses stay (a closed strategy stays closed, with nothing to show for
// the books it was closed on). Takes the lock. Raised: the strategy rows changed.
int clearAccountStrategyResults(ProgramDatabase& pdb, const char* userId, const char* accountId);

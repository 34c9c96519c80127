#pragma once
// The funds a simulated account's worker takes over after the paper CTP's settlement, in the
// ledger's record form.

#include "backend/worker/paper_day_follow.h"

// The broker's funds in the ledger's record form.
QKBalanceUpdate ledgerFundsOf(const QKAccountData& funds);

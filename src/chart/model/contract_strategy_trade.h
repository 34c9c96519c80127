#pragma once
// ContractStrategyTrade: one trade of a strategy on a contract as the trade query (command 416)
// answers it, the back end's 1,288-byte batch-order record; and the records cut from an answer.

#include <vector>

#include "db/order_history_rows.h"

struct RecordRows;

namespace chart::model {

using ContractStrategyTrade = StrategyBatchOrderRow;

// The records of an answer in order; a record shorter than 1,288 bytes is zero-filled to its end.
std::vector<ContractStrategyTrade> tradesFromRows(const RecordRows& rows);

}  // namespace chart::model

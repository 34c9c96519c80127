#pragma once
// The rows of the auto-trade list: the texts each column shows for an auto-trade record and the row
// orders the list uses. Texts are GBK, as every in-memory text. Any thread (pure functions).

#include <cstdint>
#include <string>
#include <vector>

#include "shared/autotrade_model/zr_auto_trade_data.h"

namespace panes::settings {

using AutotradeRow = tillerbay::ZRAutoTradeData;

// The indicator named by a formula auto-trade's record (GBK; empty when the record names none).
std::string autotradeIndicatorName(const AutotradeRow& row);
// "<contract>-<period name>-<algorithm>": the indicator's name for a formula auto-trade that names
// one, else the type's display name (empty for a type without one).
std::string autotradeRowName(const AutotradeRow& row);
// "归档" when archived whatever else; "正常" running and allowed to open, "观察" running without
// opening, "挂起" not running.
std::string autotradeStatusText(const AutotradeRow& row);
// The stored realised profit with two decimals.
std::string autotradeProfitText(const AutotradeRow& row);
// The stored status the back end lists a record under: 2 archived, else 1 running, else 0.
int32_t autotradeStoredStatus(const AutotradeRow& row);

// Row orders (whole records, in place).
void sortRowsBySequence(std::vector<AutotradeRow>& rows);     // ascending
void sortRowsByIdAscending(std::vector<AutotradeRow>& rows);
void sortRowsByIdDescending(std::vector<AutotradeRow>& rows);  // newest first
void sortRowsByProfit(std::vector<AutotradeRow>& rows, bool descending);

// Overwrites the first row with the record's id; false when none has it.
bool replaceRowById(std::vector<AutotradeRow>& rows, const AutotradeRow& record);
// Removes the first row with the id, the others keeping their order; false when none has it.
bool removeRowById(std::vector<AutotradeRow>& rows, int64_t id);

}  // namespace panes::settings

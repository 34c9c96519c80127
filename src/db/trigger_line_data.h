#pragma once
// Trigger lines in the program database (future_strategy_trigerline): the row reader, the load of a
// worker's live lines, the count by status, and the inserts, updates and deletes.
//
// Public operations take the data-access lock; readTriggerLineRow and updateTriggerLineBody run under
// the caller's. insertTriggerLine, updateTriggerLine and updateTriggerLineTrigeredTime log their
// failures (-1 when the statement cannot be prepared or its step fails, 0 done); the others raise CppSQLite3Exception.

#include "core/strategy_trigger_line.h"
#include "core/universal_map.h"

#include <cstdint>
#include <memory>
#include <string>

class ProgramDatabase;
struct sqlite3_stmt;

using TriggerLineMap = zr_universal_map_fixed_readwrite_lock<StrategyTriggerLine*, 33>;

// Undoes a text converted to UTF-8 twice; every other text comes back unchanged.
std::string repairDoubleEncodedText(const char* stored);

// A new line from the current row of a "select *" on future_strategy_trigerline (no lock); its last
// seen price is NaN.
std::unique_ptr<StrategyTriggerLine> readTriggerLineRow(sqlite3_stmt* row);

// Inserts the account's lines of status 0 or 6, in creation order, under their id as decimal text;
// an id already in the map keeps its line. A line that names a multi-leg contract gets that contract
// attached (a new record the caller takes over, or null when it is not stored). Returns the number
// of lines inserted.
int loadActiveTriggerLines(ProgramDatabase& pdb, const char* userId, const char* accountId, TriggerLineMap& lines);

// " "-separated "status=count" entries in ascending status order, "(none)" when there is none.
std::string countTriggerLinesByStatus(ProgramDatabase& pdb, const char* userId, const char* accountId);

int insertTriggerLine(ProgramDatabase& pdb, const StrategyTriggerLine& line);
int updateTriggerLine(ProgramDatabase& pdb, const StrategyTriggerLine& line);
int updateTriggerLineBody(ProgramDatabase& pdb, const StrategyTriggerLine& line);
int updateTriggerLineTrigeredTime(ProgramDatabase& pdb, const StrategyTriggerLine& line);
int updateTriggerLinePoints(ProgramDatabase& pdb, const StrategyTriggerLine& line, int32_t x1, double y1, int32_t x2,
                            double y2);
int updateTriggerLineAction(ProgramDatabase& pdb, const StrategyTriggerLine& line);
int updateTriggerLineStatus(ProgramDatabase& pdb, const StrategyTriggerLine& line);
int deleteTriggerLine(ProgramDatabase& pdb, const StrategyTriggerLine& line);
int markTriggerLineDeleted(ProgramDatabase& pdb, const StrategyTriggerLine& line);
int deleteStrategyTriggerLines(ProgramDatabase& pdb, const char* userId, const char* accountId, int64_t strategyId);

#pragma once
// Multi-leg combinations as the front end's contract descriptors (ZRContract) load and store them in
// future_multileg_contract (commands 600 and 602 of the node-command handler).

class ProgramDatabase;
namespace tillerbay { class ZRContract; }
using tillerbay::ZRContract;

// Fills the descriptor from the row of its userId, accountId and GUID; false (descriptor unchanged)
// when there is none. A leg list that does not parse keeps the descriptor's legs. Raised.
bool loadMultilegCombination(ProgramDatabase& pdb, ZRContract& contract);
// INSERT OR REPLACE of the row from the descriptor. Logged: 0 done, -1 when the statement cannot be
// prepared or its step fails.
int replaceMultilegContract(ProgramDatabase& pdb, const ZRContract& contract);

#pragma once
// The strategy commands of an account worker: the intake checks a command's payload, renders it
// into text tokens, checks and bumps revisions and hands it to the dispatcher, which finds the
// objects it addresses and runs its handler. Results: exactly "ok", exactly "version_conflict", or
// the refusal the user sees (UTF-8). Run-loop thread of the worker.

#include <string>
#include <vector>

#include "strategy/future_strategy_tools.h"

struct QKCommand;
class CTPAccountWorker;

// False when the command is not one the engine answers (the worker then answers 2005).
bool handleStrategyCommandRecord(FutureStrategyTools& tools, const QKCommand& command, std::string& result,
                                 std::string& body);
// Whether a strategy command record's user and account ids are the worker's own (every strategy
// command is checked so before its handler runs).
bool commandOfOwnAccount(const CTPAccountWorker& worker, const std::string& user, const std::string& account);
// Runs one tokenised strategy command (token 0 the name, 1..6 user, account, "0", strategy id, line id,
// contract); `blob` is the command's large argument while it runs.
std::string dispatchStrategyCommand(FutureStrategyTools& tools, const std::vector<std::string>& tokens,
                                    std::string* body, const unsigned char* blob, int blobLength);

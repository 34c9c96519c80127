#pragma once
// The client trigger-line registry: the front end's process-wide map from trigger-line id to its
// mirrored line (shared), kept with a deleted flag and a stamp (Unix seconds of the removal) until the
// main frame's purge a minute later (messages naming the line are delivered well within that time) or
// the account's purge. A second index gives the ids of each strategy's lines. One mutex guards it; a per-thread nesting counter is raised while a push handler
// holds it, and a registry call made from inside such a step throws std::logic_error instead of
// deadlocking.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/strategy_trigger_line.h"

using TriggerOrder = StrategyTriggerLine;

// The live (not deleted) line of the id, or null.
std::shared_ptr<TriggerOrder> getClientTriggerLine(int64_t id);
// Inserts the line under its id, or replaces the entry's line and clears its deleted flag.
void upsertClientTriggerLine(std::shared_ptr<TriggerOrder> line);
// Inserts the line unless the id is already registered (deleted or not); false when it was.
bool insertClientTriggerLineIfAbsent(std::shared_ptr<TriggerOrder> line);
// Runs work on the line of the id (deleted ones included) under the registry mutex with the nesting
// counter raised; false when the id is unknown.
bool withClientTriggerLine(int64_t id, const std::function<void(TriggerOrder&)>& work);
// A copy of the line taken under the registry mutex when its id is registered (pushes write the
// registered line), else a copy of the line as given.
TriggerOrder copyOfClientTriggerLine(const TriggerOrder& line);
// Writes the action and units of an edit the back end accepted (511) into the registered line of its
// id under the registry mutex (the back end's snapshot that follows carries no units), with the
// revision the back end raised for it (the edit's own plus one, unless the line holds a newer one), so
// that a record the back end sent before the edit and still on its way is known as older; into
// unregistered instead when the id is not registered and unregistered is given. False when neither
// was written.
bool acceptClientTriggerLineEdit(const TriggerOrder& edited, TriggerOrder* unregistered);
// Runs visit on every live line (deleted entries and ids without a line skipped) under the registry
// mutex with the nesting counter raised, in the registry's order; visit copies what it needs.
void forEachClientTriggerLine(const std::function<void(const TriggerOrder&)>& visit);
// Marks the entry deleted with the stamp; false when the id is unknown.
bool markClientTriggerLineDeleted(int64_t id, int32_t stamp);
bool isClientTriggerLineDeleted(int64_t id);
// Unregisters the lines marked deleted more than 59 s before now (Unix seconds); the number removed.
std::size_t purgeDeletedTriggerLines(int64_t now);
// The ids of the strategy's registered lines (deleted ones included), ascending; empty for none.
std::vector<int64_t> clientTriggerLineIdsOfStrategy(int64_t strategyId);
// The strategy's live lines (deleted ones and ids without a line skipped) in ascending id order;
// empty for id 0 without taking the registry.
std::vector<std::shared_ptr<TriggerOrder>> getClientTriggerLinesOfStrategy(int64_t strategyId);
// Copies taken under the registry mutex, for a reader on another thread than the pushes' (the UI):
// pushes rewrite the registered lines in place, the copies are the caller's own. The line of the id (null
// when it is not live) and the strategy's live lines as getClientTriggerLinesOfStrategy lists them.
std::shared_ptr<TriggerOrder> snapshotOfClientTriggerLine(int64_t id);
std::vector<std::shared_ptr<TriggerOrder>> snapshotOfClientTriggerLinesOfStrategy(int64_t strategyId);
// Unregisters every line of the account (deleted ones included); the number removed.
std::size_t purgeClientTriggerLinesOfAccount(const char* accountId);
// Empties the registry (tests and shut-down).
void resetClientTriggerLines();
